// The host server's conversation layer against PC-side engines over
// loopback, with a statement engine that shows what reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "host_conversation.h"
#include "host_server.h"
#include "pc_client.h"
#include "status_report.h"

namespace tarn::host {
namespace {

using namespace testing;

// Statements (the text after the 4-byte header, in ANSI):
//   ECHO ...     one message repeating the statement
//   MANY n       n messages of 1000 bytes, or fewer when the PC interrupts
//   REPLACE ...  an open reply; data messages holding "BAD" are refused
//   THROW, SILENT  an engine that fails, or writes nothing
//   SLOW         works (without sending) until the PC asks to stop
//   FAIL         one message, then the reply ends with an error
//   other        a status report 12544
class FakeEngine : public StatementEngine {
 public:
  // Defined after FakeSession, since make_unique needs the complete type.
  std::unique_ptr<Session> open_session(const SessionInfo &info) override;

  // Conversation threads write here while the test thread reads, so events_ is touched only under
  // lock_.
  void record(const std::string &event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // Returns a copy, so a test can walk through it while conversations go on recording.
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  // Waits until an event is recorded (the conversation threads run on).
  bool wait_for(const std::string &event) {
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate looks through the whole history before the first wait, so an event recorded
    // before the call counts as well. After 10 seconds without it the result is false.
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] {
      for (const auto &e : events_)
        if (e == event) return true;
      return false;
    });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  // One list for all sessions of the engine, in the order of recording. Tests with several
  // conversations can count events in it, but cannot tell from it which session wrote one.
  std::vector<std::string> events_;
};

// The counters belong to one session, while the events go to the engine that all sessions share.
// The engine must therefore outlive its sessions.
class FakeSession : public Session {
 public:
  FakeSession(FakeEngine &engine) : engine_(engine) {}

  void statement(const uint8_t *text, size_t length, ReplyChannel &reply) override {
    std::vector<uint8_t> ebcdic(text, text + length);
    // The statement comes without its 4-byte header, but text_of() is used on whole messages, as
    // in data(). Four zero bytes stand in for the header.
    ebcdic.insert(ebcdic.begin(), 4, 0);
    const std::string s = text_of(ebcdic);
    engine_.record("statement " + s);
    // Starts at zero for each statement, so the number in "end statement after N" covers one
    // statement only.
    data_messages_ = 0;
    if (s.rfind("ECHO", 0) == 0) {
      const std::vector<uint8_t> m = message(s);
      reply.send(m.data(), m.size());
    } else if (s.rfind("MANY ", 0) == 0) {
      // The number starts after the five characters of "MANY ", which is why the blank is part of
      // the prefix tested above.
      const int n = std::stoi(s.substr(5));
      int sent = 0;
      for (; sent < n; ++sent) {
        const std::vector<uint8_t> m = message(std::to_string(sent) + std::string(990, '.'));
        // A refused message is not counted, so "sent N" is the number of messages the reply
        // channel took. LongReply compares it with what the PC received.
        if (!reply.send(m.data(), m.size())) break;
      }
      engine_.record("sent " + std::to_string(sent));
    } else if (s.rfind("REPLACE", 0) == 0) {
      const std::vector<uint8_t> open = status_report(0, "");
      reply.send(open.data(), open.size());
    } else if (s == "SLOW") {
      // Bounds the loop if no stop ever comes. It is longer than the 10 seconds of wait_for(), so
      // a test that waits for "slow stopped" has failed by then.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!reply.stop_requested() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine_.record(reply.stop_requested() ? "slow stopped" : "slow ran out");
    } else if (s == "FAIL") {
      const std::vector<uint8_t> m = message("first"), r = status_report(12544, "IWS9841 Value does not fit.");
      reply.send(m.data(), m.size());
      reply.fail(r.data(), r.size());
    } else if (s == "THROW") {
      throw std::runtime_error("engine failure");
    } else if (s != "SILENT") {
      const std::vector<uint8_t> r = status_report(12544, "IWS0001 Statement not supported.");
      reply.send(r.data(), r.size());
    }
  }

  std::vector<uint8_t> data(const uint8_t *m, size_t length) override {
    const std::string s = text_of(std::vector<uint8_t>(m, m + length));
    engine_.record("data " + s);
    // Counted before the check for "BAD", so refused messages are included.
    ++data_messages_;
    if (s.find("BAD") != std::string::npos) return status_report(12544, "IWS1234 Data not valid.");
    // Stays set over later messages of the same upload until end_statement() reports it: one such
    // row spoils the whole upload.
    unstorable_ = unstorable_ || s.find("NOSTORE") != std::string::npos;
    return {};
  }

  // Data with "NOSTORE" are taken but cannot be stored at the end.
  std::vector<uint8_t> end_statement() override {
    engine_.record("end statement after " + std::to_string(data_messages_));
    if (!unstorable_) return {};
    // Cleared with the report, so the next upload of the session starts afresh.
    unstorable_ = false;
    return status_report(12544, "IWS9899 Database error.");
  }
  void end_conversation() override { engine_.record("end conversation"); }

