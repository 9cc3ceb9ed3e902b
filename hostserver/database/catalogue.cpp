/*
 * Keeps libraries, files, fields and members as rows of the tarn_ tables, and gives each new file
 * an SQLite table of its own for the records. ensure_schema has to run before the other methods,
 * which query those tables. Lookups return an empty optional when nothing matches, while the
 * resolve_ methods build on them, accept special names such as "*LIBL" and "*FIRST", and throw
 * HostError instead. Creation runs from the checks to the insert and then takes the new rowid as
 * the id that ties the dependent rows and tables together.
 */
#include "catalogue.h"

#include <ctime>

#include "host_error.h"

namespace tarn::host::db {

const char kSourceSequence[] = "SRCSEQ";
const char kSourceDate[] = "SRCDAT";
const char kSourceData[] = "SRCDTA";

// record_length covers all three fields. Sequence number and date take 6 bytes each, so a length
// of 92 leaves 92 - 12 = 80 for the source text.
std::vector<FieldDef> source_fields(int record_length) {
  auto field = [](const char *name, HostType type, int length, int digits, int scale, const char *text) {
    return field_def(name, type, length, digits, scale, false, false, text);
  };
  return {field(kSourceSequence, kZoned, 6, 6, 2, "Sequence number"),
          field(kSourceDate, kZoned, 6, 6, 0, "Date of change"),
          field(kSourceData, kChar, record_length - 12, 0, 0, "Source text")};
}

namespace {

// Local time in a form of fixed width, largest unit first, so that comparing two texts as strings
// also compares their times. The 19 characters and the terminator fit the buffer.
std::string now_text() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  return b;
}

const char *column_type(HostType t) {
  switch (t) {
    case kHex:
      return "BLOB";
    case kChar:
    case kDate:
    case kTime:
    case kTimestamp:
      return "TEXT";
    default:
      // A column declared without a type has no affinity in SQLite, so values stay as they were
      // bound. A numeric affinity could turn a long digit string into a floating-point number and
      // lose digits.
      return "";  // numbers keep INTEGER or, past 18 digits, exact TEXT
  }
}

bool is_list_name(const std::string &library) { return library.empty() || library == "*LIBL" || library == "*USRLIBL"; }

// SQLite's ADD COLUMN has no IF NOT EXISTS form, so the column is looked up first; adding it twice
// would be an error. The names are joined into the SQL text and must be plain literals, as they
// are in ensure_schema.
void add_column_if_missing(Db &db, const char *table, const char *column, const char *definition) {
  Stmt info(db, std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?");
  info.bind(1, std::string(column));
  if (info.step()) return;
  db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + definition);
}

// library_row reads these columns by position, so the two must change together.
const char kLibraryColumns[] = "SELECT id, name, text, owner, pubaut FROM tarn_library";
Library library_row(const Stmt &s) { return Library{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)}; }

const char kFileColumns[] =
    "SELECT f.id, l.name, f.name, f.source, f.text, f.pubaut, f.owner FROM tarn_file f"
    " JOIN tarn_library l ON l.id = f.library_id";
// Reads the columns of kFileColumns by position. The {} leaves the fields empty; file and files
// fill them in afterwards through load_fields.
FileInfo file_row(const Stmt &s) {
  return FileInfo{s.integer(0), s.text(1), s.text(2), s.integer(3) != 0, s.text(4), s.text(5), {}, s.text(6)};
}

}  // namespace

