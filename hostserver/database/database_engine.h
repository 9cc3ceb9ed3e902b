// The statement engine over the host database (one SQLite file).
#ifndef TARN_HOSTSERVER_DATABASE_DATABASE_ENGINE_H
#define TARN_HOSTSERVER_DATABASE_DATABASE_ENGINE_H

#include <cstdint>
#include <memory>
#include <string>

#include "../statement_engine.h"

namespace tarn::host {

constexpr uint64_t kDefaultMaxUploadBytes = uint64_t{4} << 30;

struct DatabaseOptions {
  // false plays a host without transfer options: OPTIONS answers IWS2501.
  bool options_supported = true;
  // Data bytes one REPLACE may send; more are refused and the staging dropped.
  uint64_t max_upload_bytes = kDefaultMaxUploadBytes;
  // How long a REPLACE waits for a member another upload holds.
  int member_wait_ms = 5000;
  // Temporary space the records a count reads for the SELECT * that follows
  // it may take; beyond it the count goes on alone.
  uint64_t read_ahead_bytes = uint64_t{8} << 20;
};

// Opens (creating when asked) the database file and its catalogue tables.
bool prepare_database(const std::string &path, bool create, std::string *error);

// Opens the database at path. On failure returns null and sets *error.
std::unique_ptr<StatementEngine> open_database_engine(const std::string &path, const DatabaseOptions &options,
                                                      std::string *error);

}  // namespace tarn::host

#endif
