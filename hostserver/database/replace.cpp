// REPLACE ... INTO LIB/FILE(MEMBER): the file and member it may create, and
// the fields the PC is to send.
#include "host_error.h"
#include "session.h"

namespace tarn::host::db {
namespace {

// An empty library counts as a list too. A list can find a file but names no library to create one
// in, so open_upload refuses it for a new file.
bool list_name(const std::string &library) { return library.empty() || library == "*LIBL" || library == "*USRLIBL"; }

}  // namespace

// The fields come from the first of these that applies: the source file layout, the reference
// file, or one character field. open_upload calls this only when the file does not exist yet.
std::vector<FieldDef> new_upload_fields(const ReplaceStatement &s, HostCatalogue &catalogue) {
  if (s.source) {
    if (s.reference) throw HostError("IWS9830 A source file is created with RCDLEN, not REFFILE.", s.reference->offset);
    if (s.record_length < 13 || s.record_length > 4012)
      throw HostError("IWS9830 RCDLEN of a source file must be 13 to 4012.");
    return source_fields(s.record_length);
  }
  if (s.reference) {
    const FileInfo ref = catalogue.resolve_file(s.reference->library, s.reference->file, s.reference->offset);
    catalogue.require(ref, Authority::kUse, s.reference->offset);
    if (s.star) return ref.fields;
    std::vector<FieldDef> out;
    // The new file takes its fields in the order of the statement, not of the reference file. A
    // name given twice passes here and is refused by choose_upload_fields.
    for (size_t i = 0; i < s.fields.size(); ++i) {
      const FieldDef *found = nullptr;
      for (const FieldDef &f : ref.fields)
        if (f.name == s.fields[i]) found = &f;
      if (!found)
        throw HostError("IWS9809 Field " + s.fields[i] + " not found in reference file " + ref.qualified() + ".",
                        s.field_offsets[i]);
      out.push_back(*found);
    }
    return out;
  }
  // Without a reference the whole record is one character field named after the file: RCDLEN 80
  // for file ORDERS gives a field ORDERS of length 80.
  if (s.record_length < 1 || s.record_length > 4000)
    throw HostError("IWS9830 A new data file needs REFFILE, or RCDLEN from 1 to 4000.");
  FieldDef f;
  f.name = s.into.file;
  f.type = kChar;
  f.length = s.record_length;
  return {f};
}

namespace {

// Columns are named by position, not by field: 3 gives "c1, c2, c3". The staging table and the
// file's own table share these names, so field index c is column c + 1 in both.
std::string column_list(size_t count) {
  std::string columns;
  for (size_t c = 0; c < count; ++c) columns += (c ? ", c" : "c") + std::to_string(c + 1);
  return columns;
}

// The staging table, one column for each field of the file, and the INSERT
// of one record into it. Fields that are not sent take their defaults (null
// where allowed); a source file numbers its records when the PC sends only
// the text.
void open_staging(Db &db, Upload *up) {
  const FileInfo &f = up->file;
  up->staging = std::make_unique<Transaction>(db, Transaction::kDeferred);
  db.exec("DROP TABLE IF EXISTS temp.upload; CREATE TEMP TABLE upload(" + column_list(f.fields.size()) + ")");
  std::vector<std::string> sources(f.fields.size());
  // Parameters are numbered in the order the PC sends the fields but placed at the file's columns.
  // For a file A, B, C of which C and A are sent, the list is ?2, empty, ?1; if B allows no null
  // its default becomes ?3, giving VALUES(?2, ?3, ?1).
  for (size_t i = 0; i < up->columns.size(); ++i) sources[up->columns[i]] = "?" + std::to_string(i + 1);
  int parameters = static_cast<int>(up->columns.size());
  std::vector<std::pair<int, SqlValue>> defaults;
  for (size_t c = 0; c < f.fields.size(); ++c) {
    if (!sources[c].empty()) continue;
    // Tested before nullable, so that a sequence the PC does not send is numbered even if the
    // field allows null. sequence_parameter stays 0 when it is sent.
    if (f.source && f.fields[c].name == kSourceSequence) {
      sources[c] = "?" + std::to_string(++parameters);
      up->sequence_parameter = parameters;
    } else if (f.fields[c].nullable) {
      sources[c] = "NULL";
    } else {
      sources[c] = "?" + std::to_string(++parameters);
      defaults.emplace_back(parameters, default_value(f.fields[c]));
    }
  }
  std::string values;
  for (size_t c = 0; c < f.fields.size(); ++c) values += (c ? ", " : "") + sources[c];
  up->insert = std::make_unique<Stmt>(db, "INSERT INTO temp.upload VALUES(" + values + ")");
  // Binding needs the prepared statement, hence the list collected above. SQLite keeps bindings
  // across a reset, so one binding serves each record.
  for (const auto &[parameter, value] : defaults) bind_value(up->insert->handle(), parameter, value);
}

}  // namespace

// Entry i of described and of columns belongs to the i-th field sent. Both must be empty on entry,
// because the branches that append do not clear them.
void choose_upload_fields(const ReplaceStatement &s, const std::vector<FieldDef> &fields, bool source,
                          std::vector<FieldDef> *described, std::vector<int> *columns) {
  if (source) {
    // A source file takes its text, with or without sequence and date.
    if (s.star) {
      *described = {fields[2]};
      *columns = {2};
    } else {
      for (size_t i = 0; i < s.fields.size(); ++i) {
        int k = -1;
        for (int c = 0; c < 3; ++c)
          if (fields[c].name == s.fields[i]) k = c;
        if (k < 0)
          throw HostError("IWS9809 Field " + s.fields[i] + " is not a field of a source file.", s.field_offsets[i]);
        described->push_back(fields[k]);
        columns->push_back(k);
      }
    }
  } else if (s.star) {
    *described = fields;
    for (size_t c = 0; c < fields.size(); ++c) columns->push_back(static_cast<int>(c));
  } else {
    for (size_t i = 0; i < s.fields.size(); ++i) {
      int k = -1;
      for (size_t c = 0; c < fields.size(); ++c)
        if (fields[c].name == s.fields[i]) k = static_cast<int>(c);
      if (k < 0)
        throw HostError("IWS9809 Field " + s.fields[i] + " not found in file " + s.into.file + ".", s.field_offsets[i]);
      described->push_back(fields[k]);
      columns->push_back(k);
    }
  }
  // With * the columns are all different, so field_offsets is never indexed for a statement that
  // lists no names.
  for (size_t i = 0; i < columns->size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if ((*columns)[k] == (*columns)[i])
        throw HostError("IWS9809 Field " + (*described)[i].name + " is named twice.", s.field_offsets[i]);
  // open_reply sends the field count in one byte, where 256 would turn into 0.
  if (described->size() > 255) throw HostError("IWS9807 A statement can send at most 255 fields.");
}

std::unique_ptr<Upload> open_upload(const ReplaceStatement &s, Db &db, Catalogue &catalogue, MemberLocks &locks,
                                    int wait_ms, const std::string &owner) {
  const FileRef &into = s.into;
  std::optional<FileInfo> existing;
  if (list_name(into.library)) {
    // The first library of the list that has the file wins.
    for (const std::string &lib : catalogue.library_list(into.library == "*USRLIBL"))
      if ((existing = catalogue.file(lib, into.file))) break;
  } else {
    if (!catalogue.library(into.library))
      throw HostError("IWS9811 Library " + into.library + " not found.", into.offset);
    existing = catalogue.file(into.library, into.file);
  }
  if (existing && s.create_file)
    throw HostError("IWS9815 File " + existing->qualified() + " already exists.", into.offset);
  if (!existing && !s.create_file) catalogue.resolve_file(into.library, into.file, into.offset);  // throws IWS9812
  if (!existing && list_name(into.library))
    throw HostError("IWS9811 A library must be named to create file " + into.file + ".", into.offset);
  if (existing)
    catalogue.require(*existing, Authority::kChange, into.offset);
  else
    catalogue.require_library(into.library, Authority::kChange, into.offset);

  const std::vector<FieldDef> fields = existing ? existing->fields : new_upload_fields(s, catalogue);
  const bool source = existing ? existing->source : s.source;

  auto up = std::make_unique<Upload>();
  choose_upload_fields(s, fields, source, &up->described, &up->columns);

  // Checked: what is to be created is only planned until the data end.
  up->file = existing ? *existing
                      : FileInfo{0,
                                 into.library,
                                 into.file,
                                 source,
                                 s.file_text,
                                 s.pubaut,
                                 catalogue.new_file_fields(into.library, into.file, fields),
                                 upper(owner)};
  up->into = into;
  // Creating a file with no member named implies creating its member; a named member still needs
  // create_member.
  up->may_create_member = s.create_member || (s.create_file && into.member.empty());
  up->member_text = s.member_text;
  const std::optional<MemberInfo> member = catalogue.member(up->file, into.member);
  if (!member && !up->may_create_member) catalogue.resolve_member(up->file, into.member, into.offset);  // throws
  // A member that does not exist and is unnamed or *FIRST takes the file's name: file ORDERS gets
  // member ORDERS.
  up->member_name =
      member ? member->name : (into.member.empty() || into.member == "*FIRST" ? up->file.name : into.member);
  if (!member) {
    if (!valid_name(up->member_name))
      throw HostError("IWS9801 Member name " + up->member_name + " is not valid.", into.offset);
    if (existing) catalogue.require_library(up->file.library, Authority::kChange, into.offset);
  }
  // The key is built from resolved names, so a file found through the library list and the same
  // file named outright compete for one hold. It is taken after the checks, so that a refused
  // statement never waits for it.
  up->hold = locks.hold(up->file.qualified() + "(" + up->member_name + ")", wait_ms);
  if (!up->hold)
    throw HostError("IWS9827 Member " + up->member_name + " of file " + up->file.qualified() +
                        " is in use by another upload; try again later.",
                    into.offset);
  open_staging(db, up.get());
  return up;
}

void store_upload(const Upload &up, Db &db, Catalogue &catalogue, WriteTurns &turns) {
  // Locals end in reverse order, so the transaction is over before the turn passes to the next
  // writer.
  const WriteTurns::Turn turn(turns);
  Transaction tx(db);
  const FileInfo &planned = up.file;
  // An id of 0 marks a file that open_upload only planned.
  const FileInfo file = planned.id ? planned
                                   : catalogue.create_file(planned.library, planned.name, planned.source, planned.text,
                                                           planned.pubaut, planned.fields, planned.owner);
  // Looked up again inside the write transaction, because the member may have been created or
  // removed since open_upload looked.
  std::optional<MemberInfo> member = catalogue.member(file, up.into.member);
  if (!member) {
    if (!up.may_create_member) catalogue.resolve_member(file, up.into.member, up.into.offset);  // throws
    member = catalogue.create_member(file, up.member_name, up.member_text);
  }
  // The file's table tells its members apart by m, so only this member's records are cleared.
  Stmt(db, "DELETE FROM " + file.table() + " WHERE m = ?").bind(1, member->id).run();
  const std::string columns = column_list(file.fields.size());
  // Staged rowids rise with the inserts, so sorting by them keeps the records in the order they
  // were staged.
  Stmt(db,
       "INSERT INTO " + file.table() + "(m, " + columns + ") SELECT ?, " + columns + " FROM temp.upload ORDER BY rowid")
      .bind(1, member->id)
      .run();
  tx.commit();
}

}  // namespace tarn::host::db
