#include "pg_connection.h"

#include <poll.h>

#include <cerrno>

namespace tarn::host::pg {

std::string quote_ident(const std::string &name) {
  std::string out = "\"";
  for (const char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string quote_literal(const std::string &text) {
  std::string out = "E'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

PgConn::~PgConn() {
  if (conn_) PQfinish(conn_);
}

bool PgConn::connect(const std::string &conninfo, std::string *error) {
  // A server that takes the connection and never answers must not hold a
  // conversation or the health check: a bound on the connect, which a
  // connect_timeout of the connection string overrides.
  const char *const keywords[] = {"connect_timeout", "dbname", nullptr};
  const char *const values[] = {kConnectTimeoutSeconds, conninfo.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  *error = conn_ ? PQerrorMessage(conn_) : "out of memory";
  while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) error->pop_back();
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  return false;
}

PgError PgConn::failure(PGresult *r) const {
  std::string message = r ? PQresultErrorMessage(r) : "";
  if (message.empty()) message = PQerrorMessage(conn_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // An error without an SQLSTATE is libpq's own: the server is not there.
  PgError e(message, state ? state : "", PQstatus(conn_) != CONNECTION_OK || !state);
  const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary) e.primary = primary;
  return e;
}

namespace {

constexpr Oid kNumericOid = 1700, kByteaOid = 17;

// Parameter arrays for libpq, pointing into the values.
struct Params {
  explicit Params(const std::vector<SqlValue> &values) {
    for (const SqlValue &v : values) {
      switch (v.kind) {
        case SqlValue::kNull:
          add(0, nullptr, 0, 0);
          break;
        case SqlValue::kInt:
          integers.push_back(std::to_string(v.i));
          add(kNumericOid, nullptr, 0, 0);
          break;
        case SqlValue::kText:
          // Of the type its place wants: a text, or a number too long for
          // an integer.
          add(0, v.s.c_str(), 0, 0);
          break;
        case SqlValue::kBlob:
          add(kByteaOid, v.s.data(), static_cast<int>(v.s.size()), 1);
          break;
      }
    }
    // The texts of integers are in place now that the vector no longer grows.
    size_t k = 0;
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i].kind == SqlValue::kInt) pointers[i] = integers[k++].c_str();
  }
  void add(Oid type, const char *p, int length, int format) {
    types.push_back(type);
    pointers.push_back(p);
    lengths.push_back(length);
    formats.push_back(format);
  }
  int count() const { return static_cast<int>(types.size()); }
  std::vector<std::string> integers;
  std::vector<Oid> types;
  std::vector<const char *> pointers;
  std::vector<int> lengths, formats;
};

}  // namespace

PgResult PgConn::exec(const std::string &sql, const std::vector<SqlValue> &params) {
  const Params p(params);
  PgResult r(PQexecParams(conn_, sql.c_str(), p.count(), p.types.data(), p.pointers.data(), p.lengths.data(),
                          p.formats.data(), 0));
  const ExecStatusType status = r.handle() ? PQresultStatus(r.handle()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw failure(r.handle());
  return r;
}

void PgConn::exec_script(const std::string &sql) {
  PgResult r(PQexec(conn_, sql.c_str()));
  const ExecStatusType status = r.handle() ? PQresultStatus(r.handle()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw failure(r.handle());
}

void PgConn::start_rows(const std::string &sql, const std::vector<SqlValue> &params) {
  const Params p(params);
  if (!PQsendQueryParams(conn_, sql.c_str(), p.count(), p.types.data(), p.pointers.data(), p.lengths.data(),
                         p.formats.data(), 0) ||
      !PQsetSingleRowMode(conn_))
    throw failure();
}

void PgConn::copy_start(const std::string &sql) {
  PgResult r(PQexec(conn_, sql.c_str()));
  if (!r.handle() || PQresultStatus(r.handle()) != PGRES_COPY_IN) throw failure(r.handle());
}

void PgConn::copy_put(const std::string &rows) {
  if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1) throw failure();
}

void PgConn::copy_end(const char *error) {
  if (PQputCopyEnd(conn_, error) != 1) throw failure();
  PgError first("", "", false);
  bool failed = false;
  while (PGresult *r = PQgetResult(conn_)) {
    if (!failed && PQresultStatus(r) != PGRES_COMMAND_OK) {
      first = failure(r);
      failed = true;
    }
    PQclear(r);
  }
  if (failed && !error) throw first;
}

void PgConn::cancel() {
  PGcancel *c = PQgetCancel(conn_);
  if (!c) return;
  char buffer[256];
  PQcancel(c, buffer, sizeof buffer);
  PQfreeCancel(c);
}

// Waits until the server has sent something (its rows, or that the
// connection is gone), at most a tenth of a second so that a stop is seen.
void PgConn::wait_readable() {
  pollfd p{PQsocket(conn_), POLLIN, 0};
  while (poll(&p, 1, 100) < 0 && errno == EINTR) {
  }
}

PgResult PgConn::take_row() {
  PgResult r(PQgetResult(conn_));
  if (!r.handle()) return r;
  switch (PQresultStatus(r.handle())) {
    case PGRES_SINGLE_TUPLE:
      return r;
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK: {
      // The end: take the final result so that the connection is idle again.
      while (PGresult *rest = PQgetResult(conn_)) PQclear(rest);
      return PgResult();
    }
    default: {
      const PgError e = failure(r.handle());
      while (PGresult *rest = PQgetResult(conn_)) PQclear(rest);
      throw e;
    }
  }
}

}  // namespace tarn::host::pg
