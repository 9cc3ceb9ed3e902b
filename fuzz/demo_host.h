// A small demonstration database for the host statement targets, built once
// per fuzzing process, and a reply channel that keeps a bounded reply.
#ifndef TARN_FUZZ_DEMO_HOST_H
#define TARN_FUZZ_DEMO_HOST_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "demo_db.h"
#include "database_engine.h"

namespace tarn::fuzz {

// Records of DEMO/BIG: enough for joins, few enough that a statement ends.
constexpr long kBigRecords = 20;
// Messages of a reply kept before the channel stops the engine, as a PC's
// request to send would.
constexpr size_t kReplyMessages = 64;

inline const std::string &DemoDatabase() {
  static const std::string path = [] {
    const std::string p = "/tmp/tarn-fuzz-host-" + std::to_string(getpid()) + ".db";
    std::remove(p.c_str());
    std::string error;
    if (!host::admin::build_demo_db(p, kBigRecords, &error) || !host::prepare_database(p, false, &error)) {
      std::fprintf(stderr, "demo database: %s\n", error.c_str());
      std::abort();
    }
    return p;
  }();
  return path;
}

inline host::StatementEngine &DemoEngine() {
  static const std::unique_ptr<host::StatementEngine> engine = [] {
    std::string error;
    auto e = host::open_database_engine(DemoDatabase(), host::DatabaseOptions(), &error);
    if (!e) std::abort();
    return e;
  }();
  return *engine;
}

class BoundedReply : public host::ReplyChannel {
 public:
  bool send(const uint8_t *message, size_t length) override {
    if (length < 4 || length > host::kMaxMessage || (size_t(message[0]) << 8 | message[1]) != length) std::abort();
    return ++messages < kReplyMessages;
  }
  size_t messages = 0;
};

}  // namespace tarn::fuzz

#endif
