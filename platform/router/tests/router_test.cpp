// The PC side's system table (EHNAPPC.INI) and its conversation table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loopback.h"
#include "router.h"

namespace tarn::router {
namespace {

using namespace loopback;

// Turns INI text into a SystemTable and opens conversations from such tables. The SystemTable
// tests open no socket: they parse text, or a file in one case, and check the usable systems, the
// reports and the defaults. The ConversationTable tests hand a table to allocate, mostly against a
// host thread on loopback, and use the identifier it gives for find and deallocate. A test ends
// its conversation before the host leaves scope, because the host's destructor waits for a thread
// that reads until then.
TEST(SystemTable, ReadsSystemsDefaultAndUser) {
  const SystemTable t = parse_system_table(
      "; reachable systems\r\n"
      "[Systems]\r\n"
      "S1 = 127.0.0.1:5150\r\n"
      "Prod=localhost:6000\n"
      "TOOLONGNAME=127.0.0.1:1\n"  // more than 8 characters
      "NOPORT=127.0.0.1\n"
      "ZERO=127.0.0.1:0\n"
      "BIG=127.0.0.1:70000\n"
      "s1=127.0.0.1:9\n"  // the first entry of a name counts
      "[router]\n"
      "Default=prod\n"
      "UserId=QUSERWITHLONGNAME\n");
  // Of the seven entries two are usable. The repeated s1 is dropped without a report, while the
  // four unusable ones are reported below in file order.
  ASSERT_EQ(t.systems.size(), 2u);
  EXPECT_TRUE(t.running());
  EXPECT_EQ(t.systems[0].name, "S1");
  EXPECT_EQ(t.systems[0].host, "127.0.0.1");
  EXPECT_EQ(t.systems[0].port, 5150);
  EXPECT_EQ(t.systems[1].host, "localhost");
  // Default=prod gives the name as [Systems] spells it.
  EXPECT_EQ(t.default_name(), "Prod");
  // A user identifier is cut to ten characters, not refused, so the 17 of QUSERWITHLONGNAME become
  // QUSERWITHL.
  EXPECT_EQ(t.user_id, "QUSERWITHL");
  // Lookup ignores case and the blanks that pad a name to eight characters.
  ASSERT_NE(t.find("prod    "), nullptr);
  EXPECT_EQ(t.find("PROD")->port, 6000);
  EXPECT_EQ(t.find("S2"), nullptr);
  std::vector<std::string> problems;
  for (const ini::SettingProblem &p : t.problems) problems.push_back(ini::describe(p));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "EHNAPPC.INI [Systems] TOOLONGNAME: a system name has at most 8 characters and no blanks.",
                          "EHNAPPC.INI [Systems] NOPORT: \"127.0.0.1\" is not HOST:PORT.",
                          "EHNAPPC.INI [Systems] ZERO: \"127.0.0.1:0\" is not HOST:PORT.",
                          "EHNAPPC.INI [Systems] BIG: \"127.0.0.1:70000\" is not HOST:PORT.",
                      }));
}

// The file is read as Windows reads it; what it says and cannot be used is
// reported under the file, the section and the key, never dropped unsaid.
TEST(SystemTable, EntriesAsWindowsReadsThem) {
  struct Case {
    const char *ini;
    const char *systems;   // NAME=HOST:PORT of each usable system, blank separated
    const char *problems;  // the reports, one a line
  };
  // In turn: a comment after a value belongs to the value and spoils it; a pair of double or
  // single quotes is taken off; a second section of the same name is not read, so its S2 is
  // missing; an unusable first entry still shuts out a later one of that name; a line without an
  // equals sign is passed over unsaid, but an empty value is reported.
  const Case cases[] = {
      {"[Systems]\r\nS1=127.0.0.1:5150 ; the demo host\r\n", "",
       "EHNAPPC.INI [Systems] S1: \"127.0.0.1:5150 ; the demo host\" is not HOST:PORT.\n"},
      {"[Systems]\r\n; S0=127.0.0.1:1\r\nS1=\"127.0.0.1:5150\"\r\nS2='localhost:6000'\r\n",
       "S1=127.0.0.1:5150 S2=localhost:6000", ""},
      {"[systems]\r\nS1=127.0.0.1:5150\r\ns1=127.0.0.1:9\r\n[SYSTEMS]\r\nS2=127.0.0.1:2\r\n", "S1=127.0.0.1:5150", ""},
      {"[Systems]\r\nS1=127.0.0.1:x\r\ns1=127.0.0.1:9\r\n", "",
       "EHNAPPC.INI [Systems] S1: \"127.0.0.1:x\" is not HOST:PORT.\n"},
      {"[Systems]\r\nS1\r\nS2=\r\n", "", "EHNAPPC.INI [Systems] S2: \"\" is not HOST:PORT.\n"},
  };
  for (const Case &c : cases) {
    const SystemTable t = parse_system_table(c.ini);
    std::string systems, problems;
    for (const SystemEntry &e : t.systems)
      systems += (systems.empty() ? "" : " ") + e.name + "=" + e.host + ":" + std::to_string(e.port);
    for (const ini::SettingProblem &p : t.problems) problems += ini::describe(p) + "\n";
    EXPECT_EQ(systems, c.systems) << c.ini;
    EXPECT_EQ(problems, c.problems) << c.ini;
  }
}