 private:
  FakeEngine &engine_;
  int data_messages_ = 0;
  bool unstorable_ = false;
};

std::unique_ptr<Session> FakeEngine::open_session(const SessionInfo &info) {
  char line[96];
  // The levels are printed as four hex digits, such as "pc 1414 host 1300", and the tests compare
  // the line as a whole. Anything beyond 95 characters would be cut.
  std::snprintf(line, sizeof line, "open %s %s pc %04X host %04X", info.system.c_str(), info.user.c_str(),
                info.pc_level, info.host_level);
  record(line);
  return std::make_unique<FakeSession>(*this);
}

// A running host server with its own engine and log for one test. The order of the members
// matters: log is made from file, and server from engine and log, so server has to come last. It
// is then also destroyed before what it uses.
struct Server {
  explicit Server(ServerOptions options = ServerOptions())
      : file(std::tmpfile()), log(file), server(engine, options, log) {
    std::string error;
    started = server.start(&error);
  }
  ~Server() {
    // Stopped before the file is closed, since conversations still running write to the log.
    server.stop();
    std::fclose(file);
  }
  // Waits (bounded) until the log holds the text; returns the log.
  std::string log_with(const std::string &text) {
    // Reads the whole file anew at each pass, up to 200 passes 50 ms apart, or about 10 seconds.
    // The log comes back even when the text never appeared, so the caller has to look for it
    // again.
    std::string all;
    for (int i = 0; i < 200; ++i) {
      std::fflush(file);
      std::rewind(file);
      all.clear();
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
      // Reading moved the position of the stream that the log also writes to. This puts it back at
      // the end for the next line.
      std::fseek(file, 0, SEEK_END);
      if (all.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return all;
  }
  std::FILE *file;
  FakeEngine engine;
  ConversationLog log;
  HostServer server;
  bool started = false;
};

TEST(StartUp, AnswersWithTheHostLevelAndAnnouncesTheVerdictAtTheClose) {
  // The level goes out low byte first. 0x1414 reads the same both ways; 0x1300, sent as 00 13, is
  // the one that would show a swapped order.
  for (uint16_t level : {uint16_t{0x1414}, uint16_t{0x1300}}) {
    ServerOptions options;
    options.level = level;
    Server s(options);
    ASSERT_TRUE(s.started);
    Pc pc(s.server.port());
    ASSERT_EQ(pc.allocate_result, APPC_OK);
    // Ten bytes, and the first two say so: 0x000A, high byte first, unlike the level further on.
    const std::vector<uint8_t> reply = pc.startup();
    EXPECT_EQ(reply, (std::vector<uint8_t>{0x00, 0x0A, 0x14, 0x08, 0x00, 0x00, static_cast<uint8_t>(level),
                                           static_cast<uint8_t>(level >> 8), 0xE3, 0x01}));
    EXPECT_TRUE(pc.c->holds_send());
    char open[64];
    // The level of the PC stays 1414 in both rounds; only that of the host follows the option.
    std::snprintf(open, sizeof open, "open TEST QUSER pc 1414 host %04X", level);
    EXPECT_TRUE(s.engine.wait_for(open));
  }
}

TEST(Allocate, ChecksProgramAndUser) {
  struct Case {
    const char *name;
    bool check_users;
    std::string user;
    std::vector<uint8_t> tp;
    uint16_t expected;
  };
  // The user list is filled in every case, but counts only where check_users is set, so the first
  // case passes with no user at all. The listed ids have no password and are admitted by the id
  // alone. The unlisted ones are refused without being asked to sign on.
  const Case cases[] = {
      {"transfer program, no user list", false, "", kProgram, APPC_OK},
      {"other program", false, "QUSER", {0x30, 0xF0, 0xF1, 0xF7}, router::kAllocateTpNotFound},
      {"program with its NUL", false, "QUSER", {0x30, 0xF0, 0xF1, 0xF6, 0x00}, APPC_OK},
      {"program name cut short", false, "QUSER", {0x30, 0xF0, 0xF1}, router::kAllocateTpNotFound},
      {"listed user, other case", true, "quser", kProgram, APPC_OK},
      {"unlisted user", true, "OTHER", kProgram, router::kAllocateSecurityError},
      {"no user", true, "", kProgram, router::kAllocateSecurityError},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    options.check_users = c.check_users;
    options.users = {"QUSER", "TESTER"};
    Server s(options);
    Pc pc(s.server.port(), c.user, c.tp);
    EXPECT_EQ(pc.allocate_result, c.expected);
    if (c.expected == APPC_OK) {
      EXPECT_EQ(pc.startup().size(), 10u);
    }
  }
}

TEST(Allocate, OnlyTheSystemsServed) {
  // An empty set serves every system, so only the last of the three sets refuses TEST.
  for (const auto &systems :
       {std::set<std::string>{}, std::set<std::string>{"OTHER", "TEST"}, std::set<std::string>{"OTHER"}}) {
    ServerOptions options;
    options.systems = systems;
    Server s(options);
    Pc pc(s.server.port());  // asks for system TEST
    EXPECT_EQ(pc.allocate_result,
              systems.count("OTHER") && !systems.count("TEST") ? router::kAllocateSystemNotServed : APPC_OK);
  }
}

TEST(Allocate, TheConversationLimitIsASetting) {
  ServerOptions options;
  options.max_conversations = 2;
  Server s(options);
  auto first = std::make_unique<Pc>(s.server.port());
  Pc second(s.server.port());
  // Both conversations are through start-up before the third PC tries, so the limit of 2 is
  // certainly reached.
  ASSERT_EQ(first->startup().size(), 10u);
  ASSERT_EQ(second.startup().size(), 10u);
  EXPECT_EQ(Pc(s.server.port()).allocate_result, router::kAllocateResourceFailure);
  first->c->deallocate(0);
  first.reset();
  // The host notices the end of the first conversation in its own time. The wait is bounded at 200
  // * 20 ms = 4 seconds, and the next allocation shows whether the place is free.
  for (int i = 0; i < 200 && s.server.active_conversations() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Pc(s.server.port()).allocate_result, APPC_OK);
}

TEST(Limits, APcThatSendsNothingIsCutOff) {
  ServerOptions options;
  options.message_timeout_ms = 200;
  options.idle_timeout_ms = 1000;
  struct Case {
    const char *name;
    int statements;         // answered before the PC falls silent
    size_t part_of_record;  // bytes of a 100-byte statement sent, 0 none
    const char *logged;
  };
  // The times in the texts come from the options: 200 ms, the limit within a message and after
  // ALLOCATE, is logged as 0.2 s, and 1000 ms, the limit between statements, as 1 s. With -1
  // statements the PC does not even send its start-up.
  const Case cases[] = {
      {"nothing after ALLOCATE", -1, 0, "start-up failed: nothing from the PC for 0.2 s after ALLOCATE"},
      {"nothing between statements", 1, 0, "nothing from the PC for 1 s while waiting for its next statement"},
      {"half a statement", 1, 10, "nothing from the PC for 0.2 s in the middle of a message"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Server s(options);
    Pc pc(s.server.port());
    ASSERT_EQ(pc.allocate_result, APPC_OK);
    if (c.statements >= 0) {
      ASSERT_EQ(pc.startup().size(), 10u);
      for (int i = 0; i < c.statements; ++i) ASSERT_EQ(pc.statement("ECHO x").size(), 1u);
    }
    if (c.part_of_record) {
      // 96 characters and the 4-byte header make a message of 100 bytes. Only the first 10 go out,
      // so the host is left waiting for the other 90.
      std::vector<uint8_t> m = message(std::string(96, 'x'));
      m.resize(c.part_of_record);
      ASSERT_EQ(pc.send(m), APPC_OK);
      ASSERT_EQ(pc.c->flush(), APPC_OK);
    }
    EXPECT_NE(s.log_with(c.logged).find(c.logged), std::string::npos);
    // The PC learns of the end only by polling, here for at most 200 * 50 ms = 10 seconds.
    for (int i = 0; i < 200 && !pc.c->ended(); ++i) pc.c->poll(50);
    EXPECT_TRUE(pc.c->ended());
    EXPECT_EQ(s.server.active_conversations(), 0u);
    // The end is logged once, with its reason.
    const std::string log = s.log_with(c.logged);
    EXPECT_EQ(log.find("conversation ended: \n"), std::string::npos);
    // A conversation that fails in start-up is logged with "start-up failed" in place of this
    // text, so the first case is left out.
    if (c.statements >= 0) {
      EXPECT_NE(log.find(std::string("conversation ended: ") + c.logged), std::string::npos);
    }
  }
}

// Threads of this process.
size_t thread_count() {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t n = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Threads: %zu", &n) == 1) break;
  std::fclose(f);
  return n;
}

size_t occurrences(const std::string &text, const std::string &of) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(of); at != std::string::npos; at = text.find(of, at + 1)) ++n;
  return n;
}

// Waits (bounded) until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
  // 500 tries 20 ms apart make about 10 seconds. The condition is tested once more after the last
  // sleep, so a change during that sleep still counts.
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Connections that never send ALLOCATE.
std::vector<router::net::Socket> idle_connections(uint16_t port, int n) {
  // The sockets are in the order of connecting, so the first is the oldest at the host. They stay
  // open as long as the vector holds them, so the caller has to keep it.
  std::vector<router::net::Socket> out;
  std::string error;
  for (int i = 0; i < n; ++i) out.push_back(router::net::connect_tcp("127.0.0.1", port, kWait, &error));
  return out;
}

// True once the server has closed the connection.
bool closed_by_host(const router::net::Socket &s) {
  uint8_t byte;
  // A closed connection becomes readable and then gives no byte. A byte that does arrive, or
  // silence for kWait, means that it is not closed.
  return s.wait_readable(kWait) == 1 && s.read_some(&byte, 1) <= 0;
}

// The lines of a limit are never more than one an interval: here one.
constexpr int kOneLineEach = 3600 * 1000;

TEST(Limits, EachLimitLogsAtMostOneLineAnInterval) {
  std::FILE *file = std::tmpfile();
  ConversationLog log(file);
  LimitLog limits(log, 10000);
  using std::chrono::milliseconds;
  // The times are handed to write(), so the test covers an interval of 10 seconds without
  // sleeping.
  const auto t = std::chrono::steady_clock::now();
  limits.write("a", 1, "first a", t);
  limits.write("a", 2, "held", t + milliseconds(1));
  limits.write("b", 3, "first b", t + milliseconds(2));  // each limit on its own
  // At 9999 ms the interval of "a" is not over, so this line is held like the one at 1 ms. The
  // line at 10000 ms is written and reports those 2. The one at 10001 ms falls into the new
  // interval and does not show up.
  limits.write("a", 4, "held", t + milliseconds(9999));
  limits.write("a", 5, "next a", t + milliseconds(10000));
  limits.write("a", 6, "held", t + milliseconds(10001));
  std::rewind(file);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    const std::string text = line;
    const size_t tarnhost = text.find("tarnhost ");
    // Keeps what follows "tarnhost ", which has 9 characters. The 10 taken off the length are
    // those 9 and the newline at the end.
    lines.push_back(text.substr(tarnhost + 9, text.size() - tarnhost - 10));
  }
  std::fclose(file);
  EXPECT_EQ(lines, (std::vector<std::string>{"[1] first a", "[3] first b",
                                             "[5] next a (and 2 more since the last such line)"}));
}

TEST(Limits, ConnectionsAwaitingAllocateTakeNoThreadAndNoConversation) {
  ServerOptions options;
  options.max_conversations = 2;
  Server s(options);
  ASSERT_TRUE(s.started);
  // Counted once the server runs and before any client connects, so the threads of the server
  // itself are in both numbers.
  const size_t threads = thread_count();
  const std::vector<router::net::Socket> idle = idle_connections(s.server.port(), 50);
  ASSERT_TRUE(eventually([&] { return s.server.pending_connections() == 50; }));
  EXPECT_EQ(thread_count(), threads);
  // With 50 connections waiting and a limit of 2 conversations, both PCs are accepted only if the
  // waiting ones do not count against it.
  Pc first(s.server.port()), second(s.server.port());
  EXPECT_EQ(first.allocate_result, APPC_OK);
  EXPECT_EQ(second.allocate_result, APPC_OK);
  EXPECT_EQ(first.startup().size(), 10u);
  EXPECT_EQ(second.startup().size(), 10u);
  EXPECT_EQ(s.server.active_conversations(), 2u);
}

TEST(Limits, ConnectionsAwaitingAllocateHaveACapAndATimeLimit) {
  ServerOptions options;
  options.max_logins = 3;
  options.login_timeout_ms = 1000;
  options.limit_log_interval_ms = kOneLineEach;
  Server s(options);
  const std::vector<router::net::Socket> idle = idle_connections(s.server.port(), 4);
  // Three remain because the fourth connection pushed out idle[0]. The PC then pushes out idle[1],
  // and idle[2] and idle[3] run into the limit of 1 second. Each limit is thus hit twice, but with
  // kOneLineEach it may log only one line.
  ASSERT_TRUE(eventually([&] { return s.server.pending_connections() == 3; }));
  // The fourth closed the first; a PC closes the second and gets through.
  EXPECT_TRUE(closed_by_host(idle[0]));
  Pc pc(s.server.port());
  EXPECT_EQ(pc.allocate_result, APPC_OK);
  EXPECT_EQ(pc.startup().size(), 10u);
  // The others are cut off at the time limit.
  for (const router::net::Socket &i : idle) EXPECT_TRUE(closed_by_host(i));
  const std::string log = s.log_with("no ALLOCATE within");
  EXPECT_EQ(occurrences(log, "limit: 3 connections await ALLOCATE; the oldest of them closed"), 1u) << log;  // of two
  EXPECT_EQ(occurrences(log, "limit: no conversation, no ALLOCATE within 1 s"), 1u) << log;                // of two
}

TEST(Limits, OneAddressHasACapOnConnections) {
  ServerOptions options;
  options.max_per_address = 2;
  options.limit_log_interval_ms = kOneLineEach;
  Server s(options);
  // The cap of 2 counts conversations and connections still awaiting ALLOCATE together: this PC is
  // one of the first kind, and the idle connection below is one of the second.
  Pc first(s.server.port());
  ASSERT_EQ(first.startup().size(), 10u);
  std::vector<router::net::Socket> idle = idle_connections(s.server.port(), 1);
  ASSERT_TRUE(eventually([&] { return s.server.pending_connections() == 1; }));
  // The connection is closed without an ALLOCATED answer, so the PC sees an abnormal end and not
  // one of the allocation results.
  EXPECT_EQ(Pc(s.server.port()).allocate_result, APPC_ABENDED);
  EXPECT_NE(s.log_with("limit: connection from 127.0.0.1 closed, it has 2 connections already")
                .find("limit: connection from 127.0.0.1 closed, it has 2 connections already"),
            std::string::npos);
  idle.clear();  // its place is free again
  ASSERT_TRUE(eventually([&] { return s.server.pending_connections() == 0; }));
  EXPECT_EQ(Pc(s.server.port()).allocate_result, APPC_OK);
}

TEST(Limits, APcThatTakesItsReplyTooSlowlyIsCut) {
  ServerOptions options;
  // The floor is 1024 bytes in each window of 1000 ms.
  options.min_reply_rate = 1024;
  options.reply_rate_window_ms = 1000;
  Server s(options);
  // One that keeps up gets all of a long reply.
  Pc reader(s.server.port());
  ASSERT_EQ(reader.startup().size(), 10u);
  EXPECT_EQ(reader.statement("MANY 3000").size(), 3000u);
  EXPECT_EQ(reader.last_rc, APPC_OK);
  // One that stops taking it is cut once a window has passed without the floor.
  Pc stalled(s.server.port());
  ASSERT_EQ(stalled.startup().size(), 10u);
  // The reply is far larger than the socket buffers can hold. As the PC never receives, the host
  // soon cannot send any more.
  ASSERT_EQ(stalled.send(message("MANY 1000000")), APPC_OK);
  ASSERT_EQ(stalled.c->prepare_to_receive(), APPC_OK);
  const std::string cut = "conversation ended: cut, the PC took its reply too slowly";
  const std::string log = s.log_with(cut);
  EXPECT_NE(log.find("limit: conversation cut, the PC took "), std::string::npos) << log;
  EXPECT_NE(log.find(cut), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "conversation ended: cut"), 1u);  // not the one that kept up
  // The conversation of the reader is the one left, so the cut hit only the stalled PC.
  EXPECT_TRUE(eventually([&] { return s.server.active_conversations() == 1; }));
}

TEST(Statements, RepliesEndWithSendControlForThePc) {
  Server s;
  Pc pc(s.server.port());
  ASSERT_EQ(pc.startup().size(), 10u);
  for (const char *text : {"ECHO first", "ECHO second statement"}) {
    const auto replies = pc.statement(text);
    EXPECT_EQ(pc.last_rc, APPC_OK);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(text_of(replies[0]), text);
    EXPECT_TRUE(pc.c->holds_send());
  }
  const auto many = pc.statement("MANY 50");
  EXPECT_EQ(many.size(), 50u);
  // The messages are numbered from 0, so the last of 50 starts with "49".
  EXPECT_EQ(text_of(many[49]).substr(0, 2), "49");
}

TEST(Statements, HostErrorsComeAsStatusReports) {
  Server s;
  Pc pc(s.server.port());
  ASSERT_EQ(pc.startup().size(), 10u);
  struct Case {
    std::vector<uint8_t> message;
    uint16_t status;
  };
  // 12544 comes from the fake engine's own report. For THROW, SILENT and the short record the
  // engine writes no report, so 12288 must come from the conversation layer. The short record has
  // 3 bytes, fewer than the 4 of a header.
  const Case cases[] = {
      {message("UNKNOWN"), 12544},
      {message("THROW"), 12288},
      {message("SILENT"), 12288},
      {{0x00, 0x03, 0x14}, 12288},  // too short for a statement
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(text_of(c.message));
    ASSERT_EQ(pc.send(c.message), APPC_OK);
    ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
    std::vector<std::vector<uint8_t>> got;
    ASSERT_EQ(pc.receive_until_send(&got), APPC_OK);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(status_of(got[0]), c.status);
    EXPECT_FALSE(report_text(got[0]).empty());
  }
  // The same conversation has to survive all four errors.
  EXPECT_EQ(text_of(pc.statement("ECHO still here").at(0)), "ECHO still here");
}

TEST(Upload, DataUntilTheErrorOfThePc) {
  Server s;
  Pc pc(s.server.port());
  ASSERT_EQ(pc.startup().size(), 10u);
  const auto open = pc.statement("REPLACE LIB/FILE");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(status_of(open[0]), 0);
  for (const char *d : {"row 1", "row 2", "row 3"}) ASSERT_EQ(pc.send(message(d)), APPC_OK);
  // In an upload the PC marks the end of its data with ERROR. It keeps send control and can send
  // the next statement at once.
  ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // data complete
  EXPECT_TRUE(pc.c->holds_send());
  EXPECT_EQ(text_of(pc.statement("ECHO next").at(0)), "ECHO next");
  const std::vector<std::string> expected = {"data row 1", "data row 2", "data row 3", "end statement after 3",
                                             "statement ECHO next"};
  // The reply to "ECHO next" has already arrived, so all the events compared here are recorded.
  const auto events = s.engine.events();
  ASSERT_GE(events.size(), 7u);
  // The first two events, the opening of the session and the REPLACE statement, are skipped. The
  // five after them show that the statement is ended before the next one runs.
  EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.begin() + 7), expected);
}