// Can run at each start: tables and columns already there are left as they are. The owner columns
// and the library's pubaut are missing from the CREATE statements, so a new database gets them
// from the additions at the end too.
void Catalogue::ensure_schema() {
  db_.exec(
      "CREATE TABLE IF NOT EXISTS tarn_library(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
      " text TEXT NOT NULL DEFAULT '', portion INTEGER NOT NULL DEFAULT 0, position INTEGER);"
      "CREATE TABLE IF NOT EXISTS tarn_file(id INTEGER PRIMARY KEY, library_id INTEGER NOT NULL,"
      " name TEXT NOT NULL, source INTEGER NOT NULL, text TEXT NOT NULL DEFAULT '',"
      " pubaut TEXT NOT NULL DEFAULT '*CHANGE', created TEXT NOT NULL, UNIQUE(library_id, name));"
      "CREATE TABLE IF NOT EXISTS tarn_field(file_id INTEGER NOT NULL, pos INTEGER NOT NULL,"
      " name TEXT NOT NULL, type INTEGER NOT NULL, length INTEGER NOT NULL, digits INTEGER NOT NULL,"
      " scale INTEGER NOT NULL, varying INTEGER NOT NULL, nullable INTEGER NOT NULL,"
      " text TEXT NOT NULL DEFAULT '', PRIMARY KEY(file_id, pos));"
      "CREATE TABLE IF NOT EXISTS tarn_member(id INTEGER PRIMARY KEY, file_id INTEGER NOT NULL,"
      " name TEXT NOT NULL, text TEXT NOT NULL DEFAULT '', created TEXT NOT NULL, UNIQUE(file_id, name));"
      "CREATE TABLE IF NOT EXISTS tarn_authority(object TEXT NOT NULL, user TEXT NOT NULL,"
      " authority TEXT NOT NULL, PRIMARY KEY(object, user));");
  // Databases made before objects had owners and libraries public authorities.
  add_column_if_missing(db_, "tarn_library", "owner", "TEXT NOT NULL DEFAULT ''");
  // SQLite accepts a NOT NULL column on an existing table only with a default that is not null.
  // Rows already there take that default, so older libraries become *CHANGE for the public.
  add_column_if_missing(db_, "tarn_library", "pubaut", "TEXT NOT NULL DEFAULT '*CHANGE'");
  add_column_if_missing(db_, "tarn_file", "owner", "TEXT NOT NULL DEFAULT ''");
}

// The name has to match exactly, including case, as SQLite compares text byte by byte unless told
// otherwise.
std::optional<Library> Catalogue::library(const std::string &name) {
  Stmt s(db_, std::string(kLibraryColumns) + " WHERE name = ?");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return library_row(s);
}

std::vector<Library> Catalogue::libraries() {
  Stmt s(db_, std::string(kLibraryColumns) + " ORDER BY name");
  std::vector<Library> out;
  while (s.step()) out.push_back(library_row(s));
  return out;
}

