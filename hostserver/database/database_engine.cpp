#include "database_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include "charset.h"
#include "host_error.h"
#include "host_text.h"
#include "metrics.h"
#include "parser.h"
#include "reply_stream.h"
#include "result_spool.h"
#include "session.h"
#include "status_report.h"
#include "translator.h"

namespace tarn::host {
namespace db {

constexpr uint16_t kErrorWithOffset = 12288;
constexpr uint16_t kErrorWithoutOffset = 12544;

std::vector<uint8_t> error_report(const std::string &utf8_message, int offset) {
  metrics::registry().count_message(utf8_message);
  std::string ansi;
  utf8_to_ansi(utf8_message, &ansi);
  return offset >= 0 ? status_report(kErrorWithOffset, ansi, static_cast<uint16_t>(offset + 1))
                     : status_report(kErrorWithoutOffset, ansi);
}

void count_statement(StatementKind kind) {
  switch (kind) {
    case StatementKind::kSelect:
      return metrics::registry().statements.add(metrics::Statement::Select);
    case StatementKind::kExtract:
      return metrics::registry().statements.add(metrics::Statement::Extract);
    case StatementKind::kReplace:
      return metrics::registry().statements.add(metrics::Statement::Replace);
    case StatementKind::kOptions:
      return metrics::registry().statements.add(metrics::Statement::Options);
    case StatementKind::kUnknown:
      return metrics::registry().statements.add(metrics::Statement::Unrecognized);
  }
}

void send_error(ReplyChannel &reply, const std::string &utf8_message, int offset) {
  metrics::registry().refusals.add(metrics::Refusal::Statement);
  const std::vector<uint8_t> report = error_report(utf8_message, offset);
  reply.send(report.data(), report.size());
}

// The text is tested before the code because SQLite reports several of these limits under one
// general error code. rfind(prefix, 0) matches at the start of the message only, so a phrase
// further inside it does not count.
std::string database_error_text(const SqlError &e) {
  // Errors of this program's own SQL functions are host messages already.
  if (e.message.rfind("IWS", 0) == 0) return e.message;
  struct Known {
    const char *sqlite;  // start of SQLite's text
    const char *host;
  };
  static const Known kKnown[] = {
      {"parser stack overflow", "IWS9840 Statement too complex: its expressions are nested too deeply for the host."},
      {"Expression tree is too large",
       "IWS9840 Statement too complex: its expressions are nested too deeply for the host."},
      {"too many SQL variables", "IWS9840 Statement too complex: it has too many constants."},
      {"too many terms", "IWS9840 Statement too complex: it has too many terms."},
      {"too many columns", "IWS9840 Statement too complex: it has too many fields."},
      {"at most 64 tables in a join", "IWS9840 Statement too complex: it joins too many files."},
      {"string or blob too big", "IWS9840 Statement too complex: a value in it is too long."},
      {"integer overflow", "IWS9841 Arithmetic overflow: a result has more digits than the host can hold."},
  };
  for (const Known &k : kKnown)
    if (e.message.rfind(k.sqlite, 0) == 0) return k.host;
  switch (e.code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "IWS9899 The host database is in use; try again later.";
    case SQLITE_NOMEM:
      return "IWS9899 The host has not enough storage to run the statement.";
    case SQLITE_FULL:
      return "IWS9899 The host database is full.";
    case SQLITE_INTERRUPT:
      return "IWS9843 Statement stopped.";
    // The PC gets no detail here; statement() and select() write SQLite's own text to stderr
    // before they send this message.
    default:
      return "IWS9899 Database error while running the statement.";
  }
}

namespace {

// Asks now and then whether the PC wants the statement stopped while
// SQLite works; a yes interrupts the running step.
class StopOnRequest {
 public:
  StopOnRequest(Db &db, std::function<bool()> asks) : db_(db), asks_(std::move(asks)) {
    sqlite3_progress_handler(db_.handle(), kStepsBetweenChecks, &StopOnRequest::check, this);
  }
  ~StopOnRequest() { sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr); }
  StopOnRequest(const StopOnRequest &) = delete;
  StopOnRequest &operator=(const StopOnRequest &) = delete;