TEST(Upload, RefusedDataStopsThePcAndReportsTheStatus) {
  // Refused in the middle of the data, or its last message.
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "last message" : "middle");
    Server s;
    Pc pc(s.server.port());
    ASSERT_EQ(pc.startup().size(), 10u);
    ASSERT_EQ(pc.statement("REPLACE LIB/FILE").size(), 1u);
    ASSERT_EQ(pc.send(message("row 1")), APPC_OK);
    ASSERT_EQ(pc.send(message("row BAD")), APPC_OK);
    uint16_t rc = APPC_OK;
    if (last) {
      ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // data complete, as far as the PC knows
      // The PC loses send control when the host's ERROR arrives, which is what this loop waits
      // for. The send after it then returns that error in place of sending the statement.
      for (int i = 0; i < 200 && pc.c->holds_send(); ++i) pc.c->poll(50);
      rc = pc.send(message("ECHO next"));
    } else {
      // How many rows still go out before the ERROR arrives depends on timing, so the PC sends
      // until a send fails, with a short poll after each.
      for (int i = 0; i < 1000 && rc == APPC_OK; ++i) {
        rc = pc.send(message("row " + std::to_string(i + 3)));
        if (rc == APPC_OK) pc.c->poll(5);
      }
    }
    EXPECT_EQ(rc, APPC_PARTNER_ERROR);
    const std::vector<uint8_t> report = pc.next();
    EXPECT_EQ(status_of(report), 12544);
    EXPECT_EQ(report_text(report), "IWS1234 Data not valid.");
    // An empty message with APPC_WR_SEND means that the report was all and the PC may send again.
    EXPECT_TRUE(pc.next().empty());
    EXPECT_EQ(pc.last_what, APPC_WR_SEND);
    ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // the PC closes the statement
    EXPECT_EQ(text_of(pc.statement("ECHO next").at(0)), "ECHO next");
    // After a refusal end_statement() must not be called, although the PC closes the statement
    // with ERROR, since the host has already ended the upload.
    for (const std::string &e : s.engine.events()) EXPECT_EQ(e.find("end statement"), std::string::npos) << e;
  }
}

