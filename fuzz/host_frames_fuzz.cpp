// The host server's side of a conversation: any bytes from the PC through the
// frame reader, the ALLOCATE check, the start-up exchange, statements and
// upload data, over a socket pair, with a statement engine that answers
// every statement with a short reply.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  static EchoEngine engine;
  static std::FILE *devnull = std::fopen("/dev/null", "w");
  static host::ConversationLog log(devnull);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  const int buffer = 1 << 20;
  setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  // The PC's bytes are all there before the host reads; then its end closes.
  for (size_t at = 0; at < size;) {
    const ssize_t n = write(pair[0], data + at, size - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  shutdown(pair[0], SHUT_WR);
  {
    router::Conversation conversation(router::net::Socket(pair[1]), router::Conversation::Side::Host);
    host::ServerOptions options;
    options.allocate_timeout_ms = 1000;
    host::serve_conversation(conversation, engine, options, log, 1, size % 5 == 0);
  }
  close(pair[0]);
  return 0;
}