std::vector<std::string> Catalogue::library_list(bool user_only) {
  // The numbers are those of ListPortion. Libraries created with kNone (0) are in neither list and
  // can be reached only by naming them.
  Stmt s(db_, user_only ? "SELECT name FROM tarn_library WHERE portion = 2 ORDER BY position, id"
                        : "SELECT name FROM tarn_library WHERE portion IN (1, 2) ORDER BY portion, position, id");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

int64_t Catalogue::create_library(const std::string &name, const std::string &text, ListPortion portion) {
  if (!valid_name(name)) throw HostError("IWS9801 Library name " + name + " is not valid.");
  if (library(name)) throw HostError("IWS9814 Library " + name + " already exists.");
  // The new library goes behind all the others: position is the highest in the table plus 1,
  // counted across all portions, and COALESCE makes it 1 in an empty table. Owner and public
  // authority are not named here, so they take the column defaults, "" and *CHANGE.
  Stmt s(db_,
         "INSERT INTO tarn_library(name, text, portion, position) VALUES(?, ?, ?,"
         " (SELECT COALESCE(MAX(position), 0) + 1 FROM tarn_library))");
  s.bind(1, name).bind(2, text).bind(3, static_cast<int64_t>(portion)).run();
  return db_.last_rowid();
}

std::vector<FieldDef> Catalogue::load_fields(int64_t file_id) {
  // The order by pos matters: the field at index i of the result is the one stored in column
  // c(i+1) of the file's table.
  Stmt s(db_,
         "SELECT name, type, length, digits, scale, varying, nullable, text FROM tarn_field"
         " WHERE file_id = ? ORDER BY pos");
  s.bind(1, file_id);
  std::vector<FieldDef> out;
  while (s.step()) {
    FieldDef f;
    f.name = s.text(0);
    f.type = static_cast<HostType>(s.integer(1));
    f.length = static_cast<int>(s.integer(2));
    f.digits = static_cast<int>(s.integer(3));
    f.scale = static_cast<int>(s.integer(4));
    f.varying = s.integer(5) != 0;
    f.nullable = s.integer(6) != 0;
    f.text = s.text(7);
    out.push_back(f);
  }
  return out;
}

std::optional<FileInfo> Catalogue::file(const std::string &library, const std::string &name) {
  Stmt s(db_, std::string(kFileColumns) + " WHERE l.name = ? AND f.name = ?");
  s.bind(1, library).bind(2, name);
  if (!s.step()) return std::nullopt;
  FileInfo f = file_row(s);
  f.fields = load_fields(f.id);
  return f;
}

std::vector<FileInfo> Catalogue::files(const std::string &library) {
  Stmt s(db_, std::string(kFileColumns) + " WHERE l.name = ? ORDER BY f.name");
  s.bind(1, library);
  std::vector<FileInfo> out;
  while (s.step()) out.push_back(file_row(s));
  // The fields come in a second pass, once the listing is read to its end, with one query for each
  // file.
  for (FileInfo &f : out) f.fields = load_fields(f.id);
  return out;
}

FileInfo Catalogue::resolve_file(const std::string &library, const std::string &name, int offset) {
  if (is_list_name(library)) {
    // The first hit wins, so a file in an earlier library hides one of the same name further down.
    // "*USRLIBL" searches the user portion alone; "" and "*LIBL" search the system portion first.
    for (const std::string &lib : library_list(library == "*USRLIBL"))
      if (auto f = file(lib, name)) return *f;
    throw HostError("IWS9812 File " + name + " not found in library list.", offset);
  }
  // Tested before the file so that a wrong library name is reported as IWS9811 and not as a
  // missing file. The this-> is needed because the parameter hides the method of the same name.
  if (!this->library(library)) throw HostError("IWS9811 Library " + library + " not found.", offset);
  if (auto f = file(library, name)) return *f;
  throw HostError("IWS9812 File " + name + " in library " + library + " not found.", offset);
}

std::vector<FieldDef> normalized_fields(const std::string &name, const std::vector<FieldDef> &given) {
  // The byte length of numbers and date forms follows from their type.
  std::vector<FieldDef> fields = given;
  // Lengths the caller gave for these types are overwritten, so a zoned field of 7 digits gets
  // length 7 whatever was passed. Other types keep theirs. This has to come before check_field,
  // which then sees the final lengths.
  for (FieldDef &f : fields) {
    if (f.type == kZoned) f.length = f.digits;
    if (f.type == kPacked) f.length = packed_bytes(f.digits);
    if (f.type == kDate) f.length = 10;
    if (f.type == kTime) f.length = 8;
    if (f.type == kTimestamp) f.length = 26;
  }
  if (fields.empty()) throw HostError("IWS9816 File " + name + " needs at least one field.");
  std::string why;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!check_field(fields[i], &why)) throw HostError("IWS9816 " + why);
    // Compares each field with those before it. For A, B, A the third one meets the first and
    // throws.
    for (size_t k = 0; k < i; ++k)
      if (fields[k].name == fields[i].name) throw HostError("IWS9816 Field " + fields[i].name + " is defined twice.");
  }
  return fields;
}

// Writes nothing, so it also serves to test a definition beforehand. When several things are
// wrong, the first in this order is reported: library, file name, existing file, fields.
std::vector<FieldDef> Catalogue::new_file_fields(const std::string &library, const std::string &name,
                                                 const std::vector<FieldDef> &given) {
  const auto lib = this->library(library);
  if (!lib) throw HostError("IWS9811 Library " + library + " not found.");
  if (!valid_name(name)) throw HostError("IWS9801 File name " + name + " is not valid.");
  if (file(library, name)) throw HostError("IWS9815 File " + name + " in library " + library + " already exists.");
  return normalized_fields(name, given);
}