// Default names the second system, so the fallback to the first one could not make this test pass.
// The first of two UserId lines counts.
TEST(SystemTable, RouterEntriesAsWindowsReadsThem) {
  const SystemTable t = parse_system_table(
      "[Systems]\r\nS1=127.0.0.1:1\r\nS2=127.0.0.1:2\r\n[Router]\r\nDefault=\"S2\"\r\nUserId=QUSER\r\nUserId="
      "OTHER\r\n");
  EXPECT_EQ(t.default_name(), "S2");
  EXPECT_EQ(t.user_id, "QUSER");
}

TEST(SystemTable, AFileReportsUnderItsPath) {
  const std::string path = ::testing::TempDir() + "router_test_EHNAPPC.INI";
  // Binary mode keeps the CRLF pairs as written, on Windows too.
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("[Systems]\r\nS1=nowhere\r\n", f);
  std::fclose(f);
  const SystemTable t = load_system_table(path);
  ASSERT_EQ(t.problems.size(), 1u);
  EXPECT_EQ(t.problems[0].file, path);
  std::remove(path.c_str());
  // A missing file gives an empty table, not a failure.
  EXPECT_TRUE(load_system_table(path).systems.empty());
}

TEST(SystemTable, DefaultFallsBackToTheFirstSystem) {
  struct Case {
    const char *ini;
    const char *default_name;
    bool running;
  };
  // A Default that names no listed system falls back to the first one, so C gives A. With no
  // usable system there is nothing to fall back to: the name is empty and the router counts as not
  // running.
  const Case cases[] = {
      {"[Systems]\nA=127.0.0.1:1\nB=127.0.0.1:2\n", "A", true},
      {"[Systems]\nA=127.0.0.1:1\nB=127.0.0.1:2\n[Router]\nDefault=C\n", "A", true},
      {"[Systems]\n[Router]\nDefault=A\n", "", false},
      {"", "", false},
      {"A=127.0.0.1:1\n", "", false},  // outside [Systems]
  };
  for (const Case &c : cases) {
    const SystemTable t = parse_system_table(c.ini);
    EXPECT_EQ(t.default_name(), c.default_name) << c.ini;
    EXPECT_EQ(t.running(), c.running) << c.ini;
  }
}

// A host that answers every ALLOCATE with a fixed result.
class AnsweringHost {
 public:
  // The listener is open before the thread starts, so port() is usable as soon as the constructor
  // returns.
  explicit AnsweringHost(uint16_t answer) {
    std::string error;
    listener_.open("127.0.0.1", 0, &error);
    thread_ = std::thread([this, answer] {
      net::Socket s = listener_.accept(kWait);
      if (!s.valid()) return;
      Conversation c(std::move(s), Conversation::Side::Host);
      if (!c.await_allocate(&received, kWait)) return;
      c.answer_allocate(answer);
      // Only an accepted conversation, answer 0, is read from; after a refusal the thread ends at
      // once.
      if (answer == 0) {
        Received r = receive(c);  // until the PC deallocates
        while (r.rc == APPC_OK) r = receive(c);
        end_result = r.rc;
      }
    });
  }
  // The thread uses the members, so it has to end before they are destroyed.
  ~AnsweringHost() { thread_.join(); }
  uint16_t port() const { return listener_.port(); }
  // Filled in before the answer is sent, so a test may read it once allocate has returned that
  // answer.
  AllocateFields received;
  uint16_t end_result = 0;

 private:
  net::Listener listener_;
  std::thread thread_;
};

SystemTable table_for(uint16_t port) {
  return parse_system_table("[Systems]\nHOST1=127.0.0.1:" + std::to_string(port) + "\n[Router]\nUserId=QUSER\n");
}

