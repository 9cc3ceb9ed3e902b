// Test helpers: conversations over loopback, and a raw peer that writes
// frames by hand.
#ifndef TARN_PLATFORM_ROUTER_TESTS_LOOPBACK_H
#define TARN_PLATFORM_ROUTER_TESTS_LOOPBACK_H

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appc_router.h"
#include "conversation.h"
#include "frame.h"
#include "net.h"

namespace tarn::router::loopback {

constexpr int kWait = 5000;
// A gathering wait no test reaches: gathered data go out for other reasons only.
constexpr int kNeverDue = 3600 * 1000;

inline std::vector<uint8_t> record(const std::string &body) {
  const size_t n = body.size() + 2;
  std::vector<uint8_t> r;
  r.reserve(n);
  r.push_back(static_cast<uint8_t>(n >> 8));
  r.push_back(static_cast<uint8_t>(n));
  for (char c : body) r.push_back(static_cast<uint8_t>(c));
  return r;
}

inline std::vector<uint8_t> frame(uint8_t type, std::vector<uint8_t> payload = {}) {
  std::vector<uint8_t> f;
  append_frame(f, type, payload.data(), payload.size());
  return f;
}

// A connected pair of sockets on loopback.
struct SocketPair {
  net::Socket pc, host;
};

inline SocketPair socket_pair() {
  net::Listener listener;
  std::string error;
  SocketPair pair;
  if (!listener.open("127.0.0.1", 0, &error)) return pair;
  pair.pc = net::connect_tcp("127.0.0.1", listener.port(), kWait, &error);
  pair.host = listener.accept(kWait);
  return pair;
}

// Two engines after an accepted ALLOCATE: the PC holds send control.
struct Pair {
  std::unique_ptr<Conversation> pc, host;
  AllocateFields received;
};

inline Pair allocated_pair(uint16_t answer = kAllocateAccepted, uint16_t *pc_result = nullptr) {
  SocketPair sockets = socket_pair();
  Pair p;
  p.pc = std::make_unique<Conversation>(std::move(sockets.pc), Conversation::Side::Pc);
  p.host = std::make_unique<Conversation>(std::move(sockets.host), Conversation::Side::Host);
  std::thread host([&] {
    if (p.host->await_allocate(&p.received, kWait)) p.host->answer_allocate(answer);
  });
  AllocateFields fields;
  fields.system = "S1";
  fields.user = "QUSER";
  fields.tp = {0x30, 0xF0, 0xF1, 0xF6};
  const uint16_t rc = p.pc->allocate(fields, kWait);
  host.join();
  if (pc_result) *pc_result = rc;
  return p;
}

// One receive with a generous wait: result, what, bytes.
struct Received {
  uint16_t rc = 0;
  uint8_t what = 0;
  std::vector<uint8_t> bytes;
  uint8_t rts = 0;
};

inline Received receive(Conversation &c, size_t max = kMaxLogicalRecord, int wait = kWait) {
  Received r;
  r.bytes.resize(max ? max : 1);
  size_t n = 0;
  r.rc = c.receive(r.bytes.data(), max, &r.what, &n, &r.rts, wait);
  r.bytes.resize(n);
  return r;
}

inline uint16_t send(Conversation &c, const std::vector<uint8_t> &bytes, uint8_t *rts = nullptr) {
  return c.send_data(bytes.data(), bytes.size(), rts);
}

// Reads from a raw socket until n bytes came or the stream ended.
inline std::vector<uint8_t> read_raw(net::Socket &s, size_t n) {
  std::vector<uint8_t> out;
  uint8_t buf[4096];
  while (out.size() < n && s.wait_readable(kWait) == 1) {
    const long got = s.read_some(buf, sizeof buf < n - out.size() ? sizeof buf : n - out.size());
    if (got <= 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

// What a conversation writes, one entry a write, and how often it looks for
// input, with nothing to read: the seam through which a test counts the
// writes and readiness waits of the engine.
class RecordingChannel : public net::SecureChannel {
 public:
  explicit RecordingChannel(std::vector<std::vector<uint8_t>> *writes, int *looks = nullptr)
      : writes_(writes), looks_(looks) {}
  int wait_readable(intptr_t, int) override {
    if (looks_) ++*looks_;
    return 0;
  }
  long read_some(intptr_t, uint8_t *, size_t) override { return -1; }
  bool write_all(intptr_t, const uint8_t *data, size_t n) override {
    writes_->emplace_back(data, data + n);
    return true;
  }

 private:
  std::vector<std::vector<uint8_t>> *writes_;
  int *looks_;
};

}  // namespace tarn::router::loopback

#endif
