/*
 * Serves one PC's statements over one PostgreSQL connection. statement turns the EBCDIC text into
 * the PC's character set, run chooses the handler by the kind of statement, and what a handler
 * throws becomes the error reply. SELECT, EXTRACT and OPTIONS are done within the call. REPLACE
 * leaves upload_ set, with a transaction and a COPY open on the connection: data adds records to
 * it and end_statement commits it. A new statement or a rejected message abandons the upload
 * first, because the connection can run nothing else while the COPY is open.
 */
#include "pg_session.h"

#include <algorithm>
#include <cstdio>

#include "charset.h"
#include "hex_digits.h"
#include "host_error.h"
#include "metrics.h"
#include "parser.h"
#include "reply_stream.h"
#include "result_spool.h"
#include "session.h"
#include "status_report.h"
#include "translator.h"

namespace tarn::host::pg {

using db::HostError;
using db::MemberInfo;

namespace {

// The SQLSTATE of a cancelled query. statement sends no reply for it, while an upload that meets
// it reports the text pg_error_text has for it.
constexpr char kQueryCanceled[] = "57014";
// COPY text gathered before it goes to the server.
constexpr size_t kCopyChunk = 1 << 16;

// A reply under way ends with the error: what is held goes out first.
void fail_reply(db::ReplyWriter &writer, ReplyChannel &reply, const std::string &utf8_message) {
  if (!writer.finish()) return;
  const std::vector<uint8_t> report = db::error_report(utf8_message, -1);
  reply.fail(report.data(), report.size());
}

}  // namespace

// Goes from the particular to the general: a lost connection, a message of the server's own
// functions, a listed SQLSTATE, a class of them, then a general text. The order matters for 22003:
// raised by dec_fit it keeps that function's text about an intermediate result, raised by
// PostgreSQL itself it gets the one from the table.
std::string pg_error_text(const PgError &e) {
  if (e.connection_lost) return "IWS9899 The host database is not available.";
  // Errors of the server's own SQL functions are host messages already.
  if (e.primary.rfind("IWS", 0) == 0) return e.primary;
  struct Known {
    const char *sqlstate;
    const char *host;
  };
  static const Known kKnown[] = {
      {"22003", "IWS9841 Arithmetic overflow: a result has more digits than the host can hold."},
      {"54001", "IWS9840 Statement too complex: its expressions are nested too deeply for the host."},
      {"54000", "IWS9840 Statement too complex: it expands to more than the host can run."},
      {"54011", "IWS9840 Statement too complex: it has too many fields."},
      {"53100", "IWS9899 The host database is full."},
      {"53200", "IWS9899 The host has not enough storage to run the statement."},
      {"40001", "IWS9899 The host database is in use; try again later."},
      {"40P01", "IWS9899 The host database is in use; try again later."},
      {"55P03", "IWS9899 The host database is in use; try again later."},
      {"57014", "IWS9843 Statement stopped."},
  };
  for (const Known &k : kKnown)
    if (e.sqlstate == k.sqlstate) return k.host;
  // Class 08 holds the connection errors, and 57P those of a server shutting down or starting.
  // 57014, a cancelled query, does not begin with 57P and has its own entry above.
  if (e.sqlstate.rfind("08", 0) == 0 || e.sqlstate.rfind("57P", 0) == 0)
    return "IWS9899 The host database is not available.";
  return "IWS9899 Database error while running the statement.";
}

bool PgSession::open(const std::string &conninfo, std::string *error) {
  if (!conn_.connect(conninfo, error)) return false;
  try {
    // The role's search path makes the library list; the translated
    // statements then find the server's functions first.
    const PgResult list = conn_.exec("SELECT unnest(current_schemas(false))");
    // The list must be read before the search path is set below; after that, current_schemas would
    // name the server's schemas instead of the role's. The argument false leaves out the schemas
    // PostgreSQL searches implicitly.
    std::vector<std::string> schemas;
    for (int i = 0; i < list.rows(); ++i) schemas.push_back(list.text(i, 0));
    // The other settings fix the text form in which values come back, whatever the defaults of the
    // role or the database are.
    conn_.exec_script(
        "SET search_path = tarnhost, pg_catalog; SET datestyle = ISO; SET bytea_output = hex;"
        " SET client_encoding = UTF8; SET extra_float_digits = 3");
    // Made only once the connection is set up. select, extract and replace use catalogue_ without
    // a check, so no statement may be run unless open returned true.
    catalogue_ = std::make_unique<PgCatalogue>(conn_, schemas);
    if (info_.check_authority) catalogue_->check_authority_of(info_.user);
  } catch (const PgError &e) {
    *error = e.message;
    return false;
  }
  return true;
}

void PgSession::statement(const uint8_t *text, size_t length, ReplyChannel &reply) {
  // An open upload ends here even if the new statement turns out to be invalid.
  abandon_upload();
  std::string ansi(length, '\0');
  charset::ebcdic_to_ansi(text, reinterpret_cast<uint8_t *>(&ansi[0]), length);
  try {
    run(ansi, reply);
  } catch (const HostError &e) {
    db::send_error(reply, e.what(), e.offset);
  } catch (const PgError &e) {
    if (e.sqlstate == kQueryCanceled) return;  // the PC stopped it: nothing more to say
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    db::send_error(reply, pg_error_text(e), -1);
  } catch (const std::exception &e) {
    db::send_error(reply, "IWS9801 Statement is not valid: a value in it is out of range.", -1);
  }
}

void PgSession::run(const std::string &ansi, ReplyChannel &reply) {
  const db::StatementKind kind = db::statement_kind(ansi);
  // Counted before it runs, so statements that fail or are not recognized are counted too.
  db::count_statement(kind);
  switch (kind) {
    case db::StatementKind::kSelect:
      return select(ansi, reply);
    case db::StatementKind::kExtract:
      return extract(ansi, reply);
    case db::StatementKind::kReplace:
      return replace(ansi, reply);
    case db::StatementKind::kOptions:
      return options(ansi, reply);
    case db::StatementKind::kUnknown:
      break;
  }
  // The error points at the first character that is not blank: 2 for a text with two leading
  // blanks, 0 for one that is empty or all blank.
  const size_t at = ansi.find_first_not_of(' ');
  throw HostError("IWS9800 Statement not recognized: SELECT, EXTRACT, REPLACE or OPTIONS expected.",
                  at == std::string::npos ? 0 : static_cast<int>(at));
}

// As on SQLite: the records are coded into a spool while the statement
// reads, one row at a time, and sent once the read has ended; a record that
// its fields cannot hold ends the reply after the records before it.
void PgSession::select(const std::string &ansi, ReplyChannel &reply) {
  // What is thrown before the reply is opened reaches the PC as a plain error from statement. Once
  // open_reply has been put, an error has to go through fail_reply instead.
  const db::SelectPlan plan =
      db::translate_select(db::parse_select(ansi), *catalogue_, forms_, db::SqlDialect::kPostgres);
  db::ResultSpool spool;
  std::string failure;
  int64_t number = 0;
  const bool null_map = level_has_null_map(info_.host_level);
  std::vector<uint8_t> record, nulls;
  conn_.start_rows(plan.sql, plan.params);
  auto stop = [&reply] { return reply.stop_requested(); };
  for (PgResult row = conn_.next_row(stop); row.rows() == 1; row = conn_.next_row(stop)) {
    // After a failure the remaining rows are still fetched but dropped, so that the query ends and
    // the connection is free again. number stays at the record that failed.
    if (!failure.empty()) continue;
    record.clear();
    nulls.clear();
    ++number;
    try {
      for (size_t i = 0; i < plan.fields.size(); ++i) {
        const db::FieldDef &f = plan.fields[i];
        const int col = static_cast<int>(i);
        const bool null = row.is_null(0, col);
        // A null has no form of its own in the record: the field's default value takes its place,
        // and only the null map tells the two apart.
        const SqlValue v = null ? db::default_value(f) : stored_value(row.data(0, col), row.length(0, col), f);
        // A bytea has no length of its own: one longer than its field is
        // refused, never cut.
        if (f.type == db::kHex && v.s.size() > static_cast<size_t>(f.length))
          throw HostError("IWS9841 Value of " + std::to_string(v.s.size()) + " bytes does not fit field " + f.name +
                          " of " + std::to_string(f.length) + " bytes");
        db::encode_value(v, f, forms_, &record);
        // One EBCDIC digit for each field, 1 for null and 0 otherwise. Three fields with a null in
        // the middle give F0 F1 F0, added behind the record if the host level has a null map.
        nulls.push_back(null ? 0xF1 : 0xF0);
      }
    } catch (const HostError &e) {
      // record may be half filled at this point; leaving the round here keeps it out of the spool,
      // which holds whole records of one length.
      failure = std::string(e.what()) + " in record " + std::to_string(number) + ".";
      continue;
    }
    if (null_map) record.insert(record.end(), nulls.begin(), nulls.end());
    spool.write(record);
  }
  // With the first record at fault there is nothing to send before the error, so it becomes a
  // plain error reply. If record 4 fails, records 1 to 3 are sent, counted as three, and the error
  // follows them.
  if (!failure.empty() && number == 1) throw HostError(failure);
  db::ReplyWriter writer(reply);
  if (!writer.put(db::open_reply(db::kSelectAccepted, plan.fields, forms_))) return;
  db::SpoolSender sender(spool, db::record_length(plan.fields, forms_, null_map), writer, reply);
  try {
    if (!sender.finish()) return;
    metrics::registry().records.add(metrics::Direction::ToPc,
                                    static_cast<uint64_t>(failure.empty() ? number : number - 1));
  } catch (const HostError &e) {
    return fail_reply(writer, reply, e.what());
  }
  if (!failure.empty()) return fail_reply(writer, reply, failure);
  writer.finish();
}

void PgSession::extract(const std::string &ansi, ReplyChannel &reply) {
  // The whole listing is built before the reply is opened, so an error in building it is still a
  // plain error reply.
  const db::Listing listing = db::extract_listing(db::parse_extract(ansi), *catalogue_, forms_);
  db::ReplyWriter writer(reply);
  if (!writer.put(db::open_reply(db::kExtractAccepted, listing.fields, forms_))) return;
  std::vector<uint8_t> record, runs;
  for (const auto &row : listing.rows) {
    record.clear();
    for (size_t i = 0; i < row.size(); ++i) db::encode_value(row[i], listing.fields[i], forms_, &record);
    runs.clear();
    // Each row is coded as a full record first and then added to the reply in the form append_runs
    // gives it.
    db::append_runs(record.data(), record.size(), &runs);
    if (!writer.put(runs)) return;
  }
  writer.finish();
}

void PgSession::options(const std::string &ansi, ReplyChannel &reply) {
  if (!options_.options_supported) {
    const size_t at = ansi.find_first_not_of(' ');
    throw HostError("IWS2501 OPTIONS statement not supported on this system.",
                    at == std::string::npos ? 0 : static_cast<int>(at));
  }
  // The whole statement is parsed before a setting is touched, so an invalid one changes nothing.
  // Settings it does not name keep their values, and the others hold for the later statements of
  // the session.
  const db::OptionsStatement o = db::parse_options(ansi);
  if (o.ignore_decimal_errors) ignore_decimal_errors_ = *o.ignore_decimal_errors;
  if (o.time) forms_.time = *o.time;
  if (o.time_sep) forms_.time_sep = *o.time_sep;
  if (o.date) forms_.date = *o.date;
  if (o.date_sep) forms_.date_sep = *o.date_sep;
  const std::vector<uint8_t> done = status_report(0, "");
  reply.send(done.data(), done.size());
}

// For errors met while storing records. Classes 23 (constraints) and 22 (data) are tested before
// pg_error_text, so a 22003 speaks here of a value in a record and not of arithmetic in a
// statement.
std::string store_error_text(const PgError &e) {
  if (e.sqlstate.rfind("23", 0) == 0)
    return "IWS9899 A record breaks a rule of the host database (a key, a check or a reference).";
  if (e.sqlstate.rfind("22", 0) == 0) return "IWS9899 A record holds a value the host database refuses.";
  return pg_error_text(e);
}

// REPLACE: into a table of the database (one member), or into a file the
// server created, whose members it may create, or a new file.
void PgSession::replace(const std::string &ansi, ReplyChannel &reply) {
  const db::ReplaceStatement s = db::parse_replace(ansi);
  const db::FileRef &into = s.into;
  // True when no single library is named and the file is looked for along a library list.
  const bool list = into.library.empty() || into.library == "*LIBL" || into.library == "*USRLIBL";
  std::optional<db::FileInfo> existing;
  try {
    existing = catalogue_->resolve_file(into.library, into.file, into.offset);
  } catch (const HostError &) {
    // A file that is not found is no error if the statement is to create it. The library must then
    // be named and exist; if the named one does not, the error of the lookup stands.
    if (!s.create_file || (!list && !catalogue_->library(into.library))) throw;
    if (list) throw HostError("IWS9811 A library must be named to create file " + into.file + ".", into.offset);
  }
  if (existing && s.create_file)
    throw HostError("IWS9815 File " + existing->qualified() + " already exists.", into.offset);
  // Replacing records needs the right to change the file, and creating a file the right to change
  // its library. A new member in an existing file needs both, the second being checked further
  // down.
  if (existing)
    catalogue_->require(*existing, Authority::kChange, into.offset);
  else
    catalogue_->require_library(into.library, Authority::kChange, into.offset);

  // Filled in aside and moved to upload_ only after the checks have passed, so an error thrown
  // before that leaves no upload open.
  auto up = std::make_unique<PgUpload>();
  if (existing) {
    up->file = *existing;
  } else {
    if (!db::valid_name(into.file)) throw HostError("IWS9801 File name " + into.file + " is not valid.");
    up->file.library = into.library;
    up->file.name = into.file;
    up->file.source = s.source;
    up->file.text = s.file_text;
    up->file.pubaut = s.pubaut;
    up->file.fields = db::normalized_fields(into.file, db::new_upload_fields(s, *catalogue_));
    up->create_file = true;
  }
  db::choose_upload_fields(s, up->file.fields, up->file.source, &up->described, &up->columns);
  const bool may_create_member = s.create_member || (s.create_file && into.member.empty());
  std::optional<MemberInfo> member;
  if (existing) {
    try {
      member = catalogue_->resolve_member(*existing, into.member, into.offset);
    } catch (const HostError &) {
      // A table without a member column cannot be given new members, so there the failed lookup is
      // final.
      if (!may_create_member || existing->member_column.empty()) throw;
    }
  }
  // Without a member found, an empty name or *FIRST stands for the file's own name: an upload into
  // a new file ORDERS that names no member creates member ORDERS.
  up->member_name =
      member ? member->name : (into.member.empty() || into.member == "*FIRST" ? up->file.name : into.member);
  if (!member) {
    if (!db::valid_name(up->member_name))
      throw HostError("IWS9801 Member name " + up->member_name + " is not valid.", into.offset);
    if (existing) catalogue_->require_library(up->file.library, Authority::kChange, into.offset);
    up->create_member = true;
    up->member_text = s.member_text;
  }
  up->form.null_map = level_has_null_map(info_.host_level);
  up->form.ignore_decimal_errors = ignore_decimal_errors_;
  up->form.forms = forms_;
  up->record_length = db::upload_record_length(up->described, up->form);
  // Set before open_copy runs, because abandon_upload rolls back only when upload_ is set.
  upload_ = std::move(up);
  try {
    open_copy(*upload_);
  } catch (const PgError &e) {
    // Copied out first, as abandon_upload destroys the upload they are taken from.
    const std::string member_name = upload_->member_name, file_name = upload_->file.qualified();
    const std::string not_changed = upload_->not_changed();
    abandon_upload();
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    // 55P03 is reported when lock_timeout runs out, here while waiting for a lock that another
    // upload holds.
    if (e.sqlstate == "55P03")
      throw HostError(
          "IWS9827 Member " + member_name + " of file " + file_name + " is in use by another upload; try again later.",
          into.offset);
    throw HostError(store_error_text(e) + not_changed);
  } catch (const HostError &) {
    abandon_upload();
    throw;
  }
  // The PC is told to send only now that the COPY is open; the reply describes the fields it has
  // to send, in their order.
  db::ReplyWriter writer(reply);
  writer.put(db::open_reply(db::kReplaceAccepted, upload_->described, forms_));
  writer.finish();
}

// Opens the transaction, creates what the statement asks for, clears the
// member and starts the COPY: the member's name and record numbers where
// the file has members, the sent fields, a source file's sequence numbers
// when they are not sent, and the defaults of the other fields (left to
// the table's own defaults where the field may be null).
void PgSession::open_copy(PgUpload &up) {
  // One upload of a member at a time, on every server of the database: the
  // next one clears the member only once this one has ended.
  conn_.exec_script("BEGIN; SET LOCAL lock_timeout = " + std::to_string(options_.member_wait_ms));
  // The lock lasts until the transaction ends, so it covers the whole upload. The key is a hash of
  // the names: two members that happen to share one merely wait for each other.
  conn_.exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
             {SqlValue::text(up.file.qualified() + "(" + up.member_name + ")")});
  if (up.create_file)
    up.file = catalogue_->create_file(up.file.library, up.file.name, up.file.source, up.file.text, up.file.pubaut,
                                      up.file.fields, db::upper(info_.user));
  if (up.create_member) catalogue_->create_member(up.file, up.member_name, up.member_text);
  const db::FileInfo &f = up.file;
  const auto sent = [&up](size_t c) {
    return std::find(up.columns.begin(), up.columns.end(), static_cast<int>(c)) != up.columns.end();
  };
  // The columns are listed in the order in which data writes the values of a row: member and
  // record number, the fields sent, the sequence number, then the fixed defaults. A change to one
  // order must be made in the other too.
  std::string list;
  if (!f.member_column.empty()) {
    list = f.member_column + ", " + f.order_column;
    up.prefix = copy_text(SqlValue::text(up.member_name), db::FieldDef()) + "\t";
  }
  for (const int c : up.columns) list += (list.empty() ? "" : ", ") + f.columns[c];
  up.sequence = f.source && !sent(0);
  if (up.sequence) list += ", " + f.columns[0];
  for (size_t c = 0; c < f.fields.size(); ++c) {
    // Skipped are fields that may be null, those that are sent, and the sequence number, which is
    // in the list already.
    if (f.fields[c].nullable || sent(c) || (up.sequence && c == 0)) continue;
    list += ", " + f.columns[c];
    up.fixed += "\t" + copy_text(db::default_value(f.fields[c]), f.fields[c]);
  }
  // A table without members is cleared as a whole. The deletion is part of the transaction, so a
  // rollback brings the old records back.
  if (f.member_column.empty())
    conn_.exec("DELETE FROM " + f.relation);
  else
    conn_.exec("DELETE FROM " + f.relation + " WHERE " + f.member_column + " = $1", {SqlValue::text(up.member_name)});
  conn_.copy_start("COPY " + f.relation + "(" + list + ") FROM STDIN");
}