TEST(ConversationTable, AllocateGivesANonzeroIdentifier) {
  ConversationTable table;
  uint32_t first = 0, second = 0;
  {
    AnsweringHost host(0);
    ASSERT_EQ(table.allocate(table_for(host.port()), "host1   ", "\x30\xF0\xF1\xF6", &first), APPC_OK);
    // The padding is taken off but the caller's spelling is kept: HOST1 in the table does not
    // replace host1.
    EXPECT_EQ(host.received.system, "host1");
    EXPECT_EQ(host.received.user, "QUSER");
    EXPECT_EQ(host.received.tp, (std::vector<uint8_t>{0x30, 0xF0, 0xF1, 0xF6}));
    ASSERT_NE(table.find(first), nullptr);
    EXPECT_TRUE(table.find(first)->holds_send());
    EXPECT_EQ(table.deallocate(first, 0), APPC_OK);
  }
  AnsweringHost host(0);
  ASSERT_EQ(table.allocate(table_for(host.port()), "HOST1", "\x30\xF0\xF1\xF6", &second), APPC_OK);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(table.find(first), nullptr);  // gone after its Deallocate
  EXPECT_EQ(table.deallocate(first, 0), APPC_BAD_CONVERSATION);
  EXPECT_EQ(table.deallocate(second, 2), APPC_OK);
  EXPECT_EQ(table.size(), 0u);
}

TEST(ConversationTable, AllocateFailures) {
  ConversationTable table;
  // A mark to tell whether a failing allocate writes to the identifier.
  uint32_t id = 12345;
  const char *tp = "\x30\xF0\xF1\xF6";
  EXPECT_EQ(table.allocate(SystemTable(), "HOST1", tp, &id), kRouterNotRunning);
  {
    AnsweringHost host(kAllocateSecurityError);
    EXPECT_EQ(table.allocate(table_for(host.port()), "HOST1", tp, &id), kAllocateSecurityError);
  }
  EXPECT_EQ(table.allocate(table_for(1), "OTHER", tp, &id), kUnknownSystem);
  EXPECT_EQ(table.allocate(table_for(1), "HOST1", "", &id), APPC_BAD_ARGUMENT);
  EXPECT_EQ(table.allocate(table_for(1), "HOST1", std::string(65, 'x').c_str(), &id), APPC_BAD_ARGUMENT);
  EXPECT_EQ(table.allocate(table_for(1), nullptr, tp, &id), APPC_BAD_ARGUMENT);
  // Nobody listens on the port.
  net::Listener closed;
  std::string error;
  ASSERT_TRUE(closed.open("127.0.0.1", 0, &error));
  // The system picked this free port; once the listener is closed, a connection to it is refused.
  const uint16_t port = closed.port();
  closed.close();
  EXPECT_EQ(table.allocate(table_for(port), "HOST1", tp, &id), APPC_ABENDED);
  EXPECT_EQ(id, 12345u);  // untouched by every failure
  EXPECT_EQ(table.size(), 0u);
}

TEST(ConversationTable, ThePcsSendsAreGathered) {
  AnsweringHost host(0);
  ConversationTable table;
  uint32_t id = 0;
  AllocateTimeouts timeouts;
  timeouts.gather_wait_ms = kNeverDue;
  ASSERT_EQ(table.allocate(table_for(host.port()), "HOST1", "\x30\xF0\xF1\xF6", &id, timeouts), APPC_OK);
  Conversation *c = table.find(id);
  ASSERT_NE(c, nullptr);
  std::vector<std::vector<uint8_t>> writes;
  // Attached only after allocate, so ALLOCATE and its answer still went over the real socket;
  // later writes land in the list.
  c->transport().attach(std::make_unique<RecordingChannel>(&writes));
  // Fifteen records of 4094 + 2 bytes make 61440 bytes, which are held back in full until the turn
  // to send is given up.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(send(*c, record(std::string(4094, 'x'))), APPC_OK);
  EXPECT_TRUE(writes.empty());
  ASSERT_EQ(c->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(writes.size(), 1u);
  c->abort();  // the host, which heard none of it, sees the connection end
  EXPECT_EQ(table.deallocate(id, 0), APPC_OK);
}

TEST(ConversationTable, UnknownIdentifierIsNotFound) {
  ConversationTable table;
  EXPECT_EQ(table.find(0), nullptr);
  EXPECT_EQ(table.find(7), nullptr);
  EXPECT_EQ(table.deallocate(7, 0), APPC_BAD_CONVERSATION);
}

}  // namespace
}  // namespace tarn::router
