// "tarnhost serve" as a program: its command line, port file, log, users
// file and stopping on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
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
#include "exposition_reader.h"
#include "http_fetch.h"
#include "pc_client.h"
#include "sql.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

using namespace testing;
using metrics::testing::Exposition;
using metrics::testing::http_body;
using metrics::testing::http_fetch;
using metrics::testing::http_get;
using metrics::testing::read_exposition;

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

// max_files: the child's limit of open files (0: as inherited).
pid_t spawn(const std::vector<std::string> &args, const std::string &stderr_path, rlim_t max_files = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (max_files) {
      const rlimit limit{max_files, max_files};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(TARNHOST_PATH));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (std::FILE *f = std::freopen(stderr_path.c_str(), "w", stderr)) (void)f;
    execv(TARNHOST_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

class Tarnhost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_folder("tarnhost-test");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/users") << "# allowed\nQUSER\n\ntester\n";
    ASSERT_EQ(wait_exit(spawn({"create-library", "--db", dir + "/host.db", "QGPL"}, dir + "/stderr")), 0);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    remove_folder(dir);
  }
  // Starts the server with extra options; the port it listens on, or 0.
  uint16_t start(std::vector<std::string> extra, rlim_t max_files = 0) {
    std::vector<std::string> args = {"serve",       "--db",        dir + "/host.db", "--listen",  "127.0.0.1:0",
                                     "--port-file", dir + "/port", "--log",          dir + "/log"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::remove((dir + "/port").c_str());  // from a server started before
    pid = spawn(args, dir + "/stderr", max_files);
    for (int i = 0; i < 500; ++i) {
      const std::string port = read_file(dir + "/port");
      if (!port.empty()) return static_cast<uint16_t>(std::atoi(port.c_str()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // Runs an administration command; its exit code.
  int admin(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--db", dir + "/host.db"});
    return wait_exit(spawn(args, dir + "/stderr"));
  }
  // Waits (bounded) until the log holds the text; returns the log.
  std::string log_with(const std::string &text) {
    std::string log;
    for (int i = 0; i < 500 && (log = read_file(dir + "/log")).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return log;
  }
  // The metrics port the log names (after start with --metrics), or 0.
  uint16_t metrics_port() {
    const std::string marker = "metrics on 127.0.0.1:";
    const std::string log = read_file(dir + "/log");
    const size_t at = log.find(marker);
    return at == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(log.c_str() + at + marker.size()));
  }
  // A scrape, read strictly as the exposition format.
  Exposition scrape(uint16_t port) {
    const std::string answer = http_get(port, "/metrics");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    Exposition read = read_exposition(http_body(answer));
    EXPECT_EQ(read.error, "") << answer;
    return read;
  }
  // Scrapes until the series has the value (bounded); the last scrape.
  Exposition scrape_until(uint16_t port, const std::string &series, double value) {
    Exposition read = scrape(port);
    for (int i = 0; i < 500 && read.value(series) != value; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      read = scrape(port);
    }
    return read;
  }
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

TEST_F(Tarnhost, TheStartUpLineNamesEveryLimit) {
  struct Case {
    std::vector<std::string> options;
    const char *expected;
  };
  const Case cases[] = {
      {{},
       "any user id, checks no authority, systems any, at most 512 conversations, idle limits 1800 s between "
       "statements and 60 s inside a message, at most 64 connections awaiting ALLOCATE for 10 s each, at most 128 "
       "connections from one address, replies taken at 1024 bytes/s or more over 60 s, uploads of at most "
       "4294967296 bytes"},
      {{"--users", dir + "/users", "--max-logins", "7", "--login-timeout", "3", "--max-per-address", "5",
        "--min-reply-rate", "100", "--reply-rate-window", "9", "--max-upload-bytes", "1000"},
       "2 users (0 with a password), authority checked, systems any, at most 512 conversations, idle limits "
       "1800 s between statements and 60 s inside a message, at most 7 connections awaiting ALLOCATE for 3 s each, at "
       "most 5 connections "
       "from one address, replies taken at 100 bytes/s or more over 9 s, uploads of at most 1000 bytes"},
  };
  for (const Case &c : cases) {
    ASSERT_NE(start(c.options), 0);
    EXPECT_EQ(stop(), 0);
    const std::string log = read_file(dir + "/log");
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    std::remove((dir + "/log").c_str());
  }
}

TEST_F(Tarnhost, GrantAndRevokeSetWhatAUserMayDo) {
  ASSERT_EQ(admin({"create-file", "QGPL/DATA", "TEXT:CHAR(10)"}), 0);
  ASSERT_EQ(admin({"create-member", "QGPL/DATA(DATA)"}), 0);
  const uint16_t port = start({"--users", dir + "/users"});
  ASSERT_NE(port, 0);
  Pc pc(port, "TESTER");
  ASSERT_EQ(pc.startup().size(), 10u);
  auto select = [&] {
    const auto reply = pc.statement("SELECT * FROM QGPL/DATA");
    return reply.empty() ? std::string("no reply") : reply[0][4] == 0x01 ? std::string("ok") : report_text(reply[0]);
  };
  const std::string refused = "IWS9818 Not authorized to file QGPL/DATA: *USE authority needed.";
  struct Step {
    std::vector<std::string> command;
    std::string select;  // after it
  };
  const Step steps[] = {
      {{"grant", "qgpl/data", "*public", "*exclude"}, refused},
      {{"grant", "QGPL/DATA", "TESTER", "*USE"}, "ok"},
      {{"revoke", "QGPL/DATA", "TESTER", "*CHANGE"}, "ok"},  // held *USE only: nothing to take
      {{"revoke", "QGPL/DATA", "TESTER", "*USE"}, refused},
      {{"grant", "QGPL/DATA", "*PUBLIC", "*ALL"}, "ok"},
      {{"revoke", "QGPL/DATA", "*PUBLIC", "*CHANGE"}, "ok"},  // leaves *USE
      {{"grant", "QGPL", "TESTER", "*EXCLUDE"}, "IWS9819 Not authorized to library QGPL: *USE authority needed."},
      {{"revoke", "QGPL", "TESTER", "*EXCLUDE"}, "ok"},
  };
  for (const Step &step : steps) {
    std::string shown;
    for (const auto &a : step.command) shown += a + " ";
    SCOPED_TRACE(shown);
    ASSERT_EQ(admin(step.command), 0) << read_file(dir + "/stderr");
    EXPECT_EQ(select(), step.select);
  }
  // Refused: no such object, no such authority, not a user.
  for (const std::vector<std::string> &bad :
       std::vector<std::vector<std::string>>{{"grant", "QGPL/NONE", "TESTER", "*USE"},
                                             {"grant", "NOLIB", "TESTER", "*USE"},
                                             {"grant", "QGPL/DATA", "TESTER", "*READ"},
                                             {"revoke", "QGPL/DATA", "NOT A USER", "*USE"},
                                             {"grant", "QGPL/DATA", "TESTER"}})
    EXPECT_EQ(admin(bad), 1) << bad[1];
}

TEST_F(Tarnhost, AnUploadPastTheLimitIsRefusedAndChangesNothing) {
  ASSERT_EQ(admin({"create-file", "QGPL/DATA", "TEXT:CHAR(10)"}), 0);
  ASSERT_EQ(admin({"create-member", "QGPL/DATA(DATA)"}), 0);
  const std::vector<uint8_t> record = message("ABCDEFGHIJ0");  // "0": the null map
  const uint16_t port = start({"--max-upload-bytes", std::to_string(2 * record.size())});
  ASSERT_NE(port, 0);
  Pc pc(port);
  ASSERT_EQ(pc.startup().size(), 10u);
  const auto open = pc.statement("REPLACE * INTO QGPL/DATA(DATA) CRTFILE(NO)  CRTMBR(NO) ");
  ASSERT_EQ(open.size(), 1u);
  ASSERT_EQ(open[0][4], 0x80) << report_text(open[0]);
  uint16_t rc = APPC_OK;
  for (int i = 0; i < 1000 && rc == APPC_OK; ++i) {
    rc = pc.send(record);
    if (rc == APPC_OK) pc.c->poll(5);
  }
  EXPECT_EQ(rc, APPC_PARTNER_ERROR);
  EXPECT_EQ(report_text(pc.next()).substr(0, 30), "IWS9828 Upload too large: the ");
  EXPECT_TRUE(pc.next().empty());
  ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // the PC closes the statement
  EXPECT_EQ(pc.c->deallocate(0), APPC_OK);
  EXPECT_EQ(stop(), 0);
  EXPECT_NE(read_file(dir + "/log").find("upload data refused, status 12544"), std::string::npos);
  ASSERT_EQ(wait_exit(spawn({"dump", "--db", dir + "/host.db", "QGPL/DATA(DATA)", dir + "/dump.csv"}, dir + "/stderr")),
            0);
  EXPECT_EQ(read_file(dir + "/dump.csv").find("ABCDEFGHIJ"), std::string::npos);
}

TEST_F(Tarnhost, RunningOutOfDescriptorsPausesAcceptingAndIsLoggedOnce) {
  const uint16_t port = start({"--login-timeout", "1"}, 24);
  ASSERT_NE(port, 0);
  std::vector<router::net::Socket> idle;
  std::string error;
  // One connection ends first: the checks of the sanitizer builds need a
  // descriptor the first time the server drops a connection.
  router::net::connect_tcp("127.0.0.1", port, kWait, &error).close();
  ASSERT_NE(log_with("no conversation").find("no conversation"), std::string::npos);
  for (int i = 0; i < 40; ++i) idle.push_back(router::net::connect_tcp("127.0.0.1", port, kWait, &error));
  const std::string paused = "limit: cannot accept connections: Too many open files";
  ASSERT_NE(log_with(paused).find(paused), std::string::npos) << read_file(dir + "/log");
  // The connections that waited are taken once the server's idle ones are
  // cut; the pause is logged once however often accepting was retried.
  const std::string again = "accepting connections again";
  ASSERT_NE(log_with(again).find(again), std::string::npos) << read_file(dir + "/log");
  idle.clear();
  Pc pc(port, "QUSER");
  ASSERT_EQ(pc.startup().size(), 10u);
  EXPECT_FALSE(pc.statement("SELECT * FROM QGPL/NOSUCHFILE").empty());
  // One line for each pause: the next comes only after accepting again.
  std::istringstream lines(read_file(dir + "/log"));
  bool pausing = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(paused) != std::string::npos) {
      EXPECT_FALSE(pausing) << line;
      pausing = true;
    }
    if (line.find(again) != std::string::npos) pausing = false;
  }
}

TEST_F(Tarnhost, ServesWithTheSettingsOfAConfigFileUnderThoseOfTheCommandLine) {
  const std::string config = dir + "/tarnhost.conf";
  std::ofstream(config) << "# the service's settings\n"
                           "db = "
                        << dir << "/new.db\ncreate-db = yes\nlisten = 127.0.0.1:0\nport-file = " << dir
                        << "/port\nlog = " << dir << "/log\nmax-logins = 7\nlogin-timeout = 3\n";
  pid = spawn({"serve", "--config", config, "--max-logins", "9"}, dir + "/stderr");
  std::string port;
  for (int i = 0; i < 500 && (port = read_file(dir + "/port")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(port.empty()) << read_file(dir + "/stderr");
  {
    Pc pc(static_cast<uint16_t>(std::atoi(port.c_str())), "TESTER");
    ASSERT_EQ(pc.allocate_result, APPC_OK);
    EXPECT_EQ(pc.startup().size(), 10u) << "the new database serves";
  }
  EXPECT_EQ(stop(), 0);
  EXPECT_NE(read_file(dir + "/log").find("at most 9 connections awaiting ALLOCATE for 3 s each"), std::string::npos)
      << read_file(dir + "/log");
  struct stat st;
  EXPECT_EQ(stat((dir + "/new.db").c_str(), &st), 0) << "create-db makes the database";
}

TEST_F(Tarnhost, AWrongConfigFileServesNothing) {
  struct Case {
    const char *text;
    const char *expected;  // after "FILE:" in the message
  };
  const Case cases[] = {
      {"max-logins = 5\nfrobnicate = 1\n", "2: unknown key \"frobnicate\""},
      {"level = 12345\n", "1: key \"level\" needs a hexadecimal level from 1 to 7FFF"},
  };
  const std::string config = dir + "/tarnhost.conf";
  for (const Case &c : cases) {
    std::ofstream(config) << c.text;
    EXPECT_EQ(wait_exit(spawn({"serve", "--db", dir + "/host.db", "--listen", "127.0.0.1:0", "--port-file",
                               dir + "/port", "--log", dir + "/log", "--config", config},
                              dir + "/stderr")),
              2)
        << c.text;
    EXPECT_EQ(read_file(dir + "/stderr"), "tarnhost serve: " + config + ":" + c.expected + "\n");
    EXPECT_EQ(file_size(dir + "/port"), 0) << "nothing was served";
    EXPECT_EQ(file_size(dir + "/log"), 0) << "nothing was served";
  }
  // Without create-db a database that is not there is not made.
  std::ofstream(config) << "db = " << dir << "/none.db\n";
  EXPECT_EQ(wait_exit(spawn({"serve", "--config", config}, dir + "/stderr")), 1);
  struct stat st;
  EXPECT_NE(stat((dir + "/none.db").c_str(), &st), 0);
}

TEST_F(Tarnhost, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {"serve"},
      {"serve", "--db"},
      {"serve", "--db", dir + "/host.db", "--level", "12345"},
      {"serve", "--db", dir + "/host.db", "--level", "xyz"},
      {"serve", "--db", dir + "/host.db", "--listen", "nonsense"},
      {"serve", "--db", dir + "/host.db", "--listen", "127.0.0.1:99999"},
      {"serve", "--db", dir + "/host.db", "--users", dir + "/missing"},
      {"serve", "--db", dir + "/host.db", "--frobnicate"},
      {"serve", "--db", dir + "/host.db", "--metrics", "127.0.0.1:99999"},
      {"serve", "--db", dir + "/host.db", "--metrics"},
      {"serve", "--db", dir + "/host.db", "--pg", "dbname=x"},
      {"serve", "--pg"},
  };
  std::ofstream(dir + "/badusers") << "QUSER\nnot a user\n";
  std::vector<std::vector<std::string>> all = cases;
  all.push_back({"serve", "--db", dir + "/host.db", "--users", dir + "/badusers"});
  for (const auto &args : all) {
    std::string shown;
    for (const auto &a : args) shown += a + " ";
    const pid_t child = spawn(args, dir + "/stderr");
    EXPECT_EQ(wait_exit(child), 2) << shown;
    EXPECT_NE(read_file(dir + "/stderr").find("usage"), std::string::npos) << shown;
  }
}

TEST_F(Tarnhost, MetricsMoveByWhatAnUploadADownloadAndRefusalsDid) {
  ASSERT_NE(start({"--metrics", "0", "--login-timeout", "1"}), 0);
  const uint16_t port = std::atoi(read_file(dir + "/port").c_str());
  const uint16_t metrics = metrics_port();
  ASSERT_NE(metrics, 0) << read_file(dir + "/log");
  // A scraper that never finishes its request holds no later scrape back.
  std::string error;
  router::net::Socket stalled = router::net::connect_tcp("127.0.0.1", metrics, kWait, &error);
  ASSERT_TRUE(stalled.write_all(reinterpret_cast<const uint8_t *>("GET /metr"), 9));
  const Exposition before = scrape(metrics);
  EXPECT_EQ(before.value("tarnhost_database_info{backend=\"sqlite\"}"), 1);
  EXPECT_EQ(before.value("tarnhost_database_up"), 1);
  EXPECT_GT(before.value("tarnhost_database_size_bytes"), 0);

  auto records = [](const std::string &text, int count) {  // the text and the null map, count times
    std::string body;
    for (int i = 0; i < count; ++i) body += text + "0";
    return message(body);
  };
  const std::string replace =
      "REPLACE * INTO QGPL/COUNTED CRTFILE(YES) FILETYPE(DATA) RCDLEN(10) PUBAUT(ALL)  CRTMBR(YES) ";
  const std::string select = "SELECT * FROM QGPL/COUNTED";
  const std::string missing = "SELECT * FROM QGPL/NOSUCHFILE";
  const std::vector<uint8_t> first = records("FIRST     ", 3), second = records("SECOND    ", 2);
  uint64_t to_pc = 0;
  auto count_replies = [&](const std::vector<std::vector<uint8_t>> &reply) {
    for (const auto &m : reply) to_pc += m.size();
    return reply;
  };
  std::string refused_message;
  {
    Pc pc(port);
    ASSERT_EQ(pc.startup().size(), 10u);
    const auto open = count_replies(pc.statement(replace));
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0][4], 0x80) << report_text(open[0]);
    ASSERT_EQ(pc.send(first), APPC_OK);
    ASSERT_EQ(pc.send(second), APPC_OK);
    // The host stages a data message once the next one shows it is data.
    const Exposition staging = scrape_until(metrics, "tarnhost_upload_staging_bytes", first.size());
    EXPECT_EQ(staging.value("tarnhost_upload_staging_bytes"), first.size());
    EXPECT_EQ(staging.value("tarnhost_conversations_open"), before.value("tarnhost_conversations_open") + 1);
    ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);  // the data end: stored
    const auto rows = count_replies(pc.statement(select));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][4], 0x01) << report_text(rows[0]);
    const auto refusal = count_replies(pc.statement(missing));
    ASSERT_EQ(refusal.size(), 1u);
    refused_message = report_text(refusal[0]).substr(0, 7);
    ASSERT_EQ(refused_message.rfind("IWS", 0), 0u) << report_text(refusal[0]);
    EXPECT_EQ(pc.c->deallocate(0), APPC_OK);
  }
  EXPECT_NE(Pc(port, "QUSER", {0x01, 0x02}).allocate_result, APPC_OK);
  router::net::Socket silent = router::net::connect_tcp("127.0.0.1", port, kWait, &error);  // no ALLOCATE

  const std::string completed = "tarnhost_conversations_total{outcome=\"completed\"}";
  const std::string login_timeout = "tarnhost_limits_total{limit=\"login_timeout\"}";
  scrape_until(metrics, completed, before.value(completed) + 1);
  const Exposition after = scrape_until(metrics, login_timeout, before.value(login_timeout) + 1);
  const uint64_t from_pc =
      message(replace).size() + first.size() + second.size() + message(select).size() + message(missing).size();
  const std::pair<std::string, double> moved[] = {
      {completed, 1},
      {"tarnhost_conversations_total{outcome=\"refused\"}", 1},
      {"tarnhost_conversations_total{outcome=\"abended\"}", 0},
      {"tarnhost_conversations_open", 0},
      {"tarnhost_statements_total{kind=\"replace\"}", 1},
      {"tarnhost_statements_total{kind=\"select\"}", 2},
      {"tarnhost_statements_total{kind=\"options\"}", 0},
      {"tarnhost_records_total{direction=\"from_pc\"}", 5},
      {"tarnhost_records_total{direction=\"to_pc\"}", 5},
      {"tarnhost_bytes_total{direction=\"from_pc\"}", static_cast<double>(from_pc)},
      {"tarnhost_bytes_total{direction=\"to_pc\"}", static_cast<double>(to_pc)},
      {"tarnhost_refusals_total{reason=\"statement\"}", 1},
      {"tarnhost_refusals_total{reason=\"program_not_found\"}", 1},
      {"tarnhost_refusals_total{reason=\"upload_not_stored\"}", 0},
      {login_timeout, 1},
      {"tarnhost_limits_total{limit=\"upload_bytes\"}", 0},
      {"tarnhost_upload_staging_bytes", 0},
  };
  for (const auto &[series, by] : moved) {
    const double was = before.samples.count(series) ? before.value(series) : 0;
    EXPECT_EQ(after.value(series) - was, by) << series;
  }
  EXPECT_EQ(after.value("tarnhost_refusal_messages_total{message=\"" + refused_message + "\"}"), 1);
  EXPECT_GT(after.value("tarnhost_database_size_bytes"), 0);
}