 private:
  // Virtual machine steps between two checks: well under a millisecond.
  static constexpr int kStepsBetweenChecks = 10000;
  static int check(void *self) { return static_cast<StopOnRequest *>(self)->asks_() ? 1 : 0; }
  Db &db_;
  std::function<bool()> asks_;
};

// Codes the records of a statement's rows into host form: the fields, and
// the null map from level kLevelNullMap on. Each record has the length of
// record_length() of its fields; the runs are coded as it is sent.
class RecordCoder {
 public:
  RecordCoder(const std::vector<FieldDef> &fields, const DateTimeForms &forms, bool null_map)
      : fields_(fields), forms_(forms), null_map_(null_map) {}
  // The current row; throws HostError naming the field that cannot hold
  // its value.
  const std::vector<uint8_t> &code(sqlite3_stmt *row) {
    record_.clear();
    nulls_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
      const bool null = encode_field(row, static_cast<int>(i), fields_[i], forms_, &record_);
      nulls_.push_back(null ? 0xF1 : 0xF0);
    }
    if (null_map_) record_.insert(record_.end(), nulls_.begin(), nulls_.end());
    return record_;
  }

 private:
  const std::vector<FieldDef> &fields_;
  const DateTimeForms &forms_;
  const bool null_map_;
  std::vector<uint8_t> record_, nulls_;
};

// A count statement of one FROM and WHERE alone ("SELECT COUNT(*) FROM ...
// WHERE ..."): the text of the SELECT * of the same records, which the
// count is usually followed by; "" for any other statement.
std::string records_counted(const SelectStatement &s, const std::string &ansi) {
  if (s.star || s.items.size() != 1 || !s.where || !s.group_by.empty() || s.having || !s.order_by.empty()) return "";
  const Expr &e = *s.items[0];
  if (e.kind != Expr::kFunction || e.name != "COUNT" || e.args.size() != 1 || e.args[0]->kind != Expr::kStar) return "";
  const size_t at = static_cast<size_t>(e.offset);
  if (upper(ansi.substr(at, 8)) != "COUNT(*)") return "";
  return ansi.substr(0, at) + "*" + ansi.substr(at + 8);
}

// A reply under way ends with the error: what is held goes out first.
void fail_reply(ReplyWriter &writer, ReplyChannel &reply, const std::string &utf8_message) {
  metrics::registry().refusals.add(metrics::Refusal::Statement);
  if (!writer.finish()) return;
  const std::vector<uint8_t> report = error_report(utf8_message, -1);
  reply.fail(report.data(), report.size());
}

}  // namespace

HostSession::HostSession(const std::string &path, const DatabaseOptions &options, const SessionInfo &info,
                         MemberLocks &locks, WriteTurns &turns)
    : path_(path), options_(options), info_(info), locks_(locks), turns_(turns) {}

bool HostSession::open(std::string *error) {
  if (!db_.open(path_, false, error)) return false;
  register_host_functions(db_.handle());
  if (info_.check_authority) catalogue_.check_authority_of(info_.user);
  return true;
}

void HostSession::statement(const uint8_t *text, size_t length, ReplyChannel &reply) {
  abandon_upload();
  std::string ansi(length, '\0');
  charset::ebcdic_to_ansi(text, reinterpret_cast<uint8_t *>(&ansi[0]), length);
  const std::unique_ptr<KeptReply> kept = std::move(kept_);
  try {
    if (kept && kept->statement == ansi) return send_kept(*kept, reply);
    run(ansi, reply);
  } catch (const HostError &e) {
    send_error(reply, e.what(), e.offset);
  } catch (const SqlError &e) {
    if (e.code == SQLITE_INTERRUPT) return;  // the PC stopped it: nothing more to say
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    send_error(reply, database_error_text(e), -1);
  } catch (const std::exception &e) {
    // Out-of-range numbers in the text and the like: still a bad statement.
    send_error(reply, "IWS9801 Statement is not valid: a value in it is out of range.", -1);
  }
}