TEST(Upload, TheVerdictOnTheDataComesWithSendControl) {
  // The PC hands send control over after the end of the data and gets it
  // straight back when the records are stored; otherwise ERROR and the
  // report come first. A PC that sends its next statement at once gets them
  // in its place, and that statement is not run.
  for (const char *row : {"row 1", "row NOSTORE"}) {
    for (bool askVerdict : {true, false}) {
      SCOPED_TRACE(std::string(row) + (askVerdict ? ", verdict asked" : ", next statement"));
      const bool stored = std::string(row) == "row 1";
      Server s;
      Pc pc(s.server.port());
      ASSERT_EQ(pc.startup().size(), 10u);
      ASSERT_EQ(pc.statement("REPLACE LIB/FILE").size(), 1u);
      ASSERT_EQ(pc.send(message(row)), APPC_OK);
      ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // data complete
      if (askVerdict) {
        ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
      } else {
        ASSERT_EQ(pc.send(message("ECHO next")), APPC_OK);
        ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
      }
      // When the row was stored, this is either empty, because send control came straight back, or
      // the reply to "ECHO next". When it was not, it is empty with APPC_PARTNER_ERROR; the report
      // follows, and then send control. Each path below reads on until first holds that last,
      // empty message.
      std::vector<uint8_t> first = pc.next();
      if (!stored) {
        EXPECT_EQ(pc.last_rc, APPC_PARTNER_ERROR);
        const std::vector<uint8_t> report = pc.next();
        EXPECT_EQ(status_of(report), 12544);
        EXPECT_EQ(report_text(report), "IWS9899 Database error.");
        first = pc.next();
      }
      if (stored && !askVerdict) {
        EXPECT_EQ(text_of(first), "ECHO next");
        first = pc.next();
      }
      EXPECT_TRUE(first.empty());
      EXPECT_EQ(pc.last_what, APPC_WR_SEND);
      EXPECT_TRUE(pc.c->holds_send());
      // The conversation goes on.
      EXPECT_EQ(text_of(pc.statement("ECHO then").at(0)), "ECHO then");
      const auto events = s.engine.events();
      // The statement runs only where it was sent and the row before it was stored; in the other
      // three rounds it must not reach the engine.
      EXPECT_EQ(std::count(events.begin(), events.end(), "statement ECHO next"), stored && !askVerdict ? 1 : 0);
    }
  }
}

