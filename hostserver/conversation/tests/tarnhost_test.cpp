// "tarnhost serve" as a program: its command line, port file, log, users
// file and stopping on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogue.h"
#include "pc_client.h"
#include "sql.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

using namespace testing;

// A file that cannot be opened reads as an empty string; start() relies on this while it waits for
// the port file to appear.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file counts as 0 bytes, since the write-ahead log need not exist when it is first
// measured.
off_t file_size(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Waits up to 10 s for the process to end; its exit code, or -1 (killed).
int wait_exit(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the process still runs, so the loop can keep its own
    // limit: 500 rounds of 20 ms are 10 s.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  // The killed process must still be waited for, or it stays behind as a zombie.
  waitpid(pid, nullptr, 0);
  return -1;
}

// Runs the program as a child with its stderr sent to a file, which is emptied on each call and so
// holds the output of the latest run only. The caller has to reap the returned pid.
pid_t spawn(const std::vector<std::string> &args, const std::string &stderr_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(TARNHOST_PATH));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (std::FILE *f = std::freopen(stderr_path.c_str(), "w", stderr)) (void)f;
    execv(TARNHOST_PATH, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output the child
    // inherited from the test process, and 127 differs from the codes 0 and 2 the tests expect.
    _exit(127);
  }
  return pid;
}

