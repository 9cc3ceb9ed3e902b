/*
 * Turns the command line, an optional configuration file and one environment variable into a
 * ServeSettings. A single table, kOptions, drives everything: each row carries an option's name,
 * its help, the complaint for a bad value and a function that checks the value and stores it. The
 * command line is first collected without being applied, then the file's lines are applied, then
 * the collected options, so the later source wins. The environment and the rules that span several
 * options come last, when the values are final. The usage text is built from the same table.
 */
#include "serve_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "frame.h"
#include "hex_digits.h"
#include "net.h"

namespace tarn::host {
namespace {

// The upper bounds are repeated as text in kSeconds, kCount and the two usage strings for bytes
// further down, so a changed bound needs its message changed too.
const long kMaxCount = 100000;
// A week, 604800 seconds. In milliseconds that is 604,800,000, which still fits a 32-bit int;
// set_seconds relies on this.
const long kMaxSeconds = 7 * 24 * 3600;

// Reads one to four hexadecimal digits with an optional 0x prefix, then leaves the range to
// valid_host_level. "0x1414" and "1414" both give 5140. Four digits at most keep the value within
// uint16_t, so the cast loses nothing.
bool parse_level(const std::string &text, uint16_t *level) {
  std::string digits = text;
  // The prefix is removed only when something follows it. A bare "0x" keeps its x, which is no
  // hexadecimal digit, and is refused in the loop.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 4) return false;
  unsigned value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c, HexLetters::AnyCase);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  *level = static_cast<uint16_t>(value);
  return valid_host_level(*level);
}

// A whole number from 1 to max.
bool parse_count(const std::string &text, long max, long *out) {
  // Nine digits at most keep strtol from overflowing even where long has 32 bits. Allowing digits
  // only also shuts out signs, blanks and trailing text, which strtol would accept.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtol(text.c_str(), nullptr, 10);
  return *out >= 1 && *out <= max;
}

// NAME,NAME,... into upper-case system names of at most 8 characters.
bool parse_systems(const std::string &text, std::set<std::string> *systems) {
  // The list replaces an earlier one and is not added to it: systems given on the command line
  // push out all those from the file.
  systems->clear();
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // An empty name is an error, so "A,,B" and "A," both fail. After a final comma, from equals
    // the text's length, where substr still returns an empty string.
    if (name.empty() || name.size() > router::kAllocateSystemSize) return false;
    for (char &c : name) {
      // The casts to unsigned char are needed because isalnum and toupper are undefined for
      // negative values, which a plain char can hold. Blanks are refused too, so "A, B" fails.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '$' && c != '#' && c != '@' && c != '_') return false;
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    systems->insert(name);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

// A whole number of bytes from 1 to 2^50.
bool parse_bytes(const std::string &text, uint64_t *out) {
  // 2^50 is 1125899906842624, which has 16 digits. The largest 16-digit number is far below 2^64,
  // so strtoull can't overflow before the range is checked.
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtoull(text.c_str(), nullptr, 10);
  return *out >= 1 && *out <= (uint64_t{1} << 50);
}

// Only the exact lower-case words are accepted. On failure out keeps its value.
bool parse_switch(const std::string &text, bool *out) {
  if (text != "yes" && text != "no") return false;
  *out = text == "yes";
  return true;
}

// Checks only that the text isn't empty; whether the file exists or the connection works shows
// when it is opened.
bool set_path(const std::string &text, std::string *out) {
  *out = text;
  return !text.empty();
}

// Options are given in seconds and kept in milliseconds: "60" is stored as 60000. Zero is refused,
// so no time limit can be switched off this way.
bool set_seconds(const std::string &text, int *out_ms) {
  long seconds = 0;
  if (!parse_count(text, kMaxSeconds, &seconds)) return false;
  *out_ms = static_cast<int>(seconds * 1000);
  return true;
}

bool set_count(const std::string &text, size_t *out) {
  long n = 0;
  if (!parse_count(text, kMaxCount, &n)) return false;
  *out = static_cast<size_t>(n);
  return true;
}

// These complaints are worded to follow a name, as in "--db needs a file" on the command line or
// "key "db" needs a file" for the configuration file.
const char kFile[] = "needs a file";
const char kSeconds[] = "needs seconds from 1 to 604800";
const char kCount[] = "needs a number from 1 to 100000";

// Every option of "tarnhost serve": a new option is one more row here (and
// one more case in tests/serve_options_test.cpp, which holds them all).
const ServeOption kOptions[] = {
    {"db", "FILE", "the host database: an SQLite file", kFile,
     [](const std::string &v, ServeSettings *s) { return set_path(v, &s->db); }},
    {"pg", "CONNINFO",
     "or a PostgreSQL database: a libpq connection string or URI\n"
     "(also TARNHOST_PG in the environment, which keeps a password\n"
     "off the command line)",
     "needs a connection string", [](const std::string &v, ServeSettings *s) { return set_path(v, &s->pg); }},
    {"create-db", nullptr, "create an empty database when FILE does not exist", "takes yes or no",
     [](const std::string &v, ServeSettings *s) { return parse_switch(v, &s->create_db); }},
    {"listen", "HOST:PORT", "address to accept conversations on (default 127.0.0.1:5150; port 0: any)",
     "needs HOST:PORT",
     [](const std::string &v, ServeSettings *s) {
       return router::net::split_address(v, &s->server.host, &s->server.port);
     }},
    {"level", "HEX", "host level announced at start-up, hexadecimal 1 to 7FFF (default 1414)",
     "needs a hexadecimal level from 1 to 7FFF",
     [](const std::string &v, ServeSettings *s) { return parse_level(v, &s->server.level); }},
    {"users", "FILE",
     "user ids allowed to allocate, one a line, each with an optional\n"
     "password hash (tarnhost passwd); with it each object's authority\n"
     "is checked (default: any user, no authority checked)",
     kFile, [](const std::string &v, ServeSettings *s) { return set_path(v, &s->users_path); }},
    {"tls-cert", "FILE",
     "the host's certificate (PEM, followed by its chain): serve TLS 1.2\n"
     "and later only",
     kFile, [](const std::string &v, ServeSettings *s) { return set_path(v, &s->tls_cert); }},
    {"tls-key", "FILE", "the certificate's private key (PEM)", kFile,
     [](const std::string &v, ServeSettings *s) { return set_path(v, &s->tls_key); }},
    {"systems", "NAME,...", "system names served, comma-separated (default: any)",
     "needs NAME,... (up to 8 characters each)",
     [](const std::string &v, ServeSettings *s) { return parse_systems(v, &s->server.systems); }},
    {"max-conversations", "N", "conversations served at once (default 512)", kCount,
     [](const std::string &v, ServeSettings *s) { return set_count(v, &s->server.max_conversations); }},
    {"idle-timeout", "SECONDS", "seconds a PC may send nothing between statements (default 1800)", kSeconds,
     [](const std::string &v, ServeSettings *s) { return set_seconds(v, &s->server.idle_timeout_ms); }},
    {"message-timeout", "SECONDS",
     "seconds a PC may send nothing inside a message or before\n"
     "its start-up message (default 60)",
     kSeconds, [](const std::string &v, ServeSettings *s) { return set_seconds(v, &s->server.message_timeout_ms); }},
    {"max-logins", "N",
     "connections awaiting ALLOCATE at once; one more closes\n"
     "the oldest of them (default 64)",
     kCount, [](const std::string &v, ServeSettings *s) { return set_count(v, &s->server.max_logins); }},
    {"login-timeout", "SECONDS", "seconds a connection may take to ALLOCATE (default 10)", kSeconds,
     [](const std::string &v, ServeSettings *s) { return set_seconds(v, &s->server.login_timeout_ms); }},
    {"max-per-address", "N", "connections from one address at once (default 128)", kCount,
     [](const std::string &v, ServeSettings *s) { return set_count(v, &s->server.max_per_address); }},
    {"min-reply-rate", "BYTES", "bytes a second under which a PC taking a reply is cut (default 1024)",
     "needs bytes a second from 1 to 2^50",
     [](const std::string &v, ServeSettings *s) { return parse_bytes(v, &s->server.min_reply_rate); }},
    {"reply-rate-window", "SECONDS", "seconds over which that rate is measured (default 60)", kSeconds,
     [](const std::string &v, ServeSettings *s) { return set_seconds(v, &s->server.reply_rate_window_ms); }},
    {"max-upload-bytes", "BYTES", "data bytes one upload may send (default 4294967296)",
     "needs a number of bytes from 1 to 2^50",
     [](const std::string &v, ServeSettings *s) { return parse_bytes(v, &s->database.max_upload_bytes); }},
    {"no-options", nullptr, "play a host without transfer options", "takes yes or no",
     [](const std::string &v, ServeSettings *s) {
       // The option is worded negatively and the setting positively, so the value is turned round:
       // "yes" stores options_supported = false. In a file "no" sets it back to true.
       bool no_options = false;
       if (!parse_switch(v, &no_options)) return false;
       s->database.options_supported = !no_options;
       return true;
     }},
    {"log", "FILE", "conversation log (default: standard error)", kFile,
     [](const std::string &v, ServeSettings *s) { return set_path(v, &s->log_path); }},
    {"port-file", "FILE", "write the port listened on into FILE once listening", kFile,
     [](const std::string &v, ServeSettings *s) { return set_path(v, &s->port_file); }},
    {"metrics", "[HOST:]PORT",
     "answer GET /metrics (Prometheus text) and GET /health over HTTP on\n"
     "HOST:PORT; PORT alone listens on 127.0.0.1 only, another address\n"
     "only when given",
     "needs [HOST:]PORT",
     [](const std::string &v, ServeSettings *s) {
       const std::string at = v.find(':') == std::string::npos ? "127.0.0.1:" + v : v;
       s->serve_metrics = router::net::split_address(at, &s->metrics_host, &s->metrics_port);
       return s->serve_metrics;
     }},
};

// The name comes without its dashes. The pointer refers to the static table and stays valid, which
// lets parse_serve_settings hold on to it. "config" and "help" are not in the table, so a
// configuration file can't use them as keys.
const ServeOption *find_option(const std::string &name) {
  for (const ServeOption &o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// The carriage return is among the blanks removed, so files with CRLF line ends read the same as
// others.
std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Applies the "name = value" lines of the file; the first wrong line stops it.
bool read_config(const std::string &path, ServeSettings *settings, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the configuration file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  // Lines are numbered from 1, with blank lines and comments counted, so that the number in a
  // message matches an editor's.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::string text = trimmed(line);
    // A # starts a comment only as the first character after the blanks. Later in a line it
    // belongs to the value.
    if (text.empty() || text[0] == '#') continue;
    // Only the first equals sign divides the line, so a value may contain more of them: "pg =
    // host=db dbname=x" gives the key pg and the value "host=db dbname=x".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
      *error = where + "not a \"name = value\" line";
      return false;
    }
    const std::string name = trimmed(text.substr(0, equals));
    const ServeOption *option = find_option(name);
    if (!option) {
      *error = where + "unknown key \"" + name + "\"";
      return false;
    }
    // Settings from earlier lines stay applied when a line fails, so after an error the caller
    // must not use the settings.
    if (!option->set(trimmed(text.substr(equals + 1)), settings)) {
      *error = where + "key \"" + name + "\" " + option->problem;
      return false;
    }
  }
  // getline ends the loop both at the end of the file and on a read error; bad tells them apart,
  // so that a file read only in part isn't taken as complete.
  if (in.bad()) {
    *error = "cannot read the configuration file " + path;
    return false;
  }
  return true;
}

}  // namespace

const ServeOption *serve_options(size_t *count) {
  *count = sizeof kOptions / sizeof kOptions[0];
  return kOptions;
}

std::string serve_usage() {
  std::string text =
      "usage: tarnhost serve --db FILE [--config FILE] [OPTION...]\n"
      "  --config FILE            read the options from FILE, \"name = value\" a line (names\n"
      "                           without the dashes, switches \"yes\" or \"no\", # comments);\n"
      "                           the command line's options override it\n"
      "  --help                   this text\n";
  // The column where help texts start. The fixed lines above are aligned to it by hand.
  const size_t column = 27;
  for (const ServeOption &o : kOptions) {
    std::string left = std::string("  --") + o.name + (o.takes ? std::string(" ") + o.takes : "");
    // A left part that doesn't fit moves the help to the next line. "  --db FILE" has 11
    // characters and gets 16 spaces, while "  --message-timeout SECONDS" has exactly 27 and is
    // followed by a line break.
    left += left.size() < column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
    text += left;
    // Line breaks inside a help text are indented to the same column, so the table's texts need no
    // padding of their own.
    for (const char *c = o.help; *c; ++c) text += *c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *c);
    text += '\n';
  }
  return text;
}

ServeParse parse_serve_settings(int argc, char **argv, ServeSettings *settings, std::string *error) {
  // The options of the command line are applied after the file, so that they override it.
  std::string config;
  std::vector<std::pair<const ServeOption *, std::string>> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help ends parsing at once, before the configuration file is read, but an unknown argument
    // ahead of it is reported first.
    if (arg == "--help") return ServeParse::kHelp;
    if (arg == "--config") {
      if (i + 1 >= argc || !*argv[i + 1]) {
        *error = "--config needs a file";
        return ServeParse::kBadCommand;
      }
      // When --config is repeated, the last file is the only one read.
      config = argv[++i];
      continue;
    }
    const ServeOption *option = arg.rfind("--", 0) == 0 ? find_option(arg.substr(2)) : nullptr;
    if (!option) {
      *error = "unknown argument " + arg;
      return ServeParse::kBadCommand;
    }
    // Only a missing value is caught here. Whether a value is acceptable is decided when it is
    // applied, so a faulty configuration file is reported before a bad value on the command line.
    if (option->takes && i + 1 >= argc) {
      *error = arg + " " + option->problem;
      return ServeParse::kBadCommand;
    }
    // The next argument is taken as the value whatever it looks like, even with leading dashes. A
    // switch takes none and counts as "yes"; only the configuration file can say "no".
    given.emplace_back(option, option->takes ? argv[++i] : "yes");
  }
  if (!config.empty() && !read_config(config, settings, error)) return ServeParse::kBadConfig;
  // Applied in the order given, so the last use of a repeated option wins.
  for (const auto &[option, value] : given) {
    if (!option->set(value, settings)) {
      *error = std::string("--") + option->name + " " + option->problem;
      return ServeParse::kBadCommand;
    }
  }
  const char *pg_from_environment = std::getenv("TARNHOST_PG");
  // The variable counts only when neither the file nor the command line names a database, so it
  // can't clash with an explicit --db.
  if (settings->db.empty() && settings->pg.empty() && pg_from_environment) settings->pg = pg_from_environment;
  // Equal means both empty or both set, and either is an error. A file that sets db therefore
  // can't be combined with --pg on the command line: overriding works for the same option, not
  // between the two.
  if (settings->db.empty() == settings->pg.empty()) {
    *error = "one of --db and --pg (or TARNHOST_PG) is required";
    return ServeParse::kBadCommand;
  }
  // The same comparison refuses one without the other but allows neither, which means serving
  // without TLS. Coming after both sources, it lets the file name the certificate and the command
  // line the key.
  if (settings->tls_cert.empty() != settings->tls_key.empty()) {
    *error = "--tls-cert and --tls-key go together";
    return ServeParse::kBadCommand;
  }
  return ServeParse::kOk;
}

}  // namespace tarn::host