TEST_F(Tarnhost, MetricsCountTheLimitsThatBite) {
  ASSERT_EQ(admin({"create-file", "QGPL/DATA", "TEXT:CHAR(10)"}), 0);
  ASSERT_EQ(admin({"create-member", "QGPL/DATA(DATA)"}), 0);
  const std::vector<uint8_t> record = message("ABCDEFGHIJ0");  // "0": the null map
  const uint16_t port = start({"--metrics", "0", "--max-upload-bytes", std::to_string(2 * record.size()),
                               "--idle-timeout", "1", "--max-conversations", "1"});
  ASSERT_NE(port, 0);
  const uint16_t metrics = metrics_port();
  ASSERT_NE(metrics, 0) << read_file(dir + "/log");
  {
    // An upload past --max-upload-bytes.
    Pc pc(port);
    ASSERT_EQ(pc.startup().size(), 10u);
    const auto open = pc.statement("REPLACE * INTO QGPL/DATA(DATA) CRTFILE(NO)  CRTMBR(NO) ");
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0][4], 0x80) << report_text(open[0]);
    uint16_t rc = APPC_OK;
    for (int i = 0; i < 1000 && rc == APPC_OK; ++i) {
      rc = pc.send(record);
      if (rc == APPC_OK) pc.c->poll(5);
    }
    ASSERT_EQ(rc, APPC_PARTNER_ERROR);
    EXPECT_EQ(report_text(pc.next()).substr(0, 7), "IWS9828");
    EXPECT_TRUE(pc.next().empty());
    // The one conversation the server takes is this one.
    EXPECT_EQ(Pc(port).allocate_result, router::kAllocateResourceFailure);
    // Then the PC stays silent past --idle-timeout.
    ASSERT_EQ(pc.c->send_error(nullptr), APPC_OK);
    ASSERT_EQ(pc.c->prepare_to_receive(), APPC_OK);
    for (int i = 0; i < 500 && !pc.c->ended(); ++i) pc.c->poll(20);
    EXPECT_TRUE(pc.c->ended());
  }
  const Exposition read = scrape_until(metrics, "tarnhost_conversations_total{outcome=\"timed_out\"}", 1);
  const std::pair<std::string, double> expected[] = {
      {"tarnhost_limits_total{limit=\"upload_bytes\"}", 1},
      {"tarnhost_limits_total{limit=\"conversations\"}", 1},
      {"tarnhost_limits_total{limit=\"idle_timeout\"}", 1},
      {"tarnhost_limits_total{limit=\"message_timeout\"}", 0},
      {"tarnhost_refusals_total{reason=\"upload_data\"}", 1},
      {"tarnhost_refusals_total{reason=\"too_many_conversations\"}", 1},
      {"tarnhost_refusal_messages_total{message=\"IWS9828\"}", 1},
      {"tarnhost_conversations_total{outcome=\"timed_out\"}", 1},
      {"tarnhost_conversations_total{outcome=\"refused\"}", 1},
      {"tarnhost_records_total{direction=\"from_pc\"}", 0},
      {"tarnhost_upload_staging_bytes", 0},
      {"tarnhost_conversations_open", 0},
  };
  for (const auto &[series, value] : expected) EXPECT_EQ(read.value(series), value) << series;
}

