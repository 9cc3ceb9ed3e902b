// One conversation's statements against a PostgreSQL database, over a
// connection of its own.
#ifndef TARN_HOSTSERVER_PG_PG_SESSION_H
#define TARN_HOSTSERVER_PG_PG_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "database_engine.h"
#include "datetime_forms.h"
#include "pg_catalogue.h"
#include "pg_connection.h"

namespace tarn::host::pg {

class PgSession : public Session {
 public:
  PgSession(const DatabaseOptions &options, const SessionInfo &info) : options_(options), info_(info) {}
  // Connects and sets the connection up for translated statements.
  bool open(const std::string &conninfo, std::string *error);

  void statement(const uint8_t *text, size_t length, ReplyChannel &reply) override;
  std::vector<uint8_t> data(const uint8_t *message, size_t length) override;
  std::vector<uint8_t> end_statement() override;
  void end_conversation() override {}

 private:
  void run(const std::string &ansi, ReplyChannel &reply);
  void select(const std::string &ansi, ReplyChannel &reply);
  void extract(const std::string &ansi, ReplyChannel &reply);
  void options(const std::string &ansi, ReplyChannel &reply);

  DatabaseOptions options_;
  SessionInfo info_;
  PgConn conn_;
  std::unique_ptr<PgCatalogue> catalogue_;
  db::DateTimeForms forms_;
};

// A PostgreSQL failure in the host's own words (PostgreSQL's text goes to
// the server log only).
std::string pg_error_text(const PgError &e);

// A value of a result column (text form) as the SQLite catalogue stores it
// for a field of this type: numbers unscaled, bytea as its bytes.
SqlValue stored_value(const char *text, int length, const db::FieldDef &f);

}  // namespace tarn::host::pg

#endif
