/*
 * Puts a PostgreSQL database behind the StatementEngine interface. open_pg_engine connects once,
 * to show that the database can be reached and to prepare the server's schema, and lets that
 * connection go. The engine keeps just the connection string and the options, and each session or
 * health check connects anew from them.
 */
#include "pg_engine.h"

#include <cstdio>
#include <cstdlib>

#include "pg_schema.h"
#include "pg_session.h"
#include "session.h"

namespace tarn::host {
namespace {

class PgEngine : public StatementEngine {
 public:
  PgEngine(std::string conninfo, DatabaseOptions options) : conninfo_(std::move(conninfo)), options_(options) {}
  // For the health check: a connection of its own, and the database's size.
  DatabaseFacts database_facts() override {
    DatabaseFacts facts;
    facts.backend = "postgresql";
    pg::PgConn probe;
    std::string error;
    // Without a connection the facts go back with nothing but the backend's name filled in.
    if (!probe.connect(conninfo_, &error)) return facts;
    try {
      const pg::PgResult size = probe.exec("SELECT pg_database_size(current_database())");
      facts.answers = size.rows() == 1;
      if (facts.answers) facts.size_bytes = std::strtoull(size.text(0, 0).c_str(), nullptr, 10);
    } catch (const pg::PgError &) {
      facts.answers = false;
    }
    return facts;
  }
  std::unique_ptr<Session> open_session(const SessionInfo &info) override {
    auto s = std::make_unique<pg::PgSession>(options_, info);
    std::string error;
    // A failed connection does not reach the caller as an error: it is logged, and the session
    // returned is the one for an unavailable database.
    if (!s->open(conninfo_, &error)) {
      std::fprintf(stderr, "tarnhost: cannot connect to the PostgreSQL database: %s\n", error.c_str());
      return db::unavailable_session();
    }
    return s;
  }

 private:
  std::string conninfo_;
  DatabaseOptions options_;
};

}  // namespace

std::unique_ptr<StatementEngine> open_pg_engine(const std::string &conninfo, const DatabaseOptions &options,
                                                std::string *error) {
  pg::PgConn conn;
  if (!conn.connect(conninfo, error)) return nullptr;
  try {
    pg::ensure_own_schema(conn);
  } catch (const pg::PgError &e) {
    *error = e.message;
    return nullptr;
  }
  return std::make_unique<PgEngine>(conninfo, options);
}

}  // namespace tarn::host