// Returns nothing when the message was taken, or else an error report. By then reject has given up
// the upload, so any further data message is answered with IWS9826.
std::vector<uint8_t> PgSession::data(const uint8_t *message, size_t length) {
  auto reject = [&](const std::string &utf8) {
    abandon_upload();
    return db::error_report(utf8, -1);
  };
  if (!upload_) return reject("IWS9826 No REPLACE statement is open for these data.");
  PgUpload &up = *upload_;
  // The first two bytes give the length of the message, high byte first, including the four bytes
  // of the header. 00 54 means 84 bytes, of which 80 are records: two of 40 bytes each.
  const size_t declared = length >= 2 ? (message[0] << 8 | message[1]) : 0;
  if (length < 4 || declared != length) return reject("IWS9825 Data message length does not match its header.");
  up.bytes += length;
  if (up.bytes > options_.max_upload_bytes)
    return reject("IWS9828 Upload too large: the host takes at most " + std::to_string(options_.max_upload_bytes) +
                  " bytes of data in one statement." + up.not_changed());
  const size_t body = length - 4;
  // The test for zero comes first because the remainder would otherwise divide by zero.
  if (up.record_length == 0 || body % up.record_length != 0)
    return reject("IWS9825 Data message of " + std::to_string(body) + " bytes does not hold whole records of " +
                  std::to_string(up.record_length) + " bytes.");
  try {
    for (size_t at = 4; at < length; at += up.record_length) {
      db::decode_record(message + at, up.described, up.form, up.records + 1, &up.values);
      // Raised before it is used, so record numbers start at 1 and run on from one message to the
      // next.
      ++up.records;
      if (!up.prefix.empty()) up.rows += up.prefix + std::to_string(up.records) + "\t";
      for (size_t i = 0; i < up.values.size(); ++i) {
        if (i) up.rows += '\t';
        up.rows += copy_text(up.values[i], up.described[i]);
      }
      // Sequence numbers go up by 100 in unscaled form and are written with two decimals: record 3
      // gives 300. From record 10000 on the value stays at 999999, the most that six digits hold.
      if (up.sequence)
        up.rows += "\t" + db::format_fixed(db::Decimal::from_int(std::min<int64_t>(up.records * 100, 999999)), 2);
      // fixed begins with its own tab, or is empty, so it follows the last value directly; the
      // line feed ends the COPY row.
      up.rows += up.fixed + "\n";
    }
    // Rows are gathered across messages and sent on in larger pieces. What is left below the limit
    // at the end is sent by end_statement.
    if (up.rows.size() >= kCopyChunk) {
      conn_.copy_put(up.rows);
      up.rows.clear();
    }
  } catch (const HostError &e) {
    return reject(e.what());
  } catch (const PgError &e) {
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    return reject(pg_error_text(e) + up.not_changed());
  } catch (const std::exception &e) {
    return reject("IWS9825 Data message is not valid.");
  }
  return {};
}