TEST_F(Tarnhost, HealthAnswersWhileTheDatabaseDoes) {
  ASSERT_NE(start({"--metrics", "0"}), 0);
  const uint16_t metrics = metrics_port();
  ASSERT_NE(metrics, 0) << read_file(dir + "/log");
  auto status_line = [&](const std::string &answer) { return answer.substr(0, answer.find("\r\n")); };
  EXPECT_EQ(status_line(http_get(metrics, "/health")), "HTTP/1.1 200 OK");
  // The database file gone: the health check and the gauge say so.
  ASSERT_EQ(std::rename((dir + "/host.db").c_str(), (dir + "/away.db").c_str()), 0);
  EXPECT_EQ(status_line(http_get(metrics, "/health")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(scrape(metrics).value("tarnhost_database_up"), 0);
  ASSERT_EQ(std::rename((dir + "/away.db").c_str(), (dir + "/host.db").c_str()), 0);
  EXPECT_EQ(status_line(http_get(metrics, "/health")), "HTTP/1.1 200 OK");
  EXPECT_EQ(scrape(metrics).value("tarnhost_database_up"), 1);
  // Anything else is no page of the endpoint.
  EXPECT_EQ(status_line(http_get(metrics, "/")), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(status_line(http_fetch(metrics, "POST /metrics HTTP/1.1\r\n\r\n")), "HTTP/1.1 405 Method Not Allowed");
  EXPECT_EQ(stop(), 0);
}

TEST_F(Tarnhost, AMetricsPortInUseServesNothing) {
  router::net::Listener taken;
  std::string error;
  ASSERT_TRUE(taken.open("127.0.0.1", 0, &error)) << error;
  const std::vector<std::string> args = {"serve",
                                         "--db",
                                         dir + "/host.db",
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--port-file",
                                         dir + "/port",
                                         "--log",
                                         dir + "/log",
                                         "--metrics",
                                         "127.0.0.1:" + std::to_string(taken.port())};
  EXPECT_EQ(wait_exit(spawn(args, dir + "/stderr")), 1);
  const std::string log = read_file(dir + "/log");
  EXPECT_NE(log.find("cannot serve metrics: cannot listen on 127.0.0.1:" + std::to_string(taken.port()) +
                     ": Address already in use"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("listening on"), std::string::npos) << log;
  EXPECT_FALSE(std::ifstream(dir + "/port").good());
}

// A PostgreSQL database that cannot be reached: the reason, exit status 1,
// nothing listening, and the password nowhere in what the server wrote.
TEST_F(Tarnhost, APostgresDatabaseThatCannotBeReachedStopsTheStart) {
  const std::string unreachable = "host=" + dir + " port=1 user=someone password=s3cr3t-word";
  struct Case {
    std::vector<std::string> args;
    const char *environment;  // TARNHOST_PG, or nullptr
  };
  const Case cases[] = {
      {{"--pg", unreachable}, nullptr},
      {{}, "postgresql://someone:s3cr3t-word@127.0.0.1:1/db"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"serve", "--listen", "127.0.0.1:0", "--port-file", dir + "/port"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.environment) setenv("TARNHOST_PG", c.environment, 1);
    const int code = wait_exit(spawn(args, dir + "/stderr"));
    unsetenv("TARNHOST_PG");
    EXPECT_EQ(code, 1);
    const std::string said = read_file(dir + "/stderr");
    EXPECT_NE(said.find("cannot connect to the PostgreSQL database: connection to server"), std::string::npos) << said;
    EXPECT_EQ(said.find("s3cr3t"), std::string::npos) << said;
    EXPECT_TRUE(read_file(dir + "/port").empty());
  }
}

}  // namespace
}  // namespace tarn::host
