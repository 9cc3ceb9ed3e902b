// One conversation's statements against the host database.
#ifndef TARN_HOSTSERVER_DATABASE_SESSION_H
#define TARN_HOSTSERVER_DATABASE_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "../statement_engine.h"
#include "catalogue.h"
#include "database_engine.h"
#include "member_locks.h"
#include "metrics.h"
#include "record_codec.h"
#include "result_spool.h"
#include "sql.h"
#include "parser.h"
#include "statement_ast.h"
#include "translator.h"
#include "write_turns.h"

namespace tarn::host::db {

// An open REPLACE. Its records are staged in the conversation's own
// temporary table, in a transaction on the temporary schema only, so that
// other conversations read and write the database meanwhile. When the data
// end, one short write transaction creates what the statement asks for,
// clears the member and copies the staged records into it. Anything else (a
// refusal, a deallocation, a lost connection, a stopped server) drops the
// staging and leaves the database as it was: others never see a file or
// member of an upload that is not stored.
struct Upload {
  std::unique_ptr<MemberLocks::Hold> hold;  // first: released after the staging
  FileInfo file;                            // id 0 while the upload is to create it
  FileRef into;
  bool may_create_member = false;
  std::string member_name, member_text;  // the member's name as reported, and a new one's text
  std::vector<FieldDef> described;
  std::vector<int> columns;  // file column (0-based) of each described field
  UploadForm form;
  size_t record_length = 0;
  int64_t records = 0;
  uint64_t bytes = 0;                    // of the data messages so far
  metrics::StagedBytes staged;           // the same, in the server's staging gauge
  std::unique_ptr<Transaction> staging;  // first: ends after the statement below
  // INSERT of one staged record: the described fields in order, then the
  // defaults of the others bound once.
  std::unique_ptr<Stmt> insert;
  int sequence_parameter = 0;    // a source file's record number, when not sent
  std::vector<SqlValue> values;  // the record being staged
  std::string store_error;       // SQLite's text once a record could not be staged
};

// The reply of a SELECT read ahead of its statement, for the next
// statement of the conversation when it is that one.
struct KeptReply {
  std::string statement;  // ANSI text
  std::vector<FieldDef> fields;
  ResultSpool spool;  // closed
  int64_t records = 0;
};

class HostSession : public Session {
 public:
  HostSession(const std::string &path, const DatabaseOptions &options, const SessionInfo &info, MemberLocks &locks,
              WriteTurns &turns);
  bool open(std::string *error);

  void statement(const uint8_t *text, size_t length, ReplyChannel &reply) override;
  std::vector<uint8_t> data(const uint8_t *message, size_t length) override;
  std::vector<uint8_t> end_statement() override;
  void end_conversation() override;

  const DateTimeForms &forms() const { return forms_; }

 private:
  void run(const std::string &ansi, ReplyChannel &reply);
  void select(const std::string &ansi, ReplyChannel &reply);
  bool count_reading_ahead(const SelectPlan &count, const std::string &ahead, ReplyChannel &reply);
  void send_kept(KeptReply &kept, ReplyChannel &reply);
  void extract(const std::string &ansi, ReplyChannel &reply);
  void replace(const std::string &ansi, ReplyChannel &reply);
  void options(const std::string &ansi, ReplyChannel &reply);
  void abandon_upload();
  void stage(Upload &up);

  std::string path_;
  DatabaseOptions options_;
  SessionInfo info_;
  MemberLocks &locks_;
  WriteTurns &turns_;
  Db db_;
  Catalogue catalogue_{db_};
  DateTimeForms forms_;
  bool ignore_decimal_errors_ = false;
  std::unique_ptr<Upload> upload_;
  std::unique_ptr<KeptReply> kept_;  // for the next statement alone
};

// Stands in for a session whose database could not be reached: every
// statement answers that the host database is not available.
std::unique_ptr<Session> unavailable_session();

// The status report of an error: its message (UTF-8) and, when the error is
// at a place in the statement, that 0-based offset.
std::vector<uint8_t> error_report(const std::string &utf8_message, int offset);
// Sends a status report for err; 12288 when it has an offset, else 12544.
void send_error(ReplyChannel &reply, const std::string &utf8_message, int offset);
// Counts a statement of this kind in the server's metrics.
void count_statement(StatementKind kind);
// A database failure in the host's own words (SQLite's text goes to the log only).
std::string database_error_text(const SqlError &e);

// EXTRACT answers, built as field descriptions and stored values.
struct Listing {
  std::vector<FieldDef> fields;
  std::vector<std::vector<SqlValue>> rows;
};
Listing extract_listing(const ExtractStatement &s, HostCatalogue &catalogue, const DateTimeForms &forms);

// The fields a new file gets from a REPLACE with CRTFILE(YES) (a source
// file's, those of its REFFILE, or one of RCDLEN).
std::vector<FieldDef> new_upload_fields(const ReplaceStatement &s, HostCatalogue &catalogue);

// The fields a REPLACE has the PC send, of a file with these fields, and the
// file column (0-based) of each. Throws IWS9809 / IWS9807.
void choose_upload_fields(const ReplaceStatement &s, const std::vector<FieldDef> &fields, bool source,
                          std::vector<FieldDef> *described, std::vector<int> *columns);

// REPLACE: checks the statement (the user's authority included), takes the
// member's hold (waiting up to wait_ms for it), and opens the staging of its
// records. A new file is owned by owner.
std::unique_ptr<Upload> open_upload(const ReplaceStatement &s, Db &db, Catalogue &catalogue, MemberLocks &locks,
                                    int wait_ms, const std::string &owner);
// The end of the data: in its turn among the server's writers, in one write
// transaction, creates what the statement asks for and replaces the
// member's records by the staged ones. Throws HostError or SqlError,
// changing nothing.
void store_upload(const Upload &up, Db &db, Catalogue &catalogue, WriteTurns &turns);

}  // namespace tarn::host::db

#endif
