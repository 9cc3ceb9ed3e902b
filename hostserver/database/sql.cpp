/*
 * Ties SQLite connections, statements and transactions to the lifetime of C++ objects, and turns
 * failures to execute, prepare or step into SqlError. Stmt and Transaction keep a reference to
 * their Db, so it must outlive them. A Stmt is bound, stepped row by row, then reset before it is
 * bound anew.
 */
#include "sql.h"

#include <mutex>

namespace tarn::host::db {
namespace {

// Once in the process, before its first connection: SQLite's memory
// statistics take one global mutex on every allocation of every
// connection, which the conversations' threads would queue on.
void configure_sqlite() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Db::~Db() {
  if (db_) sqlite3_close_v2(db_);
}

bool Db::open(const std::string &path, bool create, std::string *error) {
  configure_sqlite();
  // NOMUTEX leaves out the connection's own lock: two threads must not use one Db at the same
  // time.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    *error = db_ ? sqlite3_errmsg(db_) : "cannot open " + path;
    return false;
  }
  sqlite3_busy_timeout(db_, 10000);
  // Only this program's own SQL runs here; extensions stay off.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  return true;
}

void Db::exec(const std::string &sql) {
  char *msg = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string m = msg ? msg : "SQL error";
    sqlite3_free(msg);
    // The low byte is the primary code: 517 (SQLITE_BUSY_SNAPSHOT) becomes 5 (SQLITE_BUSY).
    throw SqlError(m, rc & 0xFF);
  }
}

Stmt::Stmt(Db &db, const std::string &sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throw SqlError(db.message(), rc & 0xFF);
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

Stmt &Stmt::bind(int i, int64_t v) {
  sqlite3_bind_int64(stmt_, i, v);
  return *this;
}
Stmt &Stmt::bind(int i, const std::string &text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may pass a temporary.
  sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

bool Stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const std::string m = db_.message();
  sqlite3_reset(stmt_);
  throw SqlError(m, rc & 0xFF);
}

void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Stmt::text(int col) const {
  const unsigned char *t = sqlite3_column_text(stmt_, col);
  // NULL and empty text both give ""; is_null tells them apart.
  return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(stmt_, col)) : std::string();
}

Transaction::Transaction(Db &db, Kind kind) : db_(db) { db_.exec(kind == kImmediate ? "BEGIN IMMEDIATE" : "BEGIN"); }
Transaction::~Transaction() {
  // Not through Db::exec, whose exception would end the process if thrown from a destructor.
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
void Transaction::commit() {
  db_.exec("COMMIT");
  // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
  open_ = false;
}

}  // namespace tarn::host::db
