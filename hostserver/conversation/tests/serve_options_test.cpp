// The options of "tarnhost serve" from the command line and from a
// configuration file: the same table, the same checks, the command line over
// the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "serve_options.h"
#include "temp_folder.h"

namespace tarn::host {
namespace {

// Each test works in a temporary folder of its own, and its arguments reach the parser as an argc
// and argv pair, the form in which a program's main gets them.
class ServeOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_folder("serve-options-test");
    // A fatal failure in SetUp keeps the test body from running, so no test writes its files under
    // an empty path.
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { remove_folder(dir); }

  // Writes the configuration file; its path.
  std::string config(const std::string &text) {
    // The name is the same at each call, so a second call in one test replaces the first file.
    // Parse the first one before writing the next.
    const std::string path = dir + "/tarnhost.conf";
    // The unnamed stream is closed at the end of this statement, so the text is written out before
    // the caller gets the path.
    std::ofstream(path) << text;
    return path;
  }
  // The arguments are taken by value because the parser gets writable pointers into them. "serve"
  // goes in front as argv[0], the place of the command's name, so the options start at argv[1].
  ServeParse parse(std::vector<std::string> args, ServeSettings *settings, std::string *error) {
    args.insert(args.begin(), "serve");
    std::vector<char *> argv;
    // The pointers are taken only after the insert above, which moves the strings. They stay good
    // until parse returns, as args lives that long.
    for (std::string &a : args) argv.push_back(a.data());
    return parse_serve_settings(static_cast<int>(argv.size()), argv.data(), settings, error);
  }
  std::string dir;
};

// One value of each option and what it sets.
struct OptionCase {
  const char *name;
  const char *value;  // in the file; a switch takes "yes" there and stands alone on the command line
  // True when the settings hold exactly the value of this case. Use values that differ from the
  // default (port 6000 where the default is 5150), or an option that was ignored would still pass.
  std::function<bool(const ServeSettings &)> took;
};

const std::vector<OptionCase> &option_cases() {
  // Values are written as a user gives them and checked as the server keeps them. Timeouts go in
  // as seconds and come out as milliseconds, so "120" for idle-timeout must give 120000, and the
  // level is read as hexadecimal without a prefix.
  static const std::vector<OptionCase> cases = {
      {"db", "/srv/host.db", [](const ServeSettings &s) { return s.db == "/srv/host.db"; }},
      {"pg", "host=/run/pg dbname=lib", [](const ServeSettings &s) { return s.pg == "host=/run/pg dbname=lib"; }},
      {"create-db", "yes", [](const ServeSettings &s) { return s.create_db; }},
      {"listen", "0.0.0.0:6000",
       [](const ServeSettings &s) { return s.server.host == "0.0.0.0" && s.server.port == 6000; }},
      {"level", "0A12", [](const ServeSettings &s) { return s.server.level == 0x0A12; }},
      {"users", "/etc/users", [](const ServeSettings &s) { return s.users_path == "/etc/users"; }},
      {"tls-cert", "/etc/cert.pem", [](const ServeSettings &s) { return s.tls_cert == "/etc/cert.pem"; }},
      {"tls-key", "/etc/key.pem", [](const ServeSettings &s) { return s.tls_key == "/etc/key.pem"; }},
      {"systems", "east,West2",
       [](const ServeSettings &s) {
         // The list is split at the comma and each name put in upper case, so "east,West2" becomes
         // EAST and WEST2.
         return s.server.systems == std::set<std::string>{"EAST", "WEST2"};
       }},
      {"max-conversations", "40", [](const ServeSettings &s) { return s.server.max_conversations == 40; }},
      {"idle-timeout", "120", [](const ServeSettings &s) { return s.server.idle_timeout_ms == 120000; }},
      {"message-timeout", "7", [](const ServeSettings &s) { return s.server.message_timeout_ms == 7000; }},
      {"max-logins", "9", [](const ServeSettings &s) { return s.server.max_logins == 9; }},
      {"login-timeout", "4", [](const ServeSettings &s) { return s.server.login_timeout_ms == 4000; }},
      {"max-per-address", "3", [](const ServeSettings &s) { return s.server.max_per_address == 3; }},
      {"min-reply-rate", "512", [](const ServeSettings &s) { return s.server.min_reply_rate == 512; }},
      {"reply-rate-window", "30", [](const ServeSettings &s) { return s.server.reply_rate_window_ms == 30000; }},
      {"max-upload-bytes", "1000", [](const ServeSettings &s) { return s.database.max_upload_bytes == 1000; }},
      {"no-options", "yes", [](const ServeSettings &s) { return !s.database.options_supported; }},
      {"log", "/var/log/tarnhost.log", [](const ServeSettings &s) { return s.log_path == "/var/log/tarnhost.log"; }},
      {"port-file", "/run/port", [](const ServeSettings &s) { return s.port_file == "/run/port"; }},
      {"metrics", "9100",
       [](const ServeSettings &s) {
         // A port alone is enough: it turns metrics on and leaves their host at 127.0.0.1.
         return s.serve_metrics && s.metrics_host == "127.0.0.1" && s.metrics_port == 9100;
       }},
  };
  return cases;
}

TEST_F(ServeOptions, EveryOptionIsTakenFromTheFileAndFromTheCommandLine) {
  size_t count = 0;
  const ServeOption *table = serve_options(&count);
  // The names are compared as sets, so the test fails both for an option in the table that has no
  // case and for a case whose option has left the table.
  std::set<std::string> in_table, cased;
  for (size_t i = 0; i < count; ++i) in_table.insert(table[i].name);
  for (const OptionCase &c : option_cases()) cased.insert(c.name);
  EXPECT_EQ(in_table, cased) << "each option needs a case here";

  for (const OptionCase &c : option_cases()) {
    SCOPED_TRACE(c.name);
    // A database (db, or the pg case's own) and both TLS files are needed for
    // any settings to be whole.
    const std::string base =
        std::string(c.name == std::string("pg") ? "" : "db = /x.db\n") + "tls-cert = /c.pem\ntls-key = /k.pem\n";
    ServeSettings from_file;
    std::string error;
    // The odd spacing is part of the test: a comment, an empty line, leading and trailing blanks
    // and a tab before the equals sign must not reach the name or the value. For db and the TLS
    // files the base already has the key, so the later of two lines must win: /srv/host.db over
    // /x.db.
    ASSERT_EQ(parse({"--config", config("# a comment\n\n" + base + "  " + c.name + "\t=  " + c.value + "  \n")},
                    &from_file, &error),
              ServeParse::kOk)
        << error;
    EXPECT_TRUE(c.took(from_file));

    // Fresh settings, so that a value left from the file run cannot make this check pass.
    ServeSettings from_line;
    // Writing the base alone over the earlier file takes the option out of it, so the value can
    // now come from the command line only.
    std::vector<std::string> args = {"--config", config(base), std::string("--") + c.name};
    size_t option = 0;
    while (table[option].name != std::string(c.name)) ++option;
    // A switch must stand alone: a "yes" after it would be a bare word, which is refused as an
    // unknown argument.
    if (table[option].takes) args.push_back(c.value);
    ASSERT_EQ(parse(args, &from_line, &error), ServeParse::kOk) << error;
    EXPECT_TRUE(c.took(from_line));
  }
}

TEST_F(ServeOptions, WhatIsNotGivenKeepsItsDefault) {
  ServeSettings settings;
  std::string error;
  // A database is the one thing that has to be given. All else checked below is a default.
  ASSERT_EQ(parse({"--db", "/x.db"}, &settings, &error), ServeParse::kOk) << error;
  EXPECT_EQ(settings.server.host, "127.0.0.1");
  EXPECT_EQ(settings.server.port, 5150);
  EXPECT_FALSE(settings.create_db);
  EXPECT_TRUE(settings.database.options_supported);
  EXPECT_EQ(settings.server.level, 0x1414);
  EXPECT_EQ(settings.server.max_conversations, 512u);
  // Help is reported as a result of its own even when the other arguments would make a complete
  // command.
  EXPECT_EQ(parse({"--db", "/x.db", "--help"}, &settings, &error), ServeParse::kHelp);
}

TEST_F(ServeOptions, TheCommandLineOverridesTheFileWhereverConfigStands) {
  // Only max-logins is also given on the command line. The other three keys show that the rest of
  // the file still counts.
  const std::string path = config("db = /file.db\nmax-logins = 7\nlogin-timeout = 3\nno-options = yes\n");
  // With --config last, a parser that applied the file at the place where it stands would end with
  // 7 logins, not 9.
  for (const auto &args : std::vector<std::vector<std::string>>{{"--max-logins", "9", "--config", path},
                                                                {"--config", path, "--max-logins", "9"}}) {
    ServeSettings settings;
    std::string error;
    ASSERT_EQ(parse(args, &settings, &error), ServeParse::kOk) << error;
    EXPECT_EQ(settings.server.max_logins, 9u);
    EXPECT_EQ(settings.server.login_timeout_ms, 3000);
    EXPECT_EQ(settings.db, "/file.db");
    EXPECT_FALSE(settings.database.options_supported);
  }
}

TEST_F(ServeOptions, AWrongFileNamesTheFileTheLineAndTheKey) {
  struct Case {
    const char *text;
    const char *expected;  // after "FILE:"
  };
  const Case cases[] = {
      {"db = /x.db\n\nfrobnicate = 1\n", "3: unknown key \"frobnicate\""},
      {"# level\nlevel = 12345\n", "2: key \"level\" needs a hexadecimal level from 1 to 7FFF"},
      {"max-logins = 0\n", "1: key \"max-logins\" needs a number from 1 to 100000"},
      {"idle-timeout = 1 hour\n", "1: key \"idle-timeout\" needs seconds from 1 to 604800"},
      {"listen = nonsense\n", "1: key \"listen\" needs HOST:PORT"},
      {"no-options = maybe\n", "1: key \"no-options\" takes yes or no"},
      {"db =\n", "1: key \"db\" needs a file"},
      {"--db = /x.db\n", "1: unknown key \"--db\""},
      {"config = /other.conf\n", "1: unknown key \"config\""},
      {"db /x.db\n", "1: not a \"name = value\" line"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = config(c.text);
    ServeSettings settings;
    std::string error;
    // The database on the command line makes sure that the refusal comes from the line in the file
    // and not from a missing database, which most of these texts do not give.
    EXPECT_EQ(parse({"--config", path, "--db", "/y.db"}, &settings, &error), ServeParse::kBadConfig);
    EXPECT_EQ(error, path + ":" + c.expected);
  }
  ServeSettings settings;
  std::string error;
  // There is no line to name when the file cannot be opened, so only its path is looked for in the
  // message.
  EXPECT_EQ(parse({"--config", dir + "/missing.conf"}, &settings, &error), ServeParse::kBadConfig);
  EXPECT_NE(error.find(dir + "/missing.conf"), std::string::npos) << error;
}

TEST_F(ServeOptions, AWrongCommandLineIsRefused) {
  const std::string path = config("db = /x.db\n");
  // Most cases take their database from the file, which leaves the argument under test as the only
  // thing wrong. Neither database and both at once give the same message, as do a level without a
  // value and one that is not hexadecimal.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--config"}, "--config needs a file"},
      {{"--config", path, "--level"}, "--level needs a hexadecimal level from 1 to 7FFF"},
      {{"--config", path, "--level", "xyz"}, "--level needs a hexadecimal level from 1 to 7FFF"},
      {{"--config", path, "--frobnicate"}, "unknown argument --frobnicate"},
      {{"--config", path, "level"}, "unknown argument level"},
      {{"--listen", "127.0.0.1:5150"}, "one of --db and --pg (or TARNHOST_PG) is required"},
      {{"--db", "/x.db", "--pg", "dbname=x"}, "one of --db and --pg (or TARNHOST_PG) is required"},
      {{"--config", path, "--tls-cert", "/c.pem"}, "--tls-cert and --tls-key go together"},
  };
  for (const auto &[args, expected] : cases) {
    SCOPED_TRACE(expected);
    ServeSettings settings;
    std::string error;
    // A wrong argument has a result different from that of a wrong file, even where a good file
    // was read as well.
    EXPECT_EQ(parse(args, &settings, &error), ServeParse::kBadCommand);
    EXPECT_EQ(error, expected);
  }
}

TEST_F(ServeOptions, TheUsageListsEveryOption) {
  size_t count = 0;
  const ServeOption *table = serve_options(&count);
  const std::string usage = serve_usage();
  // The line break and two spaces find the option's own line, not a mention in another text. The
  // space after an option with a value keeps "--log" from being found in "--login-timeout".
  for (size_t i = 0; i < count; ++i)
    EXPECT_NE(usage.find(std::string("\n  --") + table[i].name + (table[i].takes ? " " : "")), std::string::npos)
        << table[i].name;
}

}  // namespace
}  // namespace tarn::host
