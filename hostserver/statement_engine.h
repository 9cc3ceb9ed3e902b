// The seam between the host server's conversation layer (APPC over TCP) and
// its statement engine (the AS/400 database on SQLite). The conversation
// layer owns the protocol state; an engine sees statements, upload data and
// the ends of statements and conversations, and writes host messages.
#ifndef TARN_HOSTSERVER_STATEMENT_ENGINE_H
#define TARN_HOSTSERVER_STATEMENT_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversation_facts.h"

namespace tarn::host {

// Largest host message: a logical record of at most 32767 bytes.
constexpr size_t kMaxMessage = 32767;

// From level kLevelNullMap on, records carry length prefixes and a null map.
using conversation::kLevelNullMap;
inline bool level_has_null_map(uint16_t level) { return static_cast<int16_t>(level) >= kLevelNullMap; }
// A level a host may announce: positive as the PC reads it.
inline bool valid_host_level(uint16_t level) { return level >= 1 && level <= 0x7FFF; }

struct SessionInfo {
  std::string system;   // system name the PC asked for
  std::string user;     // user id of the conversation ("" when none)
  uint16_t host_level;  // level this host announced in its start-up reply
  uint16_t pc_level;    // level the PC announced in its start-up message
  // The user's authority to each object is checked (the server knows its
  // users); otherwise every object is open to every conversation.
  bool check_authority = false;
};

// Carries the reply to one statement back to the PC. Its calls come one at
// a time, though not always from the thread that runs the statement.
class ReplyChannel {
 public:
  virtual ~ReplyChannel() = default;
  // Sends one host message: a logical record beginning with its own 2-byte
  // big-endian length, at most kMaxMessage bytes. Returns false when the PC
  // interrupted the reply (request to send, error, lost conversation): the
  // engine stops writing and returns.
  virtual bool send(const uint8_t *message, size_t length) = 0;
  // Asked now and then while a statement works before or between sends:
  // true when the PC has asked to stop (request to send, error, lost
  // conversation); the engine then abandons the statement at once.
  virtual bool stop_requested() { return false; }
  // Told when a reply under way waits for the statement to read more
  // records: the PC has taken all there is so far, so the wait until the
  // next send is the host's, not a slowness of the PC.
  virtual void waiting_for_records() {}
  // Ends a reply already under way with an error: the host's ERROR, then
  // the status report. Returns false when the PC is no longer there.
  virtual bool fail(const uint8_t *report, size_t length) { return send(report, length); }
};

// The statements of one conversation, called from one thread in order.
class Session {
 public:
  virtual ~Session() = default;
  // A statement arrived: its EBCDIC text, the 4-byte message header removed.
  // The engine writes the whole reply (open reply, field descriptions,
  // records, or a status report) before it returns.
  virtual void statement(const uint8_t *text, size_t length, ReplyChannel &reply) = 0;
  // One upload data message of the open REPLACE statement (header included).
  // Returns an empty vector when the records are accepted; otherwise the
  // status report to send to the PC, and the upload is abandoned.
  virtual std::vector<uint8_t> data(const uint8_t *message, size_t length) = 0;
  // The PC ended the statement in progress: an upload's data are complete
  // and its records replace the member's, atomically. Returns an empty
  // vector when they did (or there was no upload); otherwise the status
  // report to send to the PC, and the member is as it was.
  virtual std::vector<uint8_t> end_statement() = 0;
  // The conversation ended (normally or not): an unfinished upload leaves
  // the member as it was.
  virtual void end_conversation() = 0;
};

// What the operator's health check and metrics see of an engine's database.
struct DatabaseFacts {
  std::string backend = "unknown";  // e.g. "sqlite"
  bool answers = false;             // a read of it succeeded just now
  uint64_t size_bytes = 0;          // on disk
};

class StatementEngine {
 public:
  virtual ~StatementEngine() = default;
  // Thread-safe: conversations open sessions concurrently.
  virtual std::unique_ptr<Session> open_session(const SessionInfo &info) = 0;
  // Asks the database now; thread-safe.
  virtual DatabaseFacts database_facts() { return {}; }
};

}  // namespace tarn::host

#endif
