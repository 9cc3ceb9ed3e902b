// SELECT statements translated into SQLite: every name is checked against
// the catalogue and replaced by its storage column, every constant becomes
// a bound parameter, and every result field gets its host description.
#ifndef TARN_HOSTSERVER_DATABASE_TRANSLATOR_H
#define TARN_HOSTSERVER_DATABASE_TRANSLATOR_H

#include <string>
#include <vector>

#include "catalogue.h"
#include "datetime_forms.h"
#include "record_codec.h"
#include "statement_ast.h"

namespace tarn::host::db {

struct SelectPlan {
  std::string sql;
  std::vector<SqlValue> params;  // bound as ?1, ?2, ...
  std::vector<FieldDef> fields;  // one per result column
};

// The SQL a plan is written in: SQLite's with this program's functions, or
// PostgreSQL's with the functions of the server's own schema on the search
// path (numbers, as on SQLite, are unscaled; NUMERIC keeps them exact).
enum class SqlDialect { kSqlite, kPostgres };

SelectPlan translate_select(const SelectStatement &s, HostCatalogue &catalogue, const DateTimeForms &forms,
                            SqlDialect dialect = SqlDialect::kSqlite);

// Registers the host collation "HOST" (EBCDIC order, blank padded) and the
// function host_like(value, pattern) on a connection.
void register_host_functions(sqlite3 *db);

}  // namespace tarn::host::db

#endif
