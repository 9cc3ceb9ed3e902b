// The settings of "tarnhost serve": one table of options that both the
// command line (--NAME VALUE) and a configuration file (NAME = VALUE) go
// through, so every option is accepted in both.
#ifndef TARN_HOSTSERVER_CONVERSATION_SERVE_OPTIONS_H
#define TARN_HOSTSERVER_CONVERSATION_SERVE_OPTIONS_H

#include <string>

#include "database_engine.h"
#include "host_server.h"

namespace tarn::host {

// The port served when no address is given.
constexpr uint16_t kDefaultServePort = 5150;

struct ServeSettings {
  ServeSettings() { server.port = kDefaultServePort; }
  std::string db;
  // Or a PostgreSQL database: a libpq connection string or URI (also
  // TARNHOST_PG in the environment, which keeps a password off the command line).
  std::string pg;
  bool create_db = false;  // an empty database when db does not exist yet
  std::string users_path, log_path, port_file, tls_cert, tls_key;
  // The metrics endpoint, when asked for, and its address (port 0: any).
  bool serve_metrics = false;
  std::string metrics_host;
  uint16_t metrics_port = 0;
  ServerOptions server;
  DatabaseOptions database;
};

// One option: its name without the dashes, what it takes (nullptr: a
// switch, which a file sets with "yes" or "no"), its description in the
// usage text, the problem a bad value has, and how a value is stored.
struct ServeOption {
  const char *name;
  const char *takes;
  const char *help;
  const char *problem;
  bool (*set)(const std::string &value, ServeSettings *settings);
};

// Every option, in the order of the usage text.
const ServeOption *serve_options(size_t *count);

// The usage text of "tarnhost serve", made from the table.
std::string serve_usage();

enum class ServeParse {
  kOk,
  kHelp,        // --help: show the usage
  kBadCommand,  // a wrong command line: show the usage
  kBadConfig,   // a configuration file that cannot be read or is wrong
};

// The arguments after "serve": the configuration file of --config (if one
// is given) first, then the options of the command line over it. On an
// error returns it with the reason in *error ("FILE:LINE: ..." for a file).
ServeParse parse_serve_settings(int argc, char **argv, ServeSettings *settings, std::string *error);

}  // namespace tarn::host

#endif
