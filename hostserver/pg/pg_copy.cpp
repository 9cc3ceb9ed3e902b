/*
 * Reads a SQLite host database through its catalogue and rebuilds it through PgCatalogue inside
 * one transaction. The order counts: libraries first, then their public authorities, then each
 * library's files with members and records, and last the authorities of single users, when the
 * objects they name have been created.
 */
#include "pg_copy.h"

#include "sql.h"

namespace tarn::host::pg {

void copy_host_database(const std::string &path, PgConn &conn) {
  db::Db from;
  std::string error;
  if (!from.open(path, false, &error)) throw db::SqlError(error);
  db::Catalogue source(from);
  PgCatalogue to(conn, {});
  conn.exec("BEGIN");
  try {
    // create_library is given no position, so the order of these rows is all that carries the
    // place of a library in its list.
    db::Stmt libraries(from, "SELECT name, text, portion FROM tarn_library ORDER BY portion, position, id");
    while (libraries.step())
      to.create_library(libraries.text(0), libraries.text(1), static_cast<db::ListPortion>(libraries.integer(2)));
    // The authorities as granted: public ones, then private ones.
    for (const db::Library &l : source.libraries()) {
      db::Authority a = db::Authority::kExclude;
      if (db::parse_authority(l.pubaut, &a)) to.grant(l.name, db::kPublicUser, a);
    }
    for (const db::Library &l : source.libraries())
      for (const db::FileInfo &f : source.files(l.name)) {
        // Below, f is the table read in SQLite and copy the one written in PostgreSQL.
        const db::FileInfo copy = to.create_file(l.name, f.name, f.source, f.text, f.pubaut, f.fields, f.owner);
        db::Stmt members(from, "SELECT id, name, text FROM tarn_member WHERE file_id = ? ORDER BY id");
        members.bind(1, f.id);
        while (members.step()) {
          const db::MemberInfo m = to.create_member(copy, members.text(1), members.text(2));
          db::Stmt records(from, "SELECT * FROM " + f.table() + " WHERE m = ? ORDER BY rowid");
          records.bind(1, members.integer(0));
          std::vector<std::vector<SqlValue>> rows;
          while (records.step()) {
            // Field c is read from column c + 1, as column 0 holds no field: the first field comes
            // from column 1.
            rows.emplace_back();
            for (size_t c = 0; c < f.fields.size(); ++c)
              rows.back().push_back(db::column_value(records.handle(), static_cast<int>(c + 1)));
          }
          to.append_records(copy, m, rows);
        }
      }
    db::Stmt granted(from, "SELECT object, user, authority FROM tarn_authority ORDER BY object, user");
    while (granted.step()) {
      db::Authority a = db::Authority::kExclude;
      if (db::parse_authority(granted.text(2), &a)) to.grant(granted.text(0), granted.text(1), a);
    }
    conn.exec("COMMIT");
  } catch (...) {
    try {
      conn.exec("ROLLBACK");
    } catch (const PgError &) {
      // The connection is gone, and the transaction with it.
    }
    throw;
  }
}

}  // namespace tarn::host::pg
