// The statement engine in front of a PostgreSQL database.
#ifndef TARN_HOSTSERVER_PG_PG_ENGINE_H
#define TARN_HOSTSERVER_PG_PG_ENGINE_H

#include <memory>
#include <string>

#include "database_engine.h"

namespace tarn::host {

// Connects to the database of conninfo (a libpq connection string or URI)
// and prepares the server's own schema there. On failure returns null and
// sets *error (without the password).
std::unique_ptr<StatementEngine> open_pg_engine(const std::string &conninfo, const DatabaseOptions &options,
                                                std::string *error);

}  // namespace tarn::host

#endif