std::vector<uint8_t> PgSession::end_statement() {
  // Also the case after a rejected message, whose error data has already returned.
  if (!upload_) return {};
  // Taken out of the session first, so that no upload is left open whether the commit succeeds or
  // fails.
  const std::unique_ptr<PgUpload> up = std::move(upload_);
  try {
    if (!up->rows.empty()) conn_.copy_put(up->rows);
    // Errors in rows already sent may show up only when the COPY ends, so the commit and the count
    // of records have to wait for it.
    conn_.copy_end();
    conn_.exec("COMMIT");
    metrics::registry().records.add(metrics::Direction::FromPc, static_cast<uint64_t>(up->records));
    return {};
  } catch (const PgError &e) {
    std::fprintf(stderr, "tarnhost: database error: %s\n", e.what());
    try {
      conn_.exec("ROLLBACK");
    } catch (const PgError &) {
      // The connection is gone, and the transaction with it.
    }
    return db::error_report(store_error_text(e) + up->not_changed(), -1);
  }
}

// Abandons the COPY and rolls back: the table keeps its records.
void PgSession::abandon_upload() {
  if (!upload_) return;
  upload_.reset();
  try {
    // libpq gives PQTRANS_ACTIVE while a command such as the COPY is in progress. If open_copy
    // failed before starting it, there is no COPY to end and only the rollback is due, which also
    // releases the lock on the member.
    if (PQtransactionStatus(conn_.handle()) == PQTRANS_ACTIVE) conn_.copy_end("upload abandoned");
    conn_.exec("ROLLBACK");
  } catch (const PgError &) {
    // The connection is gone, and the transaction with it.
  }
}

}  // namespace tarn::host::pg