void HostSession::run(const std::string &ansi, ReplyChannel &reply) {
  const StatementKind kind = statement_kind(ansi);
  count_statement(kind);
  switch (kind) {
    case StatementKind::kSelect:
      return select(ansi, reply);
    case StatementKind::kExtract:
      return extract(ansi, reply);
    case StatementKind::kReplace:
      return replace(ansi, reply);
    case StatementKind::kOptions:
      return options(ansi, reply);
    case StatementKind::kUnknown:
      break;
  }
  const size_t at = ansi.find_first_not_of(' ');
  throw HostError("IWS9800 Statement not recognized: SELECT, EXTRACT, REPLACE or OPTIONS expected.",
                  at == std::string::npos ? 0 : static_cast<int>(at));
}

// A SELECT reads the database in one pass and codes its records for the
// wire into a spool, which sends them as they come once a first share of
// them is held (a short reply is read whole before its first byte goes
// out). The read never waits for the PC: what the PC has not taken yet
// waits in the spool, so however slowly the PC takes the records, no reader
// holds back the checkpoints of the write-ahead log. The reply is what it
// would be if each record were sent as it is read: a value that its field
// cannot hold ends the reply after the records before it (or, in the first
// record, answers with a plain report); a statement that SQLite fails
// answers with a plain status report when nothing has gone out yet, and
// ends the reply after its records otherwise.
void HostSession::select(const std::string &ansi, ReplyChannel &reply) {
  const SelectStatement statement = parse_select(ansi);
  const SelectPlan plan = translate_select(statement, catalogue_, forms_);
  const std::string ahead = records_counted(statement, ansi);
  if (!ahead.empty() && count_reading_ahead(plan, ahead, reply)) return;
  const std::vector<uint8_t> opened = open_reply(kSelectAccepted, plan.fields, forms_);
  ResultSpool spool;
  ReplyWriter writer(reply);
  const bool null_map = level_has_null_map(info_.host_level);
  SpoolSender sender(spool, record_length(plan.fields, forms_, null_map), writer, reply);
  std::string failure;  // why the first record that could not be coded could not
  int64_t number = 0;   // of the record being coded
  try {
    Stmt stmt(db_, plan.sql);
    for (size_t i = 0; i < plan.params.size(); ++i) bind_value(stmt.handle(), static_cast<int>(i + 1), plan.params[i]);
    const StopOnRequest stop(db_, [&] { return sender.stop_requested(); });
    RecordCoder coder(plan.fields, forms_, null_map);
    // After a record that cannot be coded the rest are still read, so that
    // a failure of the statement itself is what the PC is told.
    while (stmt.step()) {
      if (!failure.empty()) continue;
      ++number;
      const std::vector<uint8_t> *record;
      try {
        record = &coder.code(stmt.handle());
      } catch (const HostError &e) {
        failure = std::string(e.what()) + " in record " + std::to_string(number) + ".";
        continue;
      }
      spool.write(*record);
      if (!sender.started() && spool.memory_full()) {
        writer.put(opened);  // fits the first message: sends nothing yet
        sender.start();
      }
    }
  } catch (const SqlError &e) {
    if (!sender.started()) throw;
    if (e.code == SQLITE_INTERRUPT) return;  // the PC stopped it: nothing more to say
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    failure = database_error_text(e);
  } catch (const HostError &e) {
    if (!sender.started()) throw;
    failure = e.what();
  }
  if (!sender.started() && !failure.empty() && number == 1) throw HostError(failure);
  if (!sender.started() && !writer.put(opened)) return;
  try {
    if (!sender.finish()) return;  // the PC interrupted: stop at once
    metrics::registry().records.add(metrics::Direction::ToPc,
                                    static_cast<uint64_t>(failure.empty() ? number : number - 1));
  } catch (const HostError &e) {
    return fail_reply(writer, reply, e.what());
  }
  if (!failure.empty()) return fail_reply(writer, reply, failure);
  writer.finish();
}

