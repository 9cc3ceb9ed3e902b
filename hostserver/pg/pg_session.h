// One conversation's statements against a PostgreSQL database, over a
// connection of its own.
#ifndef TARN_HOSTSERVER_PG_PG_SESSION_H
#define TARN_HOSTSERVER_PG_PG_SESSION_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database_engine.h"
#include "datetime_forms.h"
#include "pg_catalogue.h"
#include "pg_connection.h"
#include "pg_values.h"

namespace tarn::host::pg {

// An open REPLACE: in one transaction the table's records are deleted and
// the PC's copied in as they arrive; the end of the data commits, any other
// end rolls back, and other connections see the old records until then.
struct PgUpload {
  db::FileInfo file;
  std::string member_name;
  std::vector<db::FieldDef> described;
  std::vector<int> columns;  // file column (0-based) of each described field
  db::UploadForm form;
  size_t record_length = 0;
  int64_t records = 0;
  uint64_t bytes = 0;                               // of the data messages so far
  std::vector<SqlValue> values;                     // the record being decoded
  bool create_file = false, create_member = false;  // made in the upload's transaction
  std::string member_text;
  std::string prefix;                // COPY text of the member name before each record number
  bool sequence = false;             // a source file's sequence numbers, not sent, follow the sent fields
  std::string fixed;                 // COPY text of the fields not sent, after those sent
  std::string rows;                  // COPY text not yet sent
  std::string not_changed() const {  // the end of every refusal
    return " Member " + member_name + " of file " + file.qualified() + " not changed.";
  }
};

class PgSession : public Session {
 public:
  PgSession(const DatabaseOptions &options, const SessionInfo &info) : options_(options), info_(info) {}
  // Connects and sets the connection up for translated statements.
  bool open(const std::string &conninfo, std::string *error);

  void statement(const uint8_t *text, size_t length, ReplyChannel &reply) override;
  std::vector<uint8_t> data(const uint8_t *message, size_t length) override;
  std::vector<uint8_t> end_statement() override;
  void end_conversation() override { abandon_upload(); }

 private:
  void run(const std::string &ansi, ReplyChannel &reply);
  void select(const std::string &ansi, ReplyChannel &reply);
  void extract(const std::string &ansi, ReplyChannel &reply);
  void options(const std::string &ansi, ReplyChannel &reply);
  void replace(const std::string &ansi, ReplyChannel &reply);
  void open_copy(PgUpload &up);
  void abandon_upload();

  DatabaseOptions options_;
  SessionInfo info_;
  PgConn conn_;
  std::unique_ptr<PgCatalogue> catalogue_;
  db::DateTimeForms forms_;
  bool ignore_decimal_errors_ = false;
  std::unique_ptr<PgUpload> upload_;
};

// Why records could not be stored, in the host's words.
std::string store_error_text(const PgError &e);

// A PostgreSQL failure in the host's own words (PostgreSQL's text goes to
// the server log only).
std::string pg_error_text(const PgError &e);

}  // namespace tarn::host::pg

#endif
