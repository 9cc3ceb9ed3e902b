// A thin layer over libpq: one connection, statements with their values
// bound as parameters, results as text.
#ifndef TARN_HOSTSERVER_PG_PG_CONNECTION_H
#define TARN_HOSTSERVER_PG_PG_CONNECTION_H

#include <libpq-fe.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "record_codec.h"

namespace tarn::host::pg {

using db::SqlValue;

struct PgError : std::exception {
  PgError(std::string m, std::string state, bool lost)
      : message(std::move(m)), sqlstate(std::move(state)), connection_lost(lost) {}
  const char *what() const noexcept override { return message.c_str(); }
  std::string message;   // PostgreSQL's text: for the server log only
  std::string sqlstate;  // "" when the server gave none
  std::string primary;   // the message alone, without its severity and detail
  bool connection_lost;  // the database went away
};

// An SQL identifier in double quotes: the one way outside names reach SQL.
std::string quote_ident(const std::string &name);
// A string constant for the statements that take no parameters (COMMENT,
// partition bounds).
std::string quote_literal(const std::string &text);

class PgResult {
 public:
  explicit PgResult(PGresult *r = nullptr) : r_(r, PQclear) {}
  int rows() const { return r_ ? PQntuples(r_.get()) : 0; }
  bool is_null(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
  std::string text(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
  const char *data(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
  int length(int row, int col) const { return PQgetlength(r_.get(), row, col); }
  PGresult *handle() const { return r_.get(); }

 private:
  std::shared_ptr<PGresult> r_;
};

// Seconds a connection may take unless the connection string says otherwise.
constexpr const char *kConnectTimeoutSeconds = "10";

class PgConn {
 public:
  PgConn() = default;
  ~PgConn();
  PgConn(const PgConn &) = delete;
  PgConn &operator=(const PgConn &) = delete;
  // Connects with a libpq connection string or URI; false with *error
  // (libpq's text, which never holds the password) otherwise.
  bool connect(const std::string &conninfo, std::string *error);
  // Runs one statement, values bound as $1, $2, ...: integers as NUMERIC,
  // blobs as BYTEA, texts of the type their place in the statement wants.
  // Throws PgError.
  PgResult exec(const std::string &sql, const std::vector<SqlValue> &params = {});
  // Runs fixed SQL text of this program (several statements). Throws PgError.
  void exec_script(const std::string &sql);
  // Sends a statement whose rows are then taken one by one with next_row.
  void start_rows(const std::string &sql, const std::vector<SqlValue> &params);
  // The next row of the statement started (rows() == 1), or an empty result
  // at its end. stop() is asked while the server works; when it answers
  // true the statement is cancelled and next_row throws PgError 57014.
  template <typename Stop>
  PgResult next_row(Stop stop) {
    while (PQisBusy(conn_)) {
      if (stop()) cancel();
      wait_readable();
      if (!PQconsumeInput(conn_)) throw failure();
    }
    return take_row();
  }
  // COPY ... FROM STDIN: starts it, sends rows in COPY's text form, and
  // ends it (error non-null: abandoned). Each throws PgError.
  void copy_start(const std::string &sql);
  void copy_put(const std::string &rows);
  void copy_end(const char *error = nullptr);
  // Asks the server to cancel the statement under way.
  void cancel();
  PGconn *handle() const { return conn_; }

 private:
  void wait_readable();
  PgResult take_row();
  PgError failure(PGresult *r = nullptr) const;
  PGconn *conn_ = nullptr;
};

}  // namespace tarn::host::pg

#endif
