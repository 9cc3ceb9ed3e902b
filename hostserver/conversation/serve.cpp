// tarnhost serve: the host transfer server's command line.
#include "serve.h"

#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "database_engine.h"
#include "frame.h"
#include "pg_engine.h"
#include "hex_digits.h"
#include "host_server.h"
#include "sign_on.h"

namespace tarn::host {
namespace {

const char kUsage[] =
    "usage: tarnhost serve {--db FILE | --pg CONNINFO} [--listen HOST:PORT] [--level HEX] [--users FILE]\n"
    "                      [--tls-cert FILE --tls-key FILE]\n"
    "                      [--systems NAME,...] [--max-conversations N] [--idle-timeout SECONDS]\n"
    "                      [--message-timeout SECONDS] [--max-logins N] [--login-timeout SECONDS]\n"
    "                      [--max-per-address N] [--min-reply-rate BYTES] [--reply-rate-window SECONDS]\n"
    "                      [--max-upload-bytes BYTES] [--no-options] [--log FILE] [--port-file FILE]\n"
    "  --db          the host database: an SQLite file\n"
    "  --pg          or a PostgreSQL database: a libpq connection string or URI\n"
    "                (also TARNHOST_PG in the environment, which keeps a password\n"
    "                off the command line)\n"
    "  --listen      address to accept conversations on (default 127.0.0.1:5150; port 0: any)\n"
    "  --level       host level announced at start-up, hexadecimal 1 to 7FFF (default 1414)\n"
    "  --users       user ids allowed to allocate, one a line, each with an optional\n"
    "                password hash (tarnhost passwd); with it each object's authority\n"
    "                is checked (default: any user, no authority checked)\n"
    "  --tls-cert    the host's certificate (PEM, followed by its chain): serve TLS 1.2 and\n"
    "                later only\n"
    "  --tls-key     the certificate's private key (PEM)\n"
    "  --systems     system names served, comma-separated (default: any)\n"
    "  --max-conversations  conversations served at once (default 512)\n"
    "  --idle-timeout       seconds a PC may send nothing between statements (default 1800)\n"
    "  --message-timeout    seconds a PC may send nothing inside a message or before\n"
    "                       its start-up message (default 60)\n"
    "  --max-logins         connections awaiting ALLOCATE at once; one more closes\n"
    "                       the oldest of them (default 64)\n"
    "  --login-timeout      seconds a connection may take to ALLOCATE (default 10)\n"
    "  --max-per-address    connections from one address at once (default 128)\n"
    "  --min-reply-rate     bytes a second under which a PC taking a reply is cut\n"
    "  --reply-rate-window  seconds over which that rate is measured (defaults 1024, 60)\n"
    "  --max-upload-bytes   data bytes one upload may send (default 4294967296)\n"
    "  --no-options  play a host without transfer options\n"
    "  --log FILE    conversation log (default: standard error)\n"
    "  --port-file   write the port listened on into FILE once listening\n";

int usage(const char *problem) {
  if (problem) std::fprintf(stderr, "tarnhost serve: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool parse_level(const std::string &text, uint16_t *level) {
  std::string digits = text;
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
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtol(text.c_str(), nullptr, 10);
  return *out >= 1 && *out <= max;
}

// NAME,NAME,... into upper-case system names of at most 8 characters.
bool parse_systems(const std::string &text, std::set<std::string> *systems) {
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (name.empty() || name.size() > router::kAllocateSystemSize) return false;
    for (char &c : name) {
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
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtoull(text.c_str(), nullptr, 10);
  return *out >= 1 && *out <= (uint64_t{1} << 50);
}

bool is_loopback(const std::string &host) { return host.rfind("127.", 0) == 0; }

bool write_port_file(const std::string &path, uint16_t port) {
  const std::string temporary = path + ".tmp";
  std::FILE *f = std::fopen(temporary.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%u\n", port);
  const bool ok = std::fclose(f) == 0;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int serve_command(int argc, char **argv) {
  std::string db, pg, listen = "127.0.0.1:5150", users_path, log_path, port_file, tls_cert, tls_key;
  ServerOptions options;
  DatabaseOptions db_options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string *out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--db") {
      if (!value(&db)) return usage("--db needs a file");
    } else if (arg == "--pg") {
      if (!value(&pg) || pg.empty()) return usage("--pg needs a connection string");
    } else if (arg == "--listen") {
      if (!value(&listen)) return usage("--listen needs HOST:PORT");
    } else if (arg == "--level") {
      if (!value(&text) || !parse_level(text, &options.level))
        return usage("--level needs a hexadecimal level from 1 to 7FFF");
    } else if (arg == "--users") {
      if (!value(&users_path)) return usage("--users needs a file");
    } else if (arg == "--tls-cert") {
      if (!value(&tls_cert)) return usage("--tls-cert needs a file");
    } else if (arg == "--tls-key") {
      if (!value(&tls_key)) return usage("--tls-key needs a file");
    } else if (arg == "--log") {
      if (!value(&log_path)) return usage("--log needs a file");
    } else if (arg == "--port-file") {
      if (!value(&port_file)) return usage("--port-file needs a file");
    } else if (arg == "--systems") {
      if (!value(&text) || !parse_systems(text, &options.systems))
        return usage("--systems needs NAME,... (up to 8 characters each)");
    } else if (arg == "--max-conversations") {
      long n = 0;
      if (!value(&text) || !parse_count(text, 100000, &n))
        return usage("--max-conversations needs a number from 1 to 100000");
      options.max_conversations = static_cast<size_t>(n);
    } else if (arg == "--idle-timeout" || arg == "--message-timeout" || arg == "--login-timeout" ||
               arg == "--reply-rate-window") {
      long seconds = 0;
      if (!value(&text) || !parse_count(text, 7 * 24 * 3600, &seconds))
        return usage((arg + " needs seconds from 1 to 604800").c_str());
      int &limit = arg == "--idle-timeout"      ? options.idle_timeout_ms
                   : arg == "--message-timeout" ? options.message_timeout_ms
                   : arg == "--login-timeout"   ? options.login_timeout_ms
                                                : options.reply_rate_window_ms;
      limit = static_cast<int>(seconds * 1000);
    } else if (arg == "--max-logins" || arg == "--max-per-address") {
      long n = 0;
      if (!value(&text) || !parse_count(text, 100000, &n))
        return usage((arg + " needs a number from 1 to 100000").c_str());
      (arg == "--max-logins" ? options.max_logins : options.max_per_address) = static_cast<size_t>(n);
    } else if (arg == "--min-reply-rate") {
      if (!value(&text) || !parse_bytes(text, &options.min_reply_rate))
        return usage("--min-reply-rate needs bytes a second from 1 to 2^50");
    } else if (arg == "--max-upload-bytes") {
      if (!value(&text) || !parse_bytes(text, &db_options.max_upload_bytes))
        return usage("--max-upload-bytes needs a number of bytes from 1 to 2^50");
    } else if (arg == "--no-options") {
      db_options.options_supported = false;
    } else {
      return usage(("unknown argument " + arg).c_str());
    }
  }
  if (pg.empty() && db.empty() && std::getenv("TARNHOST_PG")) pg = std::getenv("TARNHOST_PG");
  if (db.empty() == pg.empty()) return usage("one of --db and --pg (or TARNHOST_PG) is required");
  if (!router::net::split_address(listen, &options.host, &options.port)) return usage("--listen needs HOST:PORT");
  std::string error;
  if (!users_path.empty()) {
    if (!load_users(users_path, &options.users, &options.passwords, &error)) return usage(error.c_str());
    options.check_users = true;
  }
  if (tls_cert.empty() != tls_key.empty()) return usage("--tls-cert and --tls-key go together");
  if (!tls_cert.empty()) {
    auto context = std::make_shared<router::tls::ServerContext>();
    if (!context->load(tls_cert, tls_key, &error)) return usage(error.c_str());
    options.tls = context;
  }

  std::FILE *log_file = stderr;
  if (!log_path.empty()) {
    log_file = std::fopen(log_path.c_str(), "a");
    if (!log_file) {
      std::fprintf(stderr, "tarnhost serve: cannot open %s: %s\n", log_path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  ConversationLog log(log_file);

  // Every thread (the engine's too, if it makes any) leaves SIGTERM and SIGINT to the sigwait below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<StatementEngine> engine =
      pg.empty() ? open_database_engine(db, db_options, &error) : open_pg_engine(pg, db_options, &error);
  if (!engine) {
    log.write(0, pg.empty() ? "cannot open the database " + db + ": " + error
                            : "cannot connect to the PostgreSQL database: " + error);
    return 1;
  }

  HostServer server(*engine, options, log);
  if (!server.start(&error)) {
    log.write(0, error);
    return 1;
  }
  if (!is_loopback(options.host))
    log.write(0, "warning: listening on " + options.host + ", reachable from other machines");
  char level[8];
  std::snprintf(level, sizeof level, "%04X", options.level);
  std::string systems;
  for (const std::string &name : options.systems) systems += (systems.empty() ? "" : ",") + name;
  log.write(0, "listening on " + options.host + ":" + std::to_string(server.port()) + ", host level " + level +
                   (options.tls ? ", TLS" : ", no TLS") +
                   (options.check_users
                        ? ", " + std::to_string(options.users.size()) + " users (" +
                              std::to_string(options.passwords.size()) + " with a password), authority checked"
                        : ", any user id, checks no authority") +
                   ", systems " + (systems.empty() ? "any" : systems) + ", at most " +
                   std::to_string(options.max_conversations) + " conversations, idle limits " +
                   std::to_string(options.idle_timeout_ms / 1000) + " s between statements and " +
                   std::to_string(options.message_timeout_ms / 1000) + " s inside a message, at most " +
                   std::to_string(options.max_logins) + " connections awaiting ALLOCATE for " +
                   std::to_string(options.login_timeout_ms / 1000) + " s each, at most " +
                   std::to_string(options.max_per_address) + " connections from one address, replies taken at " +
                   std::to_string(options.min_reply_rate) + " bytes/s or more over " +
                   std::to_string(options.reply_rate_window_ms / 1000) + " s, uploads of at most " +
                   std::to_string(db_options.max_upload_bytes) + " bytes");
  if (!port_file.empty() && !write_port_file(port_file, server.port())) {
    log.write(0, "cannot write " + port_file);
    server.stop();
    return 1;
  }

  int received = 0;
  sigwait(&stop_signals, &received);
  log.write(0, std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
  server.stop();
  log.write(0, "stopped");
  engine.reset();
  if (log_file != stderr) std::fclose(log_file);
  return 0;
}

}  // namespace tarn::host
