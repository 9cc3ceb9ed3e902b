// tarnhost serve: the host transfer server's command line.
#include "serve.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "database_engine.h"
#include "host_server.h"
#include "metrics_endpoint.h"
#include "pg_engine.h"
#include "serve_options.h"
#include "sign_on.h"

namespace tarn::host {
namespace {

// For a wrong command line: the text goes to standard error with exit code 2, while --help prints
// the same text to standard output and returns 0.
int usage(const char *problem) {
  if (problem) std::fprintf(stderr, "tarnhost serve: %s\n", problem);
  std::fputs(serve_usage().c_str(), stderr);
  return 2;
}

bool is_loopback(const std::string &host) { return host.rfind("127.", 0) == 0; }

// The port is written to a temporary file beside the target and then renamed over it, so a process
// polling for path finds either no new file or a complete line, never a half-written one. The
// result of fclose counts because buffered output may reach the disk only then.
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
  ServeSettings settings;
  std::string error;
  switch (parse_serve_settings(argc, argv, &settings, &error)) {
    case ServeParse::kOk:
      break;
    case ServeParse::kHelp:
      std::fputs(serve_usage().c_str(), stdout);
      return 0;
    case ServeParse::kBadCommand:
      return usage(error.c_str());
    case ServeParse::kBadConfig:
      // The message already names the file and, for a wrong line, its number, so the long usage
      // text is left out here.
      std::fprintf(stderr, "tarnhost serve: %s\n", error.c_str());
      return 2;
  }
  const std::string &db = settings.db, &users_path = settings.users_path, &log_path = settings.log_path,
                    &port_file = settings.port_file, &tls_cert = settings.tls_cert, &tls_key = settings.tls_key;
  ServerOptions &options = settings.server;
  const DatabaseOptions &db_options = settings.database;
  // Naming a users file is what turns checking on. Without one, check_users stays false and any
  // user id may allocate.
  if (!users_path.empty()) {
    if (!load_users(users_path, &options.users, &options.passwords, &error)) return usage(error.c_str());
    options.check_users = true;
  }
  // Testing the certificate alone is enough, because parse_serve_settings refuses a certificate
  // without a key and a key without a certificate.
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
  // New threads inherit this mask, so it must be set before the engine, the metrics endpoint and
  // the server are started. A signal that arrives during start-up stays pending, and sigwait picks
  // it up afterwards.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the peer has closed then fails with EPIPE in that one thread instead
  // of ending the whole process.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<StatementEngine> engine;
  // Creation is tried only when the file doesn't exist, so an existing database is left to
  // open_database_engine. With PostgreSQL db is empty and the switch has no effect.
  if (settings.create_db && !db.empty() && access(db.c_str(), F_OK) != 0 && !prepare_database(db, true, &error)) {
    log.write(0, "cannot create the database " + db + ": " + error);
    return 1;
  }
  const std::string &pg = settings.pg;
  // Exactly one of db and pg is non-empty after parsing, so testing pg settles the choice.
  engine = pg.empty() ? open_database_engine(db, db_options, &error) : open_pg_engine(pg, db_options, &error);
  if (!engine) {
    // The connection string is left out of this message because it can hold a password.
    log.write(0, pg.empty() ? "cannot open the database " + db + ": " + error
                            : "cannot connect to the PostgreSQL database: " + error);
    return 1;
  }

  // Before the conversations: a metrics port that cannot be had serves nothing.
  metrics::MetricsEndpoint endpoint(metrics::endpoint_pages(*engine));
  if (settings.serve_metrics) {
    const std::string &metrics_host = settings.metrics_host;
    if (!endpoint.start(metrics_host, settings.metrics_port, &error)) {
      log.write(0, "cannot serve metrics: " + error);
      return 1;
    }
    log.write(0, "metrics on " + metrics_host + ":" + std::to_string(endpoint.port()) +
                     (is_loopback(metrics_host) ? "" : ", reachable from other machines"));
  }
  // The server keeps references to the engine and the log, so both have to outlive it. Declaring
  // it after them also makes the early returns below destroy it first.
  HostServer server(*engine, options, log);
  if (!server.start(&error)) {
    log.write(0, error);
    return 1;
  }
  if (!is_loopback(options.host))
    log.write(0, "warning: listening on " + options.host + ", reachable from other machines");
  char level[8];
  // Four digits hold any uint16_t, so the buffer has room to spare; level 5140 is printed as 1414.
  std::snprintf(level, sizeof level, "%04X", options.level);
  std::string systems;
  for (const std::string &name : options.systems) systems += (systems.empty() ? "" : ",") + name;
  // The port comes from the server and not from the options, where 0 asks for any free port.
  // Dividing by 1000 loses nothing, as the options set these limits in whole seconds.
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
  // Written only after start has succeeded, so a reader of the file learns the real port and can
  // connect at once. Failing to write it ends the command, since whoever waits for the file would
  // wait in vain.
  if (!port_file.empty() && !write_port_file(port_file, server.port())) {
    log.write(0, "cannot write " + port_file);
    server.stop();
    return 1;
  }

  int received = 0;
  // The main thread sleeps here for the life of the service; conversations and the listener run on
  // threads of their own.
  sigwait(&stop_signals, &received);
  log.write(0, std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
  // The order matters: stop waits for the conversation threads, which use the engine and the log.
  // Only when the server and the metrics endpoint have stopped is the engine destroyed, and the
  // log file is closed last.
  server.stop();
  endpoint.stop();
  log.write(0, "stopped");
  engine.reset();
  if (log_file != stderr) std::fclose(log_file);
  return 0;
}

}  // namespace tarn::host
