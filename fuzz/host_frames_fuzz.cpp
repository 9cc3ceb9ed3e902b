// The host server's side of a conversation: any bytes from the PC through the
// frame reader, the ALLOCATE check, the start-up exchange, statements and
// upload data, over a socket pair, with a statement engine that answers
// every statement with a short reply and refuses some data messages.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "conversation.h"
#include "host_conversation.h"
#include "status_report.h"

using namespace tarn;

namespace {

class EchoSession : public host::Session {
 public:
  void statement(const uint8_t *, size_t length, host::ReplyChannel &reply) override {
    const std::vector<uint8_t> m = host::status_report(static_cast<uint16_t>(length), "");
    reply.send(m.data(), m.size());
  }
  std::vector<uint8_t> data(const uint8_t *, size_t length) override {
    if (length % 7 == 0) return host::status_report(12544, "refused");
    return {};
  }
  std::vector<uint8_t> end_statement() override { return {}; }
  void end_conversation() override {}
};

class EchoEngine : public host::StatementEngine {
 public:
  std::unique_ptr<host::Session> open_session(const host::SessionInfo &) override {
    return std::make_unique<EchoSession>();
  }
};

// Writes everything; false when the host has closed its end.
bool WriteAll(int fd, const uint8_t *data, size_t size) {
  for (size_t at = 0; at < size;) {
    const ssize_t n = write(fd, data + at, size - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// The host's frames as they come, as a PC reads them.
class HostFrames {
 public:
  explicit HostFrames(int fd) : fd_(fd) {}
  // Reads until a frame of one of the types arrives; false at the end of the
  // stream or after a second of silence (a host that waits too).
  bool AwaitFrame(std::initializer_list<uint8_t> types) {
    for (;;) {
      while (input_.size() >= 4) {
        const size_t n = 4 + (size_t(input_[2]) << 8 | input_[3]);
        if (input_.size() < n) break;
        const uint8_t type = input_[0];
        input_.erase(input_.begin(), input_.begin() + static_cast<long>(n));
        for (uint8_t t : types)
          if (type == t) return true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) return false;
      uint8_t buffer[65536];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      input_.insert(input_.end(), buffer, buffer + got);
    }
  }

 private:
  int fd_;
  std::vector<uint8_t> input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  static EchoEngine engine;
  static std::FILE *devnull = std::fopen("/dev/null", "w");
  static host::ConversationLog log(devnull);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  signal(SIGPIPE, SIG_IGN);
  std::thread host([&] {
    router::Conversation conversation(router::net::Socket(pair[1]), router::Conversation::Side::Host);
    host::ServerOptions options;
    router::AllocateFields fields;
    if (!conversation.await_allocate(&fields, 1000)) return;
    const uint16_t result = host::judge_allocate(fields, options, size % 5 == 0);
    host::ReplyMeter meter;
    if (result == router::kAllocateAccepted)
      host::serve_conversation(conversation, fields, engine, options, log, 1, meter);
    else
      host::answer_allocate(conversation, fields, result, log, 1);
  });
  // The input's frames one by one, as a PC sends them: after ALLOCATE it
  // waits for ALLOCATED, after passing send control for the host's SEND (or
  // its end). Bytes after the last whole frame go as they are; then the
  // PC's end closes and the host's bytes are read to the end of its stream.
  HostFrames frames(pair[0]);
  size_t at = 0;
  bool open = true;
  while (open && at + 4 <= size) {
    const size_t n = 4 + (size_t(data[at + 2]) << 8 | data[at + 3]);
    if (at + n > size) break;
    const uint8_t type = data[at];
    open = WriteAll(pair[0], data + at, n);
    at += n;
    if (open && type == router::kFrameAllocate) open = frames.AwaitFrame({router::kFrameAllocated});
    if (open && type == router::kFrameSend) open = frames.AwaitFrame({router::kFrameSend, router::kFrameDeallocate});
  }
  if (open) WriteAll(pair[0], data + at, size - at);
  shutdown(pair[0], SHUT_WR);
  while (frames.AwaitFrame({})) {
  }
  host.join();
  close(pair[0]);
  return 0;
}
