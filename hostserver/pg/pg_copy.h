// A host database of the SQLite catalogue copied into a PostgreSQL
// database: its libraries, files, members and records, each as the server
// creates them there.
#ifndef TARN_HOSTSERVER_PG_PG_COPY_H
#define TARN_HOSTSERVER_PG_PG_COPY_H

#include <string>

#include "pg_catalogue.h"

namespace tarn::host::pg {

// Copies everything of the SQLite database at path, in one transaction.
// Throws HostError, SqlError or PgError, changing nothing.
void copy_host_database(const std::string &path, PgConn &conn);

}  // namespace tarn::host::pg

#endif