// A count of one FROM and WHERE is answered from the read of its records
// (ahead: the SELECT * of them), whose reply is kept for the next statement
// when that one is this SELECT *: the records are read once, not twice. The
// count and the records kept come from one read, so each matches the
// other; another conversation that writes between the two statements
// changes neither, as if it had written after the records were sent. False
// when the count is to be run as it stands (nothing has been sent then).
bool HostSession::count_reading_ahead(const SelectPlan &count, const std::string &ahead, ReplyChannel &reply) {
  auto kept = std::make_unique<KeptReply>();
  SelectPlan plan;
  try {
    plan = translate_select(parse_select(ahead), catalogue_, forms_);
  } catch (const HostError &) {
    return false;
  }
  int64_t records = 0;
  bool keeping = true;
  try {
    Stmt stmt(db_, plan.sql);
    for (size_t i = 0; i < plan.params.size(); ++i) bind_value(stmt.handle(), static_cast<int>(i + 1), plan.params[i]);
    const StopOnRequest stop(db_, [&] { return reply.stop_requested(); });
    RecordCoder coder(plan.fields, forms_, level_has_null_map(info_.host_level));
    while (stmt.step()) {
      ++records;
      if (!keeping) continue;
      try {
        kept->spool.write(coder.code(stmt.handle()));
      } catch (const HostError &) {
        keeping = false;  // a value its field cannot hold, or no room: the SELECT * will say so itself
      }
      if (kept->spool.size() > options_.read_ahead_bytes) keeping = false;
    }
  } catch (const SqlError &e) {
    if (e.code == SQLITE_INTERRUPT) throw;
    return false;
  }
  std::vector<uint8_t> record, runs;
  try {
    encode_value(SqlValue::integer(records), count.fields[0], forms_, &record);
  } catch (const HostError &) {
    return false;
  }
  if (level_has_null_map(info_.host_level)) record.push_back(0xF0);
  append_runs(record.data(), record.size(), &runs);
  ReplyWriter writer(reply);
  if (writer.put(open_reply(kSelectAccepted, count.fields, forms_)) && writer.put(runs) && writer.finish())
    metrics::registry().records.add(metrics::Direction::ToPc, 1);
  if (keeping) {
    kept->records = records;
    kept->spool.close();
    kept->statement = ahead;
    kept->fields = plan.fields;
    kept_ = std::move(kept);
  }
  return true;
}

void HostSession::send_kept(KeptReply &kept, ReplyChannel &reply) {
  ReplyWriter writer(reply);
  if (!writer.put(open_reply(kSelectAccepted, kept.fields, forms_))) return;
  SpoolSender sender(kept.spool, record_length(kept.fields, forms_, level_has_null_map(info_.host_level)), writer,
                     reply);
  try {
    if (!sender.finish()) return;  // the PC interrupted: stop at once
    metrics::registry().records.add(metrics::Direction::ToPc, static_cast<uint64_t>(kept.records));
  } catch (const HostError &e) {
    return fail_reply(writer, reply, e.what());
  }
  writer.finish();
}

// The whole listing is built before the reply starts, so an error in the statement or the
// catalogue still reaches statement() and goes out as a plain report.
void HostSession::extract(const std::string &ansi, ReplyChannel &reply) {
  const Listing listing = extract_listing(parse_extract(ansi), catalogue_, forms_);
  ReplyWriter writer(reply);
  if (!writer.put(open_reply(kExtractAccepted, listing.fields, forms_))) return;
  std::vector<uint8_t> record, runs;
  for (const auto &row : listing.rows) {
    record.clear();
    // Values and field descriptions are paired by index, so a row must not have more values than
    // listing.fields has entries.
    for (size_t i = 0; i < row.size(); ++i) encode_value(row[i], listing.fields[i], forms_, &record);
    runs.clear();
    append_runs(record.data(), record.size(), &runs);
    if (!writer.put(runs)) return;
  }
  writer.finish();
}

void HostSession::replace(const std::string &ansi, ReplyChannel &reply) {
  std::unique_ptr<Upload> up =
      open_upload(parse_replace(ansi), db_, catalogue_, locks_, options_.member_wait_ms, info_.user);
  up->form.null_map = level_has_null_map(info_.host_level);
  up->form.ignore_decimal_errors = ignore_decimal_errors_;
  up->form.forms = forms_;
  up->record_length = upload_record_length(up->described, up->form);
  ReplyWriter writer(reply);
  writer.put(open_reply(kReplaceAccepted, up->described, forms_));
  writer.finish();
  upload_ = std::move(up);
}

