// The server's own schema in a PostgreSQL database: the system names it
// gave, and the functions its translated statements call.
#ifndef TARN_HOSTSERVER_PG_PG_SCHEMA_H
#define TARN_HOSTSERVER_PG_PG_SCHEMA_H

#include "pg_connection.h"

namespace tarn::host::pg {

// The schema's name; it is no library of the host.
extern const char kOwnSchema[];

// Creates or renews the schema, its table of names and its functions, one
// server at a time; a role without the right to uses them as they are.
// Throws PgError.
void ensure_own_schema(PgConn &conn);

}  // namespace tarn::host::pg

#endif