// The PC has the first message of a reply of 100000.
class LongReply : public ::testing::Test {
 protected:
  // Taking one message makes sure that the reply is under way when the test body starts. If an
  // ASSERT fails here, GoogleTest does not run the body.
  void SetUp() override {
    pc = std::make_unique<Pc>(s.server.port());
    ASSERT_EQ(pc->startup().size(), 10u);
    ASSERT_EQ(pc->send(message("MANY 100000")), APPC_OK);
    ASSERT_EQ(pc->c->prepare_to_receive(), APPC_OK);
    ASSERT_FALSE(pc->next().empty());
  }
  // Declared before pc, so the PC is destroyed first and the server is still there when its
  // connection goes.
  Server s;
  std::unique_ptr<Pc> pc;
};

TEST_F(LongReply, RequestToSendCutsItShort) {
  ASSERT_EQ(pc->c->request_to_send(), APPC_OK);
  std::vector<std::vector<uint8_t>> rest;
  ASSERT_EQ(pc->receive_until_send(&rest), APPC_OK);  // the host passes send control early
  // One message was taken in SetUp, so 99999 would be left if nothing had been cut.
  EXPECT_LT(rest.size(), 99999u);
  EXPECT_EQ(text_of(pc->statement("ECHO after").at(0)), "ECHO after");
  const auto events = s.engine.events();
  // The one message of SetUp and the rest add up to what the engine sent, so none was lost when
  // the reply was cut short. The answer to "ECHO after" makes sure that the "sent" event is
  // already recorded.
  EXPECT_NE(std::find(events.begin(), events.end(), "sent " + std::to_string(rest.size() + 1)), events.end());
}