FileInfo Catalogue::create_file(const std::string &library, const std::string &name, bool source,
                                const std::string &text, const std::string &pubaut, const std::vector<FieldDef> &given,
                                const std::string &owner) {
  // Throws before anything is written. It also proves that the library exists, which is why lib is
  // dereferenced below without a test.
  const std::vector<FieldDef> fields = new_file_fields(library, name, given);
  const auto lib = this->library(library);
  Stmt s(db_,
         "INSERT INTO tarn_file(library_id, name, source, text, pubaut, created, owner) VALUES(?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, lib->id)
      .bind(2, name)
      .bind(3, int64_t{source})
      .bind(4, text)
      .bind(5, pubaut)
      .bind(6, now_text())
      .bind(7, owner)
      .run();
  // The rowid must be taken now, because the inserts into tarn_field below change what last_rowid
  // returns. The id is also needed for f.table().
  FileInfo f{db_.last_rowid(), library, name, source, text, pubaut, fields, owner};
  // No column names are given, so the ten values must follow the order of the columns in the
  // CREATE TABLE of tarn_field.
  Stmt fs(db_, "INSERT INTO tarn_field VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  std::string columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef &d = fields[i];
    fs.bind(1, f.id)
        .bind(2, static_cast<int64_t>(i + 1))
        .bind(3, d.name)
        .bind(4, int64_t{d.type})
        .bind(5, int64_t{d.length})
        .bind(6, int64_t{d.digits})
        .bind(7, int64_t{d.scale})
        .bind(8, int64_t{d.varying})
        .bind(9, int64_t{d.nullable})
        .bind(10, d.text);
    fs.run();
    // The column number equals the pos stored above. A character field followed by a zoned one
    // yields ", c1 TEXT, c2 "; the leading comma continues the list after column m.
    columns += ", c" + std::to_string(i + 1) + " " + column_type(d.type);
  }
  // The records of all members share this table, and the index on m lets SQLite find those of one
  // member without reading the rest.
  db_.exec("CREATE TABLE " + f.table() + "(m INTEGER NOT NULL" + columns +
           ");"
           "CREATE INDEX " +
           f.table() + "_m ON " + f.table() + "(m)");
  return f;
}

std::vector<MemberInfo> Catalogue::members(const FileInfo &file) {
  Stmt s(db_, "SELECT id, name, text, created FROM tarn_member WHERE file_id = ? ORDER BY name");
  s.bind(1, file.id);
  std::vector<MemberInfo> out;
  while (s.step()) out.push_back({s.integer(0), s.text(1), s.text(2), s.text(3)});
  return out;
}

std::optional<MemberInfo> Catalogue::member(const FileInfo &file, const std::string &name) {
  // Ids grow as members are added, so the lowest id is the oldest member. Unlike members, which
  // sorts by name, this goes by age.
  const bool first = name.empty() || name == "*FIRST";
  Stmt s(db_, first ? "SELECT id, name, text, created FROM tarn_member WHERE file_id = ? ORDER BY id LIMIT 1"
                    : "SELECT id, name, text, created FROM tarn_member WHERE file_id = ? AND name = ?");
  s.bind(1, file.id);
  // The first form of the query has a single placeholder, so there is no second one to bind.
  if (!first) s.bind(2, name);
  if (!s.step()) return std::nullopt;
  return MemberInfo{s.integer(0), s.text(1), s.text(2), s.text(3)};
}

MemberInfo Catalogue::resolve_member(const FileInfo &file, const std::string &name, int offset) {
  if (auto m = member(file, name)) return *m;
  // Tells an empty file from a wrong name: without a name, the search can fail only when the file
  // has no members.
  if (name.empty() || name == "*FIRST")
    throw HostError("IWS9813 File " + file.qualified() + " has no members.", offset);
  throw HostError("IWS9813 Member " + name + " not found in file " + file.qualified() + ".", offset);
}

MemberInfo Catalogue::create_member(const FileInfo &file, const std::string &name, const std::string &text) {
  if (!valid_name(name)) throw HostError("IWS9801 Member name " + name + " is not valid.");
  if (member(file, name))
    throw HostError("IWS9817 Member " + name + " already exists in file " + file.qualified() + ".");
  // Taken once, so that the time returned is the same as the one stored.
  const std::string created = now_text();
  Stmt s(db_, "INSERT INTO tarn_member(file_id, name, text, created) VALUES(?, ?, ?, ?)");
  s.bind(1, file.id).bind(2, name).bind(3, text).bind(4, created).run();
  return MemberInfo{db_.last_rowid(), name, text, created};
}

int64_t Catalogue::record_count(const FileInfo &file, const MemberInfo &member) {
  // The table name is joined into the text because SQLite cannot bind identifiers; only the member
  // id is a parameter.
  Stmt s(db_, "SELECT COUNT(*) FROM " + file.table() + " WHERE m = ?");
  s.bind(1, member.id);
  // COUNT(*) without GROUP BY yields exactly one row, 0 for a member without records, so the end
  // of the rows is not tested.
  s.step();
  return s.integer(0);
}

}  // namespace tarn::host::db
