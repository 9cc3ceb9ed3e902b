// The operator's counters of the host server: one registry for the process,
// updated where the conversation layer and the engine learn each fact, and
// read as the Prometheus text exposition format. Every label comes from a
// fixed table, so that no PC can make the series grow.
#ifndef TARN_HOSTSERVER_METRICS_METRICS_H
#define TARN_HOSTSERVER_METRICS_METRICS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "statement_engine.h"

namespace tarn::host::metrics {

// How a conversation ended: the PC deallocated it normally; it abended or
// its connection was lost (a stopping server ends its conversations so);
// the PC sent nothing for too long; it took a reply too slowly; the
// start-up exchange failed; its ALLOCATE was refused.
enum class Outcome { Completed, Abended, TimedOut, Cut, StartUpFailed, Refused, kCount };
// The statements run, by their first word.
enum class Statement { Select, Extract, Replace, Options, Unrecognized, kCount };
// What a refusal refused: an ALLOCATE (by its answer), a statement, the
// data of an upload, or the storing of an upload's records at its end.
enum class Refusal {
  ProgramNotFound,
  UserNotAllowed,
  SystemNotServed,
  TooManyConversations,
  Statement,
  UploadData,
  UploadNotStored,
  kCount
};
// The server's limits, each counted when it bites.
enum class Limit {
  PerAddress,
  Logins,
  LoginTimeout,
  Descriptors,
  SlowReader,
  Conversations,
  IdleTimeout,
  MessageTimeout,
  UploadBytes,
  kCount
};
enum class Direction { ToPc, FromPc, kCount };

template <typename Label>
class Family {
 public:
  void add(Label label, uint64_t n = 1) { counts_[static_cast<size_t>(label)].fetch_add(n, std::memory_order_relaxed); }
  uint64_t get(Label label) const { return counts_[static_cast<size_t>(label)].load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<uint64_t>, static_cast<size_t>(Label::kCount)> counts_{};
};

class Registry {
 public:
  Family<Outcome> conversations;
  Family<Statement> statements;
  Family<Refusal> refusals;
  Family<Limit> limits;
  Family<Direction> records;
  Family<Direction> bytes;
  std::atomic<int64_t> open_conversations{0};
  std::atomic<int64_t> staging_bytes{0};

  // Counts a status report by its message id ("IWS" and four digits at the
  // start of its text); a text without one is not counted.
  void count_message(const std::string &text);
  uint64_t messages(unsigned id) const { return id < kMessageIds ? messages_[id].load() : 0; }

  // The exposition text of every counter, and of the database.
  std::string text(const DatabaseFacts &database) const;

 private:
  static constexpr unsigned kMessageIds = 10000;
  std::array<std::atomic<uint64_t>, kMessageIds> messages_{};
};

// The process's registry.
Registry &registry();

// A conversation being served: counted open for as long as it lives, and
// by its outcome when it ends (Abended unless told otherwise).
class OpenConversation {
 public:
  OpenConversation() { registry().open_conversations.fetch_add(1); }
  ~OpenConversation();
  OpenConversation(const OpenConversation &) = delete;
  OpenConversation &operator=(const OpenConversation &) = delete;
  void ended(Outcome outcome) { outcome_ = outcome; }

 private:
  Outcome outcome_ = Outcome::Abended;
};

// The bytes one upload holds staged, part of the staging gauge while it lives.
class StagedBytes {
 public:
  StagedBytes() = default;
  ~StagedBytes() { registry().staging_bytes.fetch_sub(static_cast<int64_t>(bytes_)); }
  StagedBytes(const StagedBytes &) = delete;
  StagedBytes &operator=(const StagedBytes &) = delete;
  void add(uint64_t n) {
    bytes_ += n;
    registry().staging_bytes.fetch_add(static_cast<int64_t>(n));
  }

 private:
  uint64_t bytes_ = 0;
};

}  // namespace tarn::host::metrics

#endif
