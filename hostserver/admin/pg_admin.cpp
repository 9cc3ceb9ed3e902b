/*
 * Carries out administration commands on a PostgreSQL database through one connection and the
 * catalogue built on it. open() must succeed before the other methods, as it creates the catalogue
 * they use. Changes to libraries, files, members, authorities and records run inside
 * transaction(), while dump() just reads. CSV text is read and written by the code shared with the
 * file database, and demo() builds such a database first and copies it over.
 */
#include "pg_admin.h"

#include "csv.h"
#include "demo_db.h"
#include "host_error.h"
#include "parser.h"
#include "pg_copy.h"
#include "pg_schema.h"
#include "pg_values.h"
#include "temp_folder.h"
#include "translator.h"

namespace tarn::host::admin {

bool PgAdmin::open(const std::string &conninfo, std::string *error) {
  if (!conn_.connect(conninfo, error)) return false;
  try {
    pg::ensure_own_schema(conn_);
  } catch (const pg::PgError &e) {
    *error = e.message;
    return false;
  }
  catalogue_ = std::make_unique<pg::PgCatalogue>(conn_, std::vector<std::string>());
  return true;
}

// Commits when f returns; when f or the COMMIT throws, rolls back and passes the same exception
// on. Calls must not be nested: PostgreSQL has no inner transactions, so the inner COMMIT would
// end the outer one.
template <typename F>
void PgAdmin::transaction(F f) {
  conn_.exec("BEGIN");
  try {
    f();
    conn_.exec("COMMIT");
  } catch (...) {
    try {
      conn_.exec("ROLLBACK");
    } catch (const pg::PgError &) {
      // The connection is gone, and the transaction with it.
    }
    throw;
  }
}

void PgAdmin::grant(const std::string &object, const std::string &user, db::Authority a) {
  transaction([&] { catalogue_->grant(object, user, a); });
}

void PgAdmin::revoke(const std::string &object, const std::string &user, db::Authority a) {
  transaction([&] { catalogue_->revoke(object, user, a); });
}

void PgAdmin::create_library(const std::string &name, const std::string &text, db::ListPortion portion) {
  transaction([&] { catalogue_->create_library(name, text, portion); });
}

void PgAdmin::create_file(const std::string &library, const std::string &file, bool source, const std::string &text,
                          const std::vector<db::FieldDef> &fields) {
  transaction([&] { catalogue_->create_file(library, file, source, text, "*CHANGE", fields); });
}

void PgAdmin::create_member(const std::string &library, const std::string &file, const std::string &member,
                            const std::string &text) {
  transaction([&] {
    const db::FileInfo f = catalogue_->resolve_file(library, file);
    // A file without a member column is a plain table, which has no place to record a second
    // member.
    if (f.member_column.empty())
      throw db::HostError("file " + f.qualified() + " is a table of the database: it has one member, " + f.name);
    catalogue_->create_member(f, member, text);
  });
}

long PgAdmin::load(const std::string &library, const std::string &file, const std::string &member, std::istream &in) {
  long records = 0;
  transaction([&] {
    const db::FileInfo f = catalogue_->resolve_file(library, file);
    const db::MemberInfo m = catalogue_->resolve_member(f, member);
    CsvReader reader(in, f);
    // The whole text is parsed into memory before the DELETE, so a line that is not valid throws
    // while the old records are still untouched.
    std::vector<std::vector<db::SqlValue>> rows;
    std::vector<db::SqlValue> values;
    while (reader.next(&values)) rows.push_back(values);
    // A plain table is its own single member, so its rows are all replaced; otherwise the DELETE
    // is limited to the rows carrying this member's name.
    if (f.member_column.empty())
      conn_.exec("DELETE FROM " + f.relation);
    else
      conn_.exec("DELETE FROM " + f.relation + " WHERE " + f.member_column + " = $1", {db::SqlValue::text(m.name)});
    catalogue_->append_records(f, m, rows);
    records = static_cast<long>(rows.size());
  });
  return records;
}

void PgAdmin::dump(const std::string &library, const std::string &file, const std::string &member, std::ostream &out) {
  const db::FileInfo f = catalogue_->resolve_file(library, file);
  const db::MemberInfo m = catalogue_->resolve_member(f, member);
  // The member's records as SELECT * reads them, in their order.
  const db::SelectPlan plan =
      db::translate_select(db::parse_select("SELECT * FROM " + library + "/" + f.name + "(" + m.name + ")"),
                           *catalogue_, db::DateTimeForms(), db::SqlDialect::kPostgres);
  const pg::PgResult r = conn_.exec(plan.sql, plan.params);
  out << csv_heading(f.fields);
  std::vector<db::SqlValue> values;
  for (int row = 0; row < r.rows(); ++row) {
    values.clear();
    for (size_t c = 0; c < f.fields.size(); ++c) {
      const int col = static_cast<int>(c);
      values.push_back(r.is_null(row, col) ? db::SqlValue()
                                           : pg::stored_value(r.data(row, col), r.length(row, col), f.fields[c]));
    }
    out << csv_line(values, f.fields);
  }
}

void PgAdmin::demo(long big_records) {
  const std::string folder = make_temp_folder("tarnhost-demo");
  if (folder.empty()) throw db::HostError("cannot make a temporary folder");
  std::string error;
  const bool built = build_demo_db(folder + "/demo.db", big_records, &error);
  try {
    // The build's result is checked inside the try, so the folder is removed when the build fails
    // as well as when the copy throws.
    if (!built) throw db::HostError(error);
    pg::copy_host_database(folder + "/demo.db", conn_);
  } catch (...) {
    remove_folder(folder);
    throw;
  }
  remove_folder(folder);
}

}  // namespace tarn::host::admin