// Gives each test its own folder with a database, users file, port file, log and stderr, so tests
// share no state. pid is above 0 only while a server started by start() has not yet been reaped.
class Tarnhost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_folder("tarnhost-test");
    ASSERT_FALSE(dir.empty());
    // The comment, the empty line and the lower-case name are part of the test: the user TESTER
    // has to be let in by "tester".
    std::ofstream(dir + "/users") << "# allowed\nQUSER\n\ntester\n";
    // The library must exist before a server opens the database, so this run is waited for and has
    // to exit with 0.
    ASSERT_EQ(wait_exit(spawn({"create-library", "--db", dir + "/host.db", "QGPL"}, dir + "/stderr")), 0);
  }
  void TearDown() override {
    // A server is left here when an assertion ended the test before stop(), or when the test never
    // calls it.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    remove_folder(dir);
  }
  // Starts the server with extra options; the port it listens on, or 0.
  uint16_t start(std::vector<std::string> extra) {
    // Port 0 lets the system pick a free port, so tests do not collide. The number actually chosen
    // comes back through the port file.
    std::vector<std::string> args = {"serve",       "--db",        dir + "/host.db", "--listen",  "127.0.0.1:0",
                                     "--port-file", dir + "/port", "--log",          dir + "/log"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::remove((dir + "/port").c_str());  // from a server started before
    pid = spawn(args, dir + "/stderr");
    for (int i = 0; i < 500; ++i) {
      const std::string port = read_file(dir + "/port");
      if (!port.empty()) return static_cast<uint16_t>(std::atoi(port.c_str()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // Clears pid after reaping, so TearDown cannot signal a number the system may have given to
  // another process.
  int stop() {
    kill(pid, SIGTERM);
    const int code = wait_exit(pid);
    pid = 0;
    return code;
  }
  std::string dir;
  pid_t pid = 0;
};

TEST_F(Tarnhost, ServesConversationsAndStopsOnSigterm) {
  const uint16_t port = start({"--users", dir + "/users"});
  ASSERT_NE(port, 0);
  {
    Pc pc(port, "TESTER");
    ASSERT_EQ(pc.allocate_result, APPC_OK);
    const auto reply = pc.startup();
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_EQ(reply[7] << 8 | reply[6], 0x1414);
    const auto answer = pc.statement("SELECT * FROM QGPL/NOSUCHFILE");
    EXPECT_EQ(pc.last_rc, APPC_OK);
    ASSERT_FALSE(answer.empty());
    // Each reply message starts with its own length, high byte first, header included, as
    // message() builds it.
    for (const auto &m : answer) EXPECT_EQ(static_cast<size_t>(m[0] << 8 | m[1]), m.size());
    EXPECT_EQ(pc.c->deallocate(0), APPC_OK);
  }
  EXPECT_EQ(Pc(port, "INTRUDER").allocate_result, router::kAllocateSecurityError);
  // This conversation is left open on purpose: stopping the server has to end it from the host's
  // side.
  Pc open_at_stop(port, "QUSER");
  ASSERT_EQ(open_at_stop.startup().size(), 10u);

  EXPECT_EQ(stop(), 0);
  // The end of the conversation is noticed by polling, so poll up to 100 times and leave the loop
  // once it has been seen.
  for (int i = 0; i < 100 && !open_at_stop.c->ended(); ++i) open_at_stop.c->poll(50);
  EXPECT_TRUE(open_at_stop.c->ended());
  // Read only after stop(), when the process has exited and its last lines are in the file.
  const std::string log = read_file(dir + "/log");
  for (const char *expected :
       {"listening on 127.0.0.1:", "user 'TESTER'", "accepted", "statement: SELECT * FROM QGPL/NOSUCHFILE",
        "user 'INTRUDER'", "refused, user not allowed", "conversation ended", "stopped"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

// The PC's names cannot start lines of their own in the log.
TEST_F(Tarnhost, LogKeepsEachEventOnOneLine) {
  const uint16_t port = start({});
  ASSERT_NE(port, 0);
  EXPECT_EQ(Pc(port, "A\r\nFORGED").startup().size(), 10u);
  EXPECT_EQ(stop(), 0);
  const std::string log = read_file(dir + "/log");
  // The carriage return and the line feed each become one dot, hence two dots between A and
  // FORGED.
  EXPECT_NE(log.find("user 'A..FORGED'"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nFORGED"), std::string::npos) << log;
}

TEST_F(Tarnhost, PlaysAnOlderHost) {
  const uint16_t port = start({"--level", "0x1300", "--no-options"});
  ASSERT_NE(port, 0);
  Pc pc(port);
  const auto reply = pc.startup();
  ASSERT_EQ(reply.size(), 10u);
  // The level is sent low byte first: 0x1300 arrives as 00 and then 13.
  EXPECT_EQ(reply[6], 0x00);
  EXPECT_EQ(reply[7], 0x13);
  EXPECT_EQ(stop(), 0);
}

// A server stopped or killed while an upload's records are being written
// leaves the database as it was: the member with its old records, no file
// the statement created, and a database that checks out.
TEST_F(Tarnhost, AnUploadCutShortByStopOrKillChangesNothing) {
  const std::string new_file =
      "REPLACE * INTO QGPL/KEEP CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ";
  const std::string into_member = "REPLACE * INTO QGPL/KEEP CRTFILE(NO)  CRTMBR(NO) ";
  const std::string into_new_file =
      "REPLACE * INTO QGPL/GONE CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ";
  auto records = [](const std::string &text, int count) {  // the text and the null map, count times
    std::string body;
    for (int i = 0; i < count; ++i) body += text + "0";
    return message(body);
  };
  const uint16_t first_port = start({});
  ASSERT_NE(first_port, 0);
  {
    Pc pc(first_port);
    ASSERT_EQ(pc.startup().size(), 10u);
    const auto open = pc.statement(new_file);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0][4], 0x80) << report_text(open[0]);
    ASSERT_EQ(pc.send(records("OLD       ", 1)), APPC_OK);
    // The error signal after the last record is what completes this upload, as the SELECT below
    // finds the record. The uploads in the loop stop without sending it.
    ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);
    EXPECT_EQ(pc.statement("SELECT * FROM QGPL/KEEP").size(), 1u);  // a record, not a refusal
    EXPECT_EQ(pc.c->deallocate(0), APPC_OK);
  }
  EXPECT_EQ(stop(), 0);

  const std::string wal = dir + "/host.db-wal";
  // Each record is 10 characters plus the null digit, 11 bytes, so 363 of them and the 4-byte
  // header make a message of 3997 bytes.
  const std::vector<uint8_t> full = records("NEW       ", 363);
  // Four rounds run on the same database, both signals against both an existing and a new file.
  // Each round starts from what the one before left, so a single lost or added record also shows
  // up later.
  for (int signal : {SIGTERM, SIGKILL}) {
    for (const std::string &statement : {into_member, into_new_file}) {
      SCOPED_TRACE(std::to_string(signal) + " " + statement);
      const uint16_t port = start({});
      ASSERT_NE(port, 0);
      {
        Pc pc(port);
        ASSERT_EQ(pc.startup().size(), 10u);
        const auto open = pc.statement(statement);
        ASSERT_EQ(open.size(), 1u);
        ASSERT_EQ(open[0][4], 0x80) << report_text(open[0]);
        // Records well past the host's cache; staged apart from the
        // database, they leave its log as it was.
        const off_t before = file_size(wal);
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(pc.send(full), APPC_OK);
        // 1500 messages of 3997 bytes are about 6 MB, while the log may grow by less than 1 MiB.
        // Records written straight to the database would go past that limit.
        EXPECT_LT(file_size(wal), before + (1 << 20));
        // The server goes down while pc is still in scope, so it is the signal that cuts the
        // upload short and not the PC closing its conversation.
        if (signal == SIGTERM) {
          EXPECT_EQ(stop(), 0);
        } else {
          kill(pid, SIGKILL);
          wait_exit(pid);
          pid = 0;
        }
      }
      // The server has been reaped by now, so the test opens the database itself and looks at what
      // is really stored.
      db::Db db;
      std::string error;
      ASSERT_TRUE(db.open(dir + "/host.db", false, &error)) << error;
      db::Catalogue c(db);
      const auto keep = c.file("QGPL", "KEEP");
      ASSERT_TRUE(keep);
      // c1 is the file's first field and m holds the member's id, so this reads the records of the
      // member KEEP alone.
      db::Stmt rows(db, "SELECT c1 FROM " + keep->table() + " WHERE m = ?");
      rows.bind(1, c.member(*keep, "KEEP")->id);
      std::vector<std::string> texts;
      while (rows.step()) texts.push_back(rows.text(0));
      EXPECT_EQ(texts, std::vector<std::string>{"OLD       "});
      EXPECT_FALSE(c.file("QGPL", "GONE"));
      // SQLite answers with the single row "ok" when it finds no damage.
      db::Stmt check(db, "PRAGMA integrity_check");
      ASSERT_TRUE(check.step());
      EXPECT_EQ(check.text(0), "ok");
    }
  }
}

TEST_F(Tarnhost, RefusesBadCommandLines) {
  // Each line has one fault, such as a missing value, an unknown option or a port above 65535.
  const std::vector<std::vector<std::string>> cases = {
      {"serve"},
      {"serve", "--db"},
      {"serve", "--db", dir + "/host.db", "--level", "12345"},
      {"serve", "--db", dir + "/host.db", "--level", "xyz"},
      {"serve", "--db", dir + "/host.db", "--listen", "nonsense"},
      {"serve", "--db", dir + "/host.db", "--listen", "127.0.0.1:99999"},
      {"serve", "--db", dir + "/host.db", "--users", dir + "/missing"},
      {"serve", "--db", dir + "/host.db", "--frobnicate"},
  };
  std::ofstream(dir + "/badusers") << "QUSER\nnot a user\n";
  std::vector<std::vector<std::string>> all = cases;
  all.push_back({"serve", "--db", dir + "/host.db", "--users", dir + "/badusers"});
  for (const auto &args : all) {
    std::string shown;
    for (const auto &a : args) shown += a + " ";
    const pid_t child = spawn(args, dir + "/stderr");
    // A server that accepted the bad arguments would keep running; wait_exit then kills it after
    // its limit and returns -1, so the test fails instead of hanging.
    EXPECT_EQ(wait_exit(child), 2) << shown;
    EXPECT_NE(read_file(dir + "/stderr").find("usage"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace tarn::host