void HostSession::options(const std::string &ansi, ReplyChannel &reply) {
  // Tested before parsing, so a host without OPTIONS gives the same answer to valid and invalid
  // texts.
  if (!options_.options_supported) {
    const size_t at = ansi.find_first_not_of(' ');
    throw HostError("IWS2501 OPTIONS statement not supported on this system.",
                    at == std::string::npos ? 0 : static_cast<int>(at));
  }
  // Parsing is finished before anything is assigned, so an invalid statement leaves the earlier
  // options untouched. Options the statement does not name keep their values.
  const OptionsStatement o = parse_options(ansi);
  if (o.ignore_decimal_errors) ignore_decimal_errors_ = *o.ignore_decimal_errors;
  if (o.time) forms_.time = *o.time;
  if (o.time_sep) forms_.time_sep = *o.time_sep;
  if (o.date) forms_.date = *o.date;
  if (o.date_sep) forms_.date_sep = *o.date_sep;
  const std::vector<uint8_t> done = status_report(0, "");
  reply.send(done.data(), done.size());
}

std::vector<uint8_t> HostSession::data(const uint8_t *message, size_t length) {
  auto reject = [&](const std::string &utf8, int offset) {
    abandon_upload();
    return error_report(utf8, offset);
  };
  if (!upload_) return reject("IWS9826 No REPLACE statement is open for these data.", -1);
  Upload &up = *upload_;
  const size_t declared = length >= 2 ? (message[0] << 8 | message[1]) : 0;
  if (length < 4 || declared != length) return reject("IWS9825 Data message length does not match its header.", -1);
  up.bytes += length;
  up.staged.add(length);
  if (up.bytes > options_.max_upload_bytes) {
    metrics::registry().limits.add(metrics::Limit::UploadBytes);
    return reject("IWS9828 Upload too large: the host takes at most " + std::to_string(options_.max_upload_bytes) +
                      " bytes of data in one statement. Member " + up.member_name + " of file " + up.file.qualified() +
                      " not changed.",
                  -1);
  }
  const size_t body = length - 4;
  if (up.record_length == 0 || body % up.record_length != 0)
    return reject("IWS9825 Data message of " + std::to_string(body) + " bytes does not hold whole records of " +
                      std::to_string(up.record_length) + " bytes.",
                  -1);
  try {
    for (size_t at = 4; at < length; at += up.record_length) {
      decode_record(message + at, up.described, up.form, up.records + 1, &up.values);
      ++up.records;
      if (up.store_error.empty()) stage(up);
    }
  } catch (const HostError &e) {
    return reject(e.what(), -1);
  } catch (const std::exception &e) {
    return reject("IWS9825 Data message is not valid.", -1);
  }
  return {};
}

// A record that cannot be staged refuses the upload when it ends, with the
// rest of the data still checked as they come.
void HostSession::stage(Upload &up) {
  sqlite3_stmt *insert = up.insert->handle();
  // SQLITE_STATIC tells SQLite not to copy, so the bytes in up.values must stay in place until the
  // insert has run. The bindings are kept after a run, so each record has to set every value
  // again.
  for (size_t i = 0; i < up.values.size(); ++i)
    bind_value(insert, static_cast<int>(i + 1), up.values[i], SQLITE_STATIC);
  // Sequence numbers go up in hundreds and stop at the largest six-digit number: record 1 gets
  // 100, record 9999 gets 999900, and from record 10000 on it is 999999. Parameter 0 means the
  // insert takes no sequence number.
  if (up.sequence_parameter)
    sqlite3_bind_int64(insert, up.sequence_parameter, std::min<int64_t>(up.records * 100, 999999));
  try {
    up.insert->run_keeping_bindings();
  } catch (const SqlError &e) {
    up.store_error = e.what();
  }
}