// A statement that works long without sending is stopped by what the PC
// does, and the conversation goes on (or ends) as it asked.
TEST(LongStatement, StopsOnRequestToSendErrorOrTheEnd) {
  for (const char *how : {"request to send", "ERROR", "deallocation"}) {
    SCOPED_TRACE(how);
    Server s;
    Pc pc(s.server.port());
    ASSERT_EQ(pc.startup().size(), 10u);
    ASSERT_EQ(pc.send(message("SLOW")), APPC_OK);
    ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
    // Without this wait the stop could reach the host before the statement runs, and the test
    // would not show that a working engine is interrupted.
    ASSERT_TRUE(s.engine.wait_for("statement SLOW"));
    const std::string what = how;
    if (what == "request to send") {
      ASSERT_EQ(pc.c->request_to_send(), APPC_OK);
      std::vector<std::vector<uint8_t>> rest;
      EXPECT_EQ(pc.receive_until_send(&rest), APPC_OK);
    } else if (what == "ERROR") {
      // Sent while the host has the turn to reply. It ends the statement and gives the PC send
      // control, so the next statement can follow directly.
      ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);
    } else {
      pc.c->deallocate(0);
    }
    EXPECT_TRUE(s.engine.wait_for("slow stopped"));
    if (what != "deallocation") {
      EXPECT_EQ(text_of(pc.statement("ECHO after").at(0)), "ECHO after");
    } else {
      // No later statement can show that the host is done here, so the end of the session is
      // checked instead.
      EXPECT_TRUE(s.engine.wait_for("end conversation"));
    }
  }
}

