// A thin layer over the SQLite C interface: one connection, prepared
// statements with bound parameters, transactions.
#ifndef TARN_HOSTSERVER_DATABASE_SQL_H
#define TARN_HOSTSERVER_DATABASE_SQL_H

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace tarn::host::db {

class Stmt;

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;
  // Opens (creating when asked) the database; false with *error otherwise.
  bool open(const std::string &path, bool create, std::string *error);
  sqlite3 *handle() const { return db_; }
  // Runs fixed SQL text of this program (never outside input). Throws on error.
  void exec(const std::string &sql);
  int64_t last_rowid() const { return sqlite3_last_insert_rowid(db_); }
  std::string message() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3 *db_ = nullptr;
};

class Stmt {
 public:
  Stmt(Db &db, const std::string &sql);
  ~Stmt();
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;
  Stmt &bind(int i, int64_t v);
  Stmt &bind(int i, const std::string &text);
  // true while a row is available; throws on error.
  bool step();
  void run() {
    step();
    reset();
  }
  // Runs it again and again with new values: the values not bound anew stay.
  void run_keeping_bindings() {
    step();
    sqlite3_reset(stmt_);
  }
  void reset();
  int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) const;
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  sqlite3_stmt *handle() const { return stmt_; }

 private:
  Db &db_;
  sqlite3_stmt *stmt_ = nullptr;
};

// BEGIN ... COMMIT, rolled back unless committed. An immediate one takes the
// write lock at once; a deferred one takes each database's locks only when a
// statement first uses it.
class Transaction {
 public:
  enum Kind { kImmediate, kDeferred };
  explicit Transaction(Db &db, Kind kind = kImmediate);
  ~Transaction();
  void commit();

 private:
  Db &db_;
  bool open_ = true;
};

struct SqlError : std::exception {
  explicit SqlError(std::string m, int code = SQLITE_ERROR) : message(std::move(m)), code(code) {}
  const char *what() const noexcept override { return message.c_str(); }
  std::string message;
  int code;  // SQLite's primary result code
};

}  // namespace tarn::host::db

#endif