std::vector<uint8_t> HostSession::end_statement() {
  if (!upload_) return {};
  const std::unique_ptr<Upload> up = std::move(upload_);
  std::vector<uint8_t> refusal;
  up->insert.reset();
  if (up->store_error.empty()) {
    try {
      up->staging->commit();
      store_upload(*up, db_, catalogue_, turns_);
      metrics::registry().records.add(metrics::Direction::FromPc, static_cast<uint64_t>(up->records));
    } catch (const SqlError &e) {
      up->store_error = e.what();
    } catch (const HostError &e) {
      refusal = error_report(e.what(), -1);
    }
  }
  if (!up->store_error.empty())
    refusal = error_report("IWS9899 Database error: " + up->store_error + ". Member " + up->member_name + " of file " +
                               up->file.qualified() + " not changed.",
                           -1);
  up->staging.reset();
  sqlite3_exec(db_.handle(), "DROP TABLE IF EXISTS temp.upload", nullptr, nullptr, nullptr);
  return refusal;
}

void HostSession::end_conversation() {
  abandon_upload();
  kept_.reset();
}

// Rolls back the staging, and with it the staging table.
void HostSession::abandon_upload() { upload_.reset(); }

namespace {

// Stands in for a session whose database could not be opened.
class UnavailableSession : public Session {
 public:
  void statement(const uint8_t *, size_t, ReplyChannel &reply) override {
    send_error(reply, "IWS9899 The host database is not available.", -1);
  }
  std::vector<uint8_t> data(const uint8_t *, size_t) override {
    return status_report(kErrorWithoutOffset, "IWS9899 The host database is not available.");
  }
  std::vector<uint8_t> end_statement() override { return {}; }
  void end_conversation() override {}
};

}  // namespace

std::unique_ptr<Session> unavailable_session() { return std::make_unique<UnavailableSession>(); }

namespace {

class HostEngine : public StatementEngine {
 public:
  HostEngine(std::string path, DatabaseOptions options) : path_(std::move(path)), options_(options) {}
  // A connection of its own reads the schema: the file is there, readable
  // and a database. The size is the file's with its write-ahead log.
  DatabaseFacts database_facts() override {
    DatabaseFacts facts;
    facts.backend = "sqlite";
    Db probe;
    std::string error;
    if (probe.open(path_, false, &error)) {
      sqlite3_busy_timeout(probe.handle(), kProbeWaitMs);
      facts.answers =
          sqlite3_exec(probe.handle(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    struct stat st;
    for (const std::string &file : {path_, path_ + "-wal"})
      if (::stat(file.c_str(), &st) == 0) facts.size_bytes += static_cast<uint64_t>(st.st_size);
    return facts;
  }
  std::unique_ptr<Session> open_session(const SessionInfo &info) override {
    auto s = std::make_unique<HostSession>(path_, options_, info, locks_, turns_);
    std::string error;
    if (!s->open(&error)) {
      std::fprintf(stderr, "tarnhost: cannot open %s: %s\n", path_.c_str(), error.c_str());
      return unavailable_session();
    }
    return s;
  }

 private:
  // How long the probe waits for a database another connection locks.
  static constexpr int kProbeWaitMs = 1000;
  std::string path_;
  DatabaseOptions options_;
  MemberLocks locks_;
  WriteTurns turns_;
};

}  // namespace
}  // namespace db

bool prepare_database(const std::string &path, bool create, std::string *error) {
  db::Db d;
  if (!d.open(path, create, error)) return false;
  try {
    // The WAL mode is stored in the database file, so it also holds for the sessions' later
    // connections. With it a long download does not block a writer, nor the writer the download.
    d.exec("PRAGMA journal_mode=WAL");
    db::Catalogue(d).ensure_schema();
  } catch (const db::SqlError &e) {
    *error = e.what();
    return false;
  }
  return true;
}

std::unique_ptr<StatementEngine> open_database_engine(const std::string &path, const DatabaseOptions &options,
                                                      std::string *error) {
  // Opens the file once and closes it again, so an unusable path is reported here and not at the
  // first conversation.
  if (!prepare_database(path, false, error)) return nullptr;
  return std::make_unique<db::HostEngine>(path, options);
}

}  // namespace tarn::host