TEST(Statements, AReplyUnderWayEndsWithErrorAndReport) {
  Server s;
  Pc pc(s.server.port());
  ASSERT_EQ(pc.startup().size(), 10u);
  ASSERT_EQ(pc.send(message("FAIL")), APPC_OK);
  ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(text_of(pc.next()), "first");
  // An empty result stands for an event other than data, and last_rc tells which. Here it is the
  // ERROR between the first message and the report.
  EXPECT_TRUE(pc.next().empty());
  EXPECT_EQ(pc.last_rc, APPC_PARTNER_ERROR);  // the host's ERROR, then its report
  std::vector<std::vector<uint8_t>> rest;
  ASSERT_EQ(pc.receive_until_send(&rest), APPC_OK);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(report_text(rest[0]), "IWS9841 Value does not fit.");
  EXPECT_EQ(text_of(pc.statement("ECHO after").at(0)), "ECHO after");
}

TEST_F(LongReply, ErrorFromThePcEndsTheStatement) {
  // Many messages of the long reply may still be on their way. They have to be dropped and not
  // taken for the answer to the next statement.
  ASSERT_EQ(pc->c->send_error(nullptr), APPC_OK);  // closed early
  const auto next = pc->statement("ECHO after");
  ASSERT_EQ(next.size(), 1u);  // nothing stale of the long reply
  EXPECT_EQ(text_of(next[0]), "ECHO after");
  // A query takes no data messages, so the count is 0, but end_statement() is called all the same.
  EXPECT_TRUE(s.engine.wait_for("end statement after 0"));
}

// A raw PC that sends what a correct one never would.
struct BadPc {
  const char *name;
  bool allocate_and_start;  // first a valid ALLOCATE and start-up
  std::vector<uint8_t> bytes;
};

// Joins the parts into one block, so that several frames can go out in a single write.
std::vector<uint8_t> frames(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t> &payload = {}) {
  std::vector<uint8_t> f;
  router::append_frame(f, type, payload.data(), payload.size());
  return f;
}

