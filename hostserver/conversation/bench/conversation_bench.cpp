// The host server's conversation layer over loopback: statement round trips
// with many conversations at once (one thread each on the host), and the
// throughput of a long reply of 32 KB messages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversation_facts.h"

#include "appc_router.h"
#include "conversation.h"
#include "host_server.h"

namespace tarn::host {
namespace {

// A statement is "ECHO" (one short message back) or a count n of 32 KB messages.
class BenchSession : public Session {
 public:
  // The text arrives untranslated, so the test is for an ANSI 'E'. The first two bytes of each
  // message must hold its length, high byte first (00 08 for the short one), or Reply::send
  // refuses it. Text that is no number makes std::stoul throw, which the conversation layer
  // catches and reports.
  void statement(const uint8_t *text, size_t length, ReplyChannel &reply) override {
    const size_t count = length > 0 && text[0] == 'E' ? 0 : std::stoul(std::string(text, text + length));
    std::vector<uint8_t> m(count == 0 ? 8 : kMaxMessage, 0x40);
    m[0] = static_cast<uint8_t>(m.size() >> 8);
    m[1] = static_cast<uint8_t>(m.size());
    for (size_t i = 0; i < (count == 0 ? 1 : count); ++i)
      if (!reply.send(m.data(), m.size())) return;
  }
  // An empty result means the data was accepted.
  std::vector<uint8_t> data(const uint8_t *, size_t) override { return {}; }
  std::vector<uint8_t> end_statement() override { return {}; }
  void end_conversation() override {}
};

class BenchEngine : public StatementEngine {
 public:
  std::unique_ptr<Session> open_session(const SessionInfo &) override { return std::make_unique<BenchSession>(); }
};

// The server keeps references to the engine and the log, so both are declared before it and
// outlive it.
struct Host {
  Host() : log(std::fopen("/dev/null", "w")), server(engine, ServerOptions(), log) {
    std::string error;
    server.start(&error);
  }
  BenchEngine engine;
  ConversationLog log;
  HostServer server;
};

// The static is built once even when many benchmark threads arrive together, so they all share one
// server.
Host &host() {
  static Host h;
  return h;
}

// Returns with send control already at the host, so the caller must read the start-up reply before
// sending a statement.
std::unique_ptr<router::Conversation> open_conversation() {
  std::string error;
  auto c = std::make_unique<router::Conversation>(
      router::net::connect_tcp("127.0.0.1", host().server.port(), 5000, &error), router::Conversation::Side::Pc);
  router::AllocateFields f;
  f.tp.assign(conversation::kTransactionProgram,
              conversation::kTransactionProgram + conversation::kTransactionProgramLength);
  if (c->allocate(f, 5000) != APPC_OK) return nullptr;
  c->send_data(conversation::kPcStartUpMessage, sizeof conversation::kPcStartUpMessage, nullptr);
  c->prepare_to_receive();
  return c;
}

// Reads records until the host's SEND; the bytes received.
size_t read_reply(router::Conversation &c, std::vector<uint8_t> &buffer) {
  size_t total = 0;
  for (;;) {
    uint8_t what = 0;
    size_t n = 0;
    if (c.receive(buffer.data(), buffer.size(), &what, &n, nullptr, 5000) != APPC_OK) return total;
    if (what == APPC_WR_SEND) return total;
    total += n;
  }
}

// The length, header included, goes into one byte, so the text may have at most 251 characters.
// "ECHO" gives the header 00 08 14 08. Handing over send control is what marks the record as a
// statement rather than upload data.
void send_statement(router::Conversation &c, const std::string &text) {
  std::vector<uint8_t> m = {0, static_cast<uint8_t>(text.size() + 4), 0x14, 0x08};
  m.insert(m.end(), text.begin(), text.end());
  c.send_data(m.data(), m.size(), nullptr);
  c.prepare_to_receive();
}

// Each thread opens its own conversation, and the set-up stays outside the timed loop.
void BM_StatementRoundTrip(benchmark::State &state) {
  std::vector<uint8_t> buffer(kMaxMessage);
  auto c = open_conversation();
  if (!c) {
    state.SkipWithError("no conversation");
    return;
  }
  read_reply(*c, buffer);  // start-up reply
  for (auto _ : state) {
    send_statement(*c, "ECHO");
    benchmark::DoNotOptimize(read_reply(*c, buffer));
  }
  c->deallocate(0);
  state.SetItemsProcessed(state.iterations());
}
// Real time is measured because the thread mostly waits for the host, which its own CPU time would
// not show.
BENCHMARK(BM_StatementRoundTrip)->Threads(1)->Threads(8)->Threads(64)->UseRealTime();

void BM_LongReply(benchmark::State &state) {
  std::vector<uint8_t> buffer(kMaxMessage);
  auto c = open_conversation();
  if (!c) {
    state.SkipWithError("no conversation");
    return;
  }
  // Takes the start-up reply off the line so that it is not counted in the throughput.
  read_reply(*c, buffer);
  size_t bytes = 0;
  for (auto _ : state) {
    send_statement(*c, std::to_string(state.range(0)));
    bytes += read_reply(*c, buffer);
  }
  c->deallocate(0);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
// 256 messages of 32 KB make about 8 MB for each iteration.
BENCHMARK(BM_LongReply)->Arg(256)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace tarn::host