TEST(BadInput, EndsOneConversationAndLeavesTheOthers) {
  // The first three cases fail before a session exists, the others in a started conversation. A
  // record length counts its own two bytes, so 1 is impossible; 0x9C40 is 40000. The long reply in
  // the last case but one keeps the host sending when the stray DATA arrives.
  const BadPc cases[] = {
      {"garbage instead of ALLOCATE", false, {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T'}},
      {"DATA before ALLOCATE", false, frame(router::kFrameData, {0, 2})},
      {"ALLOCATE too long", false, frame(router::kFrameAllocate, std::vector<uint8_t>(200, ' '))},
      {"unknown frame", true, frame(0x42)},
      {"record length 1", true, frame(router::kFrameData, {0x00, 0x01})},
      {"record length 40000", true, frame(router::kFrameData, {0x9C, 0x40})},
      {"SEND without send control", true, frame(router::kFrameSend)},
      {"statement, then DATA while the host replies", true,
       frames({frame(router::kFrameData, message("MANY 100000")), frame(router::kFrameSend),
               frame(router::kFrameData, message("cheat"))})},
      {"gone in the middle of a frame", true, {router::kFrameData, 0, 0x10, 0x00, 0x00}},
  };
  Server s;
  // This conversation stays open through all the cases and is used after each, to show that a
  // fault ends only the conversation it occurs in.
  Pc bystander(s.server.port());
  ASSERT_EQ(bystander.startup().size(), 10u);
  for (const BadPc &c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    router::net::Socket raw = router::net::connect_tcp("127.0.0.1", s.server.port(), kWait, &error);
    ASSERT_TRUE(raw.valid());
    if (c.allocate_and_start) {
      router::AllocateFields f;
      f.tp = kProgram;
      // ALLOCATE, start-up and the handing over of send control go out together, without waiting
      // for an answer.
      const std::vector<uint8_t> hello =
          frames({frame(router::kFrameAllocate, router::allocate_payload(f)),
                  frame(router::kFrameData, kStartUpMessage), frame(router::kFrameSend)});
      ASSERT_TRUE(raw.write_all(hello.data(), hello.size()));
    }
    ASSERT_TRUE(raw.write_all(c.bytes.data(), c.bytes.size()));
    // The host ends the conversation: the stream closes, after an abnormal
    // DEALLOCATE where the host saw a fault (a peer gone mid-frame hears nothing).
    if (std::string(c.name) == "gone in the middle of a frame") raw.shutdown_both();
    std::vector<uint8_t> got;
    uint8_t buf[65536];
    // Reads until the host closes. After a close the socket stays readable, while a timeout leaves
    // it unreadable; the check after the loop tells the two apart.
    while (raw.wait_readable(kWait) == 1) {
      const long n = raw.read_some(buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(raw.wait_readable(0), 1);  // closed, not timed out
    // The bystander is undisturbed.
    const auto reply = bystander.statement(std::string("ECHO after ") + c.name);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(text_of(reply[0]), std::string("ECHO after ") + c.name);
  }
  // Every session that opened was ended.
  for (int i = 0; i < 100 && s.server.active_conversations() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(s.server.active_conversations(), 1u);
  const auto events = s.engine.events();
  // Counted against each other and not against a fixed number, because the cases that fail before
  // ALLOCATE open no session. The one extra "open" is the bystander's.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string &e) { return e.rfind("open", 0) == 0; }),
            std::count(events.begin(), events.end(), "end conversation") + 1);
}

TEST(Concurrency, SixtyConversationsAtOnceKeepTheirOwnData) {
  constexpr int kConversations = 60;
  constexpr int kStatements = 20;
  Server s;
  std::mutex lock;
  std::condition_variable all_in;
  int allocated = 0;
  // The threads only count what goes wrong, and the expectations are checked after they are
  // joined.
  std::atomic<int> mismatches{0}, failures{0};
  size_t peak = 0;
  std::vector<std::thread> pcs;
  for (int i = 0; i < kConversations; ++i) {
    pcs.emplace_back([&, i] {
      Pc pc(s.server.port());
      if (pc.allocate_result != APPC_OK || pc.startup().size() != 10) ++failures;
      {
        std::unique_lock<std::mutex> hold(lock);
        // Every thread waits here until all 60 have arrived, so the last one reads the number of
        // conversations before any PC has left. A PC that failed is counted in as well, or the
        // others would wait forever.
        if (++allocated == kConversations) {
          peak = s.server.active_conversations();
          all_in.notify_all();
        }
        all_in.wait(hold, [&] { return allocated == kConversations; });
      }
      for (int k = 0; k < kStatements; ++k) {
        // The text names its conversation and statement, so a reply that went to the wrong PC does
        // not match. The padding varies the length: PC 20 adds 1940 characters and PC 21 adds 2037
        // % 2000 = 37.
        const std::string text = "ECHO conversation " + std::to_string(i) + " statement " + std::to_string(k) +
                                 std::string(static_cast<size_t>(i * 97 % 2000), '#');
        const auto reply = pc.statement(text);
        if (reply.size() != 1 || text_of(reply[0]) != text) ++mismatches;
      }
      pc.c->deallocate(0);
    });
  }
  for (auto &t : pcs) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mismatches, 0);
  // The server runs with its default options, so the default limit on conversations has to allow
  // 60.
  EXPECT_GE(peak, static_cast<size_t>(kConversations));
}

TEST(Stop, EndsOpenConversations) {
  auto s = std::make_unique<Server>();
  Pc pc(s->server.port());
  ASSERT_EQ(pc.startup().size(), 10u);
  ASSERT_EQ(pc.statement("REPLACE LIB/FILE").size(), 1u);
  ASSERT_EQ(pc.send(message("row 1")), APPC_OK);
  // Called in the middle of an upload, with no end of data from the PC. The destructor of Server
  // calls stop() a second time, so it has to bear that.
  s->server.stop();
  EXPECT_TRUE(s->engine.wait_for("end conversation"));
  for (int i = 0; i < 100 && !pc.c->ended(); ++i) pc.c->poll(50);
  EXPECT_EQ(pc.send(message("row 2")), APPC_ABENDED);
  // The session is ended without end_statement(), so an upload cut off by the stop is not taken
  // for a complete one.
  for (const std::string &e : s->engine.events()) EXPECT_EQ(e.find("end statement"), std::string::npos) << e;
}

}  // namespace
}  // namespace tarn::host
