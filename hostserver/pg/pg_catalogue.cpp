/*
 * Presents a PostgreSQL database as host libraries, files and members: schemas become libraries,
 * tables and views become files, and the server's own tables have one partition per member.
 * Lookups go from schemas through files to resolve_file and resolve_member, and host_names settles
 * which host name an SQL name goes by. Files made by create_file have their fields stored in
 * tarnhost tables, while host_field_of derives those of other tables from the column types.
 * Lookups query the database afresh, so they see changes made through SQL. The authority methods
 * limit the grants in tarnhost.authorities by what the connected role itself may do.
 */
#include "pg_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "host_error.h"
#include "pg_schema.h"
#include "pg_values.h"

namespace tarn::host::pg {

using db::HostError;
using db::HostType;

namespace {

// Host field types of PostgreSQL's column types. Lengths of character and
// numbers come from the type modifier; a bigint takes PACKED 19,0 (all its
// values fit); bytea, which has no length, a VARHEX of kByteaLength bytes.
constexpr int kByteaLength = 1024;
// One row per PostgreSQL type name as pg_type spells it, so char(n) appears as bpchar and integer
// as int4. A type without a row has no host field.
struct TypeRule {
  const char *type;
  HostType host;
  bool varying;
  int length, digits;  // 0: from the type modifier
};
const TypeRule kTypeRules[] = {
    {"bpchar", db::kChar, false, 0, 0},          {"varchar", db::kChar, true, 0, 0},
    {"numeric", db::kPacked, false, 0, 0},       {"int2", db::kBinary, false, 2, 4},
    {"int4", db::kBinary, false, 4, 9},          {"int8", db::kPacked, false, db::packed_bytes(19), 19},
    {"date", db::kDate, false, 10, 0},           {"time", db::kTime, false, 8, 0},
    {"timestamp", db::kTimestamp, false, 26, 0}, {"bytea", db::kHex, true, kByteaLength, 0},
};

// What the server cannot serve, named once in its log.
void log_left_out(const std::string &what) {
  static std::mutex mutex;
  static std::set<std::string> named;
  // The set is shared by all callers in the process, so the lock covers both the lookup and the
  // print; a message is printed only when its insert is the first.
  const std::lock_guard<std::mutex> lock(mutex);
  if (named.insert(what).second) std::fprintf(stderr, "tarnhost: %s\n", what.c_str());
}

// Knows capitals only, so the caller must convert the name to upper case first.
bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' || c == '_';
}

// COPY text gathered before it goes to the server.
constexpr size_t kCopyChunk = 1 << 16;

// Change is looked at first and decides alone; read matters only for an object that cannot be
// changed.
Authority reach_of(bool read, bool change) {
  return change ? Authority::kChange : read ? Authority::kUse : Authority::kExclude;
}

// The public authority of an object the administrator granted none: what a
// table listed to every user suggests. *CHANGE must be granted.
constexpr char kDefaultPublicAuthority[] = "*USE";

// Looks the object up in the map that public_authorities read once, which spares a query per
// library or file in a listing.
std::string public_authority(const std::map<std::string, std::string> &granted, const std::string &object) {
  const auto g = granted.find(object);
  return g == granted.end() ? kDefaultPublicAuthority : g->second;
}

}  // namespace

// Finds the rule by type name and works out the sizes. Returns false for an unknown type, for one
// without a usable length and for a field that check_field refuses; out is written only on
// success.
bool host_field_of(const std::string &type, int typmod, FieldDef *out) {
  for (const TypeRule &r : kTypeRules) {
    if (type != r.type) continue;
    FieldDef f;
    f.type = r.host;
    f.varying = r.varying;
    f.length = r.length;
    f.digits = r.digits;
    if (r.host == db::kChar) {
      // PostgreSQL stores a character length plus 4, and -1 for none: varchar(20) has the modifier
      // 24, which gives 20 here.
      if (typmod < 5) return false;  // no length: text of any size
      f.length = typmod - 4;
    } else if (r.host == db::kPacked && r.length == 0) {
      if (typmod < 4) return false;  // numeric without a precision
      // The modifier of a numeric, less 4, holds the precision in its upper 16 bits and the scale
      // in the lower. numeric(9,2) has 589830; 589826 is left, which gives 9 digits and scale 2.
      // An int8 is packed too but skips this branch, because its rule already has a length.
      f.digits = ((typmod - 4) >> 16) & 0xFFFF;
      f.scale = (typmod - 4) & 0xFFFF;
      f.length = db::packed_bytes(f.digits);
    }
    std::string why;
    f.name = "F";  // checked without its name, which comes later
    if (!db::check_field(f, &why)) return false;
    f.name.clear();
    *out = f;
    return true;
  }
  return false;
}

// Builds a ten-character name from up to five usable characters of the SQL name and a five-digit
// number: customer_orders with 7 becomes CUSTO00007. The same arguments give the same result, and
// it is for host_names to find a number that is free.
std::string system_name(const std::string &sql_name, int n) {
  std::string prefix;
  for (const char c : db::upper(sql_name))
    if (prefix.size() < 5 && is_name_character(c)) prefix += c;
  // A name must not begin with a digit, so a Q is put in front and the prefix cut to five again:
  // "2024sales" first gives 2024S, then Q2024. A name without any usable character gets Q alone.
  if (prefix.empty() || (prefix[0] >= '0' && prefix[0] <= '9')) prefix = ("Q" + prefix).substr(0, 5);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", n % 100000);
  return prefix + digits;
}

// Gives a host name for each SQL name, in the same order. kind is L, F or C for libraries, files
// and columns, and parent is what they belong to, so names need to differ only within one parent.
// A newly generated name is stored, which means that even a plain listing may write to
// tarnhost.names.
std::vector<std::string> PgCatalogue::host_names(char kind, const std::string &parent,
                                                 const std::vector<std::string> &names) {
  const std::string k(1, kind);
  std::map<std::string, std::string> stored;  // SQL name -> host name
  std::set<std::string> taken;
  const PgResult r = conn_.exec("SELECT sql_name, host_name FROM tarnhost.names WHERE kind = $1 AND parent = $2",
                                {SqlValue::text(k), SqlValue::text(parent)});
  for (int i = 0; i < r.rows(); ++i) {
    stored[r.text(i, 0)] = r.text(i, 1);
    // Stored host names are reserved even if their SQL names are not asked for now, so a name once
    // given is not handed to another object.
    taken.insert(r.text(i, 1));
  }
  std::vector<std::string> out(names.size());
  // Names that fit are their own host names, the first of any that differ
  // only in case taking it.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string u = db::upper(names[i]);
    // The insert comes last so that a name is claimed only when it is valid and has no stored one.
    // With Orders and ORDERS in the list the first takes ORDERS, and the other is left empty for
    // the second pass.
    if (stored.count(names[i]) == 0 && db::valid_name(u) && taken.insert(u).second) out[i] = u;
  }
  // A second pass, because names that fit must all have been claimed before numbers are tried;
  // otherwise a generated name could take one that a later entry has by right.
  for (size_t i = 0; i < names.size(); ++i) {
    if (!out[i].empty()) continue;
    if (const auto s = stored.find(names[i]); s != stored.end()) {
      out[i] = s->second;
      continue;
    }
    // A new system name: the next number free for its prefix. Another
    // server may give one at the same moment; the table decides.
    for (int n = 1; out[i].empty() && n < 100000; ++n) {
      const std::string candidate = system_name(names[i], n);
      if (taken.count(candidate)) continue;
      conn_.exec(
          "INSERT INTO tarnhost.names(kind, parent, sql_name, host_name) VALUES($1, $2, $3, $4)"
          " ON CONFLICT DO NOTHING",
          {SqlValue::text(k), SqlValue::text(parent), SqlValue::text(names[i]), SqlValue::text(candidate)});
      // Reads back what the table holds instead of trusting the candidate. If this SQL name got a
      // host name elsewhere in the meantime, that one is used; if no row came about, the loop
      // tries the next number.
      const PgResult got =
          conn_.exec("SELECT host_name FROM tarnhost.names WHERE kind = $1 AND parent = $2 AND sql_name = $3",
                     {SqlValue::text(k), SqlValue::text(parent), SqlValue::text(names[i])});
      if (got.rows() == 1) out[i] = got.text(0, 0);
      taken.insert(candidate);
    }
  }
  return out;
}

// Lists the schemas as libraries, without the system ones and the server's own. In the pattern the
// underscore is escaped, so a schema named pgdata is kept while pg_toast is left out.
std::vector<PgCatalogue::Schema> PgCatalogue::schemas() {
  const PgResult r = conn_.exec(
      "SELECT n.nspname, has_schema_privilege(n.oid, 'USAGE'), has_schema_privilege(n.oid, 'CREATE'),"
      " coalesce(obj_description(n.oid, 'pg_namespace'), ''), n.oid::bigint FROM pg_namespace n"
      " WHERE n.nspname <> ALL($1::text[]) AND n.nspname NOT LIKE 'pg\\_%' ORDER BY n.nspname",
      {SqlValue::text(std::string("{information_schema,") + kOwnSchema + "}")});
  std::vector<std::string> sql_names;
  for (int i = 0; i < r.rows(); ++i) sql_names.push_back(r.text(i, 0));
  const std::vector<std::string> names = host_names('L', "", sql_names);
  const std::map<std::string, std::string> granted = public_authorities();
  std::vector<Schema> out;
  for (int i = 0; i < r.rows(); ++i) {
    Schema s;
    s.sql_name = sql_names[i];
    s.library.id = std::stoll(r.text(i, 4));
    s.library.name = names[i];
    // The schema's comment is the text only when the host name is the SQL name in capitals.
    // Otherwise the text shows the SQL name, since a name like CUSTO00007 alone would not tell
    // which schema is meant.
    s.library.text = db::upper(sql_names[i]) == names[i] ? r.text(i, 3) : sql_names[i];
    s.library.pubaut = public_authority(granted, names[i]);
    // PostgreSQL sends booleans as t and f. USAGE gives the right to use the library, CREATE the
    // right to change it.
    s.library.reach = reach_of(r.text(i, 1) == "t", r.text(i, 2) == "t");
    out.push_back(s);
  }
  return out;
}

// Searches by host name, which exists only after host_names has run, hence the pass over the whole
// list instead of a query for one schema.
std::optional<PgCatalogue::Schema> PgCatalogue::schema(const std::string &host_name) {
  for (const Schema &s : schemas())
    if (s.library.name == host_name) return s;
  return std::nullopt;
}

std::optional<Library> PgCatalogue::library(const std::string &name) {
  if (auto s = schema(name)) return s->library;
  return std::nullopt;
}

std::vector<Library> PgCatalogue::libraries() {
  std::vector<Library> out;
  for (const Schema &s : schemas()) out.push_back(s.library);
  return out;
}

// Gives the libraries in search order. Whether the administrator made a list is decided over both
// portions, so with user_only and entries in portion 1 only the result is empty and does not fall
// back to list_.
std::vector<std::string> PgCatalogue::library_list(bool user_only) {
  std::vector<std::string> out;
  const std::vector<Schema> all = schemas();
  // The list the administrator made, or else the role's search path.
  const PgResult listed =
      conn_.exec("SELECT schema_name FROM tarnhost.libraries WHERE portion IN (1, 2) ORDER BY portion, position");
  std::vector<std::string> sql_list = list_;
  if (listed.rows() > 0) {
    sql_list.clear();
    const PgResult chosen = conn_.exec(std::string("SELECT schema_name FROM tarnhost.libraries WHERE portion IN (") +
                                       (user_only ? "2" : "1, 2") + ") ORDER BY portion, position");
    for (int i = 0; i < chosen.rows(); ++i) sql_list.push_back(chosen.text(i, 0));
  }
  // The outer loop runs over the wanted order, so the result keeps it; an entry without a matching
  // schema is dropped.
  for (const std::string &sql : sql_list)
    for (const Schema &s : all)
      if (s.sql_name == sql) out.push_back(s.library.name);
  return out;
}

// Lists the files of a library, empty when the library does not exist. Relations, columns and the
// server's own field definitions are read with one query each for the whole schema and matched in
// memory, not queried table by table.
std::vector<FileInfo> PgCatalogue::files(const std::string &library) {
  const std::optional<Schema> s = schema(library);
  if (!s) return {};
  // Partitions are left out because they are parts of a table already listed; without that
  // condition each member made by create_member would show up as a file.
  const PgResult rel = conn_.exec(
      "SELECT c.oid::bigint, c.relname, c.relkind IN ('v', 'm'), coalesce(obj_description(c.oid, 'pg_class'), ''),"
      " has_table_privilege(c.oid, 'SELECT'),"
      " has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'DELETE')"
      " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
      " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm') AND NOT c.relispartition ORDER BY c.relname",
      {SqlValue::text(s->sql_name)});
  // Positive attribute numbers exclude PostgreSQL's system columns, and dropped columns stay in
  // pg_attribute and must be skipped. The formatted type is read only for the log.
  const PgResult col = conn_.exec(
      "SELECT a.attrelid::bigint, a.attname, t.typname, a.atttypmod, a.attnotnull, format_type(a.atttypid, a.atttypmod)"
      " FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
      " JOIN pg_type t ON t.oid = a.atttypid"
      " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm') AND a.attnum > 0 AND NOT a.attisdropped"
      " ORDER BY a.attrelid, a.attnum",
      {SqlValue::text(s->sql_name)});
  // The files the server created keep their host fields.
  const PgResult own = conn_.exec(
      "SELECT f.table_name, f.source, f.text, f.owner, d.column_name, d.name, d.type, d.length, d.digits, d.scale,"
      " d.varying, d.nullable, d.text FROM tarnhost.files f JOIN tarnhost.fields d"
      " ON d.schema_name = f.schema_name AND d.table_name = f.table_name WHERE f.schema_name = $1"
      " ORDER BY f.table_name, d.pos",
      {SqlValue::text(s->sql_name)});
  std::vector<std::string> sql_names;
  for (int i = 0; i < rel.rows(); ++i) sql_names.push_back(rel.text(i, 1));
  const std::vector<std::string> names = host_names('F', s->sql_name, sql_names);
  const std::map<std::string, std::string> granted = public_authorities();
  std::vector<FileInfo> out;
  for (int i = 0; i < rel.rows(); ++i) {
    FileInfo f;
    f.id = std::stoll(rel.text(i, 0));
    f.library = library;
    f.name = names[i];
    f.view = rel.text(i, 2) == "t";
    f.text = db::upper(sql_names[i]) == names[i] ? rel.text(i, 3) : sql_names[i];
    f.pubaut = public_authority(granted, f.qualified());
    // Changing a file takes both INSERT and DELETE, and a view never gets more than use.
    f.reach = reach_of(rel.text(i, 4) == "t", !f.view && rel.text(i, 5) == "t");
    // Already quoted for use in SQL statements, so it must not be quoted again or compared with a
    // plain name.
    f.relation = quote_ident(s->sql_name) + "." + quote_ident(sql_names[i]);
    for (int k = 0; k < own.rows(); ++k) {
      // Each row holds one field and repeats the file's own data, so the assignments below set the
      // same values again while columns and fields grow together in the order of pos.
      if (own.text(k, 0) != sql_names[i]) continue;
      f.source = own.text(k, 1) == "t";
      f.text = own.text(k, 2);
      f.owner = own.text(k, 3);
      f.columns.push_back(quote_ident(own.text(k, 4)));
      f.fields.push_back(db::field_def(own.text(k, 5), static_cast<db::HostType>(std::stoi(own.text(k, 6))),
                                       std::stoi(own.text(k, 7)), std::stoi(own.text(k, 8)), std::stoi(own.text(k, 9)),
                                       own.text(k, 11) == "t", own.text(k, 10) == "t", own.text(k, 12)));
    }
    // Fields found here mark a file the server created, which has a member and a record number
    // column. A file without these names is an ordinary table, and the other methods test
    // member_column to tell the two apart.
    if (!f.fields.empty()) {
      f.member_column = "tarn_member";
      f.order_column = "tarn_rrn";
      out.push_back(std::move(f));
      continue;
    }
    const std::string parent = s->sql_name + "." + sql_names[i];
    std::vector<std::string> columns;
    std::vector<FieldDef> fields;
    for (int k = 0; k < col.rows(); ++k) {
      // The query returned the columns of the whole schema, so those of other tables are passed
      // over.
      if (std::stoll(col.text(k, 0)) != f.id) continue;
      FieldDef d;
      if (!host_field_of(col.text(k, 2), std::stoi(col.text(k, 3)), &d)) {
        log_left_out("column " + col.text(k, 1) + " of " + parent + " left out: the host has no field of type " +
                     col.text(k, 5));
        // Only this column is dropped and the table is still served with the rest.
        continue;
      }
      d.nullable = col.text(k, 4) != "t";
      columns.push_back(col.text(k, 1));
      fields.push_back(d);
    }
    if (fields.empty()) {
      log_left_out("table " + parent + " left out: it has no column the host can serve");
      continue;
    }
    // Asked for after the filtering, so columns that are left out use up no host name. columns,
    // fields and field_names run in step by index.
    const std::vector<std::string> field_names = host_names('C', parent, columns);
    for (size_t k = 0; k < fields.size(); ++k) {
      fields[k].name = field_names[k];
      // As with files, the SQL name goes into the text when the host name does not show it.
      if (db::upper(columns[k]) != field_names[k]) fields[k].text = columns[k];
      f.columns.push_back(quote_ident(columns[k]));
    }
    f.fields = std::move(fields);
    out.push_back(std::move(f));
  }
  return out;
}

// Without a library, or with *LIBL or *USRLIBL, the first library in list order that has the file
// wins, so a file can hide one of the same name further on. *USRLIBL searches the user portion
// only. offset is passed on with the error.
FileInfo PgCatalogue::resolve_file(const std::string &library, const std::string &name, int offset) {
  if (library.empty() || library == "*LIBL" || library == "*USRLIBL") {
    for (const std::string &lib : library_list(library == "*USRLIBL"))
      for (FileInfo &f : files(lib))
        if (f.name == name) return f;
    throw HostError("IWS9812 File " + name + " not found in library list.", offset);
  }
  // Checked on its own because files returns an empty list for an unknown library too, and the two
  // cases have different messages.
  if (!schema(library)) throw HostError("IWS9811 Library " + library + " not found.", offset);
  for (FileInfo &f : files(library))
    if (f.name == name) return f;
  throw HostError("IWS9812 File " + name + " in library " + library + " not found.", offset);
}

// Finds the SQL names again by object id, since FileInfo carries host names and a quoted relation.
// A table dropped since the file was resolved is reported as not found.
std::pair<std::string, std::string> PgCatalogue::sql_names(const FileInfo &file) {
  const PgResult r = conn_.exec(
      "SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
      " WHERE c.oid = $1::bigint::oid",
      {SqlValue::integer(file.id)});
  if (r.rows() != 1) throw HostError("IWS9812 File " + file.name + " in library " + file.library + " not found.");
  return {r.text(0, 0), r.text(0, 1)};
}

// A table the server did not create is shown as having one member, named like the file and
// covering all of its rows.
std::vector<MemberInfo> PgCatalogue::members(const FileInfo &file) {
  if (file.member_column.empty()) return {MemberInfo{file.id, file.name, file.text, ""}};
  const auto [schema, table] = sql_names(file);
  const PgResult r = conn_.exec(
      "SELECT id, name, text, created FROM tarnhost.members WHERE schema_name = $1 AND table_name = $2 ORDER BY name",
      {SqlValue::text(schema), SqlValue::text(table)});
  std::vector<MemberInfo> out;
  for (int i = 0; i < r.rows(); ++i)
    out.push_back({std::stoll(r.text(i, 0)), r.text(i, 1), r.text(i, 2), r.text(i, 3)});
  return out;
}

// An empty name or *FIRST picks the oldest member, taken as the one with the lowest id and not the
// first by name. On an ordinary table either form, or the file's own name, gives its single
// member.
MemberInfo PgCatalogue::resolve_member(const FileInfo &file, const std::string &name, int offset) {
  const bool first = name.empty() || name == "*FIRST";
  if (file.member_column.empty() && (first || name == file.name)) return members(file)[0];
  if (!file.member_column.empty()) {
    std::optional<MemberInfo> oldest;
    for (const MemberInfo &m : members(file)) {
      // A name given outright ends the search as soon as it matches; oldest then plays no part.
      if (!first && m.name == name) return m;
      if (!oldest || m.id < oldest->id) oldest = m;
    }
    if (first && oldest) return *oldest;
    if (first) throw HostError("IWS9813 File " + file.qualified() + " has no members.", offset);
  }
  throw HostError("IWS9813 Member " + name + " not found in file " + file.qualified() + ".", offset);
}

// For a file with members only the rows of the given member count; on an ordinary table the member
// is ignored. The name goes in as a parameter, the column and relation as SQL text.
int64_t PgCatalogue::record_count(const FileInfo &file, const MemberInfo &member) {
  const PgResult r =
      file.member_column.empty()
          ? conn_.exec("SELECT count(*) FROM " + file.relation)
          : conn_.exec("SELECT count(*) FROM " + file.relation + " WHERE " + file.member_column + " = $1",
                       {SqlValue::text(member.name)});
  return std::stoll(r.text(0, 0));
}

namespace {

// The column type that holds a host field.
std::string column_type(const FieldDef &f) {
  // Types not named here become numeric with the field's digits and scale: a packed field of 7
  // digits and scale 2 gives numeric(7, 2), a binary one of 9 digits numeric(9, 0).
  switch (f.type) {
    case db::kChar:
      return (f.varying ? "varchar(" : "char(") + std::to_string(f.length) + ")";
    case db::kHex:
      return "bytea";
    case db::kDate:
      return "date";
    case db::kTime:
      return "time";
    case db::kTimestamp:
      return "timestamp";
    default:
      return "numeric(" + std::to_string(f.digits) + ", " + std::to_string(f.scale) + ")";
  }
}

}  // namespace

// Makes the schema, enters it in the library list and grants every user change. The checks come
// first, so a bad or existing name is refused before anything is written.
void PgCatalogue::create_library(const std::string &name, const std::string &text, db::ListPortion portion) {
  if (!db::valid_name(name)) throw HostError("IWS9801 Library name " + name + " is not valid.");
  if (library(name)) throw HostError("IWS9814 Library " + name + " already exists.");
  std::string schema = name;
  // The schema gets the lower-case form; host_names turns it back into capitals, so the library
  // keeps its name without a stored mapping.
  for (char &c : schema) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  conn_.exec("CREATE SCHEMA " + quote_ident(schema));
  if (!text.empty()) conn_.exec("COMMENT ON SCHEMA " + quote_ident(schema) + " IS " + quote_literal(text));
  conn_.exec("INSERT INTO tarnhost.libraries(schema_name, portion) VALUES($1, $2)",
             {SqlValue::text(schema), SqlValue::integer(static_cast<int64_t>(portion))});
  // Stored under the host name, which is how schemas looks it up, whereas tarnhost.libraries holds
  // the schema name.
  set_public_authority(name, Authority::kChange);
}

// Records the fields, creates the table, enters the file and returns it as the catalogue now shows
// it. Authority, library, name and duplicates are checked before the first write.
FileInfo PgCatalogue::create_file(const std::string &library, const std::string &name, bool source,
                                  const std::string &text, const std::string &pubaut,
                                  const std::vector<FieldDef> &given, const std::string &owner) {
  Authority public_authority = Authority::kChange;
  // Parsed at the start so that an unknown word is refused before any table exists.
  if (!db::parse_authority(pubaut, &public_authority)) throw HostError("public authority " + pubaut + " is not valid");
  const std::optional<Schema> s = schema(library);
  if (!s) throw HostError("IWS9811 Library " + library + " not found.");
  if (!db::valid_name(name)) throw HostError("IWS9801 File name " + name + " is not valid.");
  for (const FileInfo &f : files(library))
    if (f.name == name) throw HostError("IWS9815 File " + name + " in library " + library + " already exists.");
  const std::vector<FieldDef> fields = db::normalized_fields(name, given);
  std::string table = name, columns;
  for (char &c : table) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string column = fields[i].name;
    for (char &c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    columns += ", " + quote_ident(column) + " " + column_type(fields[i]);
    // The values follow the column order of tarnhost.fields, as the statement names no columns; a
    // change to that table must be matched here. Positions count from 1 and give files the field
    // order.
    conn_.exec("INSERT INTO tarnhost.fields VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
               {SqlValue::text(s->sql_name), SqlValue::text(table), SqlValue::integer(static_cast<int64_t>(i + 1)),
                SqlValue::text(column), SqlValue::text(fields[i].name), SqlValue::integer(fields[i].type),
                SqlValue::integer(fields[i].length), SqlValue::integer(fields[i].digits),
                SqlValue::integer(fields[i].scale), SqlValue::text(fields[i].varying ? "t" : "f"),
                SqlValue::text(fields[i].nullable ? "t" : "f"), SqlValue::text(fields[i].text)});
  }
  // The list begins with a comma because each column added its own, after the two fixed ones. The
  // table is only the partitioned parent: until create_member adds a partition it can take no
  // rows.
  conn_.exec("CREATE TABLE " + quote_ident(s->sql_name) + "." + quote_ident(table) +
             "(tarn_member varchar(10) NOT NULL, tarn_rrn bigint NOT NULL" + columns +
             ") PARTITION BY LIST (tarn_member)");
  if (!text.empty())
    conn_.exec("COMMENT ON TABLE " + quote_ident(s->sql_name) + "." + quote_ident(table) + " IS " +
               quote_literal(text));
  conn_.exec("INSERT INTO tarnhost.files VALUES($1, $2, $3, $4, $5)",
             {SqlValue::text(s->sql_name), SqlValue::text(table), SqlValue::text(source ? "t" : "f"),
              SqlValue::text(text), SqlValue::text(owner)});
  // The key has the form library/name, the same one files and authority_of look up through
  // qualified().
  set_public_authority(library + "/" + name, public_authority);
  // Read back instead of assembled here, so the caller gets the id, quoted names and reach just as
  // later lookups give them.
  return resolve_file(library, name);
}

// Adds the partition for a member's rows and then its entry in tarnhost.members. The file must be
// one made by create_file, as PostgreSQL attaches partitions only to a partitioned table.
MemberInfo PgCatalogue::create_member(const FileInfo &file, const std::string &name, const std::string &text) {
  if (!db::valid_name(name)) throw HostError("IWS9801 Member name " + name + " is not valid.");
  for (const MemberInfo &m : members(file))
    if (m.name == name) throw HostError("IWS9817 Member " + name + " already exists in file " + file.qualified() + ".");
  const auto [schema, table] = sql_names(file);
  // Member JAN of table orders gets the partition orders$jan. Only the partition's name is put in
  // lower case; the value it accepts stays JAN, as append_records writes it.
  std::string partition = table + "$" + name;
  for (char &c : partition) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The value is quoted into the text because PostgreSQL takes no parameters in CREATE TABLE.
  conn_.exec("CREATE TABLE " + quote_ident(schema) + "." + quote_ident(partition) + " PARTITION OF " + file.relation +
             " FOR VALUES IN (" + quote_literal(name) + ")");
  const PgResult r = conn_.exec(
      "INSERT INTO tarnhost.members(schema_name, table_name, name, text, created)"
      " VALUES($1, $2, $3, $4, to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')) RETURNING id, created",
      {SqlValue::text(schema), SqlValue::text(table), SqlValue::text(name), SqlValue::text(text)});
  return MemberInfo{std::stoll(r.text(0, 0)), name, text, r.text(0, 1)};
}

// Loads rows with COPY, numbering them upwards from first_rrn in a file with members. Each row
// must give its values in the order of file.columns and have no more of them than file.fields.
void PgCatalogue::append_records(const FileInfo &file, const MemberInfo &member,
                                 const std::vector<std::vector<SqlValue>> &rows, int64_t first_rrn) {
  const bool members = !file.member_column.empty();
  // The column list must match the text built below: member and record number first, then the
  // fields. An ordinary table has neither of the two, so its list starts with the first field.
  std::string list = members ? file.member_column + ", " + file.order_column : "";
  for (const std::string &c : file.columns) list += (list.empty() ? "" : ", ") + c;
  conn_.copy_start("COPY " + file.relation + "(" + list + ") FROM STDIN");
  std::string text;
  int64_t rrn = first_rrn;
  for (const std::vector<SqlValue> &row : rows) {
    // With member JAN and first_rrn 5 the first line starts with JAN, a tab, 5 and a tab, and the
    // next one has 6.
    if (members) text += copy_text(SqlValue::text(member.name), db::FieldDef()) + "\t" + std::to_string(rrn++) + "\t";
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + copy_text(row[i], file.fields[i]);
    text += "\n";
    // Sent on once 65536 bytes have gathered, which bounds the memory for a large load. The test
    // comes after a whole line, so a chunk may run over by part of one row.
    if (text.size() >= kCopyChunk) {
      conn_.copy_put(text);
      text.clear();
    }
  }
  if (!text.empty()) conn_.copy_put(text);
  conn_.copy_end();
}

// Turns on the check against stored authorities. While checking_ is not set, authority_of reports
// only what the database role can do.
void PgCatalogue::check_authority_of(const std::string &user) {
  checking_ = true;
  user_ = db::upper(user);
}

// The result is the lower of what the role can do and what the user holds: a user granted change
// to a view still gets use, because the view's reach ends there. This needs the Authority values
// to rise with what they allow.
Authority PgCatalogue::authority_of(const std::string &object, const std::string &owner, const std::string &pubaut,
                                    Authority reach) {
  if (!checking_) return reach;
  return std::min(reach, db::held_authority(user_, owner, private_authority(object, user_), pubaut));
}

Authority PgCatalogue::authority(const Library &library) {
  return authority_of(library.name, library.owner, library.pubaut, library.reach);
}

Authority PgCatalogue::authority(const FileInfo &file) {
  return authority_of(file.qualified(), file.owner, file.pubaut, file.reach);
}

// A missing library and one the user may not use take the same path to refuse_library.
void PgCatalogue::require_library(const std::string &library, Authority need, int offset) {
  const std::optional<Library> l = this->library(library);
  if (l && authority(*l) >= need) return;
  db::refuse_library(library, need, offset);
}

// The library comes first: without use of it a grant on the file does not help, whatever its
// level.
void PgCatalogue::require(const FileInfo &file, Authority need, int offset) {
  require_library(file.library, Authority::kUse, offset);
  if (authority(file) >= need) return;
  db::refuse_file(file.qualified(), need, offset);
}

// The grants to every user are ordinary rows under the name kPublicUser. An object without such a
// row is missing from the map, and public_authority then supplies the default.
std::map<std::string, std::string> PgCatalogue::public_authorities() {
  std::map<std::string, std::string> out;
  const PgResult r = conn_.exec("SELECT object, authority FROM tarnhost.authorities WHERE usr = $1",
                                {SqlValue::text(db::kPublicUser)});
  for (int i = 0; i < r.rows(); ++i) out[r.text(i, 0)] = r.text(i, 1);
  return out;
}

// Takes either a library or library/file. After the split an empty name means the library itself.
db::AuthorityStore::Facts PgCatalogue::authority_facts(const std::string &object) {
  std::string lib, name;
  db::split_object(object, &lib, &name);
  const std::optional<Library> l = library(lib);
  if (!l) throw HostError("library " + lib + " not found");
  if (name.empty()) return {l->owner, l->pubaut};
  for (const FileInfo &f : files(lib))
    if (f.name == name) return {f.owner, f.pubaut};
  throw HostError("file " + object + " not found");
}

// No row and a word that parse_authority does not know both count as no grant, which is different
// from a stored exclusion.
std::optional<Authority> PgCatalogue::private_authority(const std::string &object, const std::string &user) {
  const PgResult r = conn_.exec("SELECT authority FROM tarnhost.authorities WHERE object = $1 AND usr = $2",
                                {SqlValue::text(object), SqlValue::text(user)});
  Authority a = Authority::kExclude;
  if (r.rows() == 1 && db::parse_authority(r.text(0, 0), &a)) return a;
  return std::nullopt;
}

void PgCatalogue::set_public_authority(const std::string &object, Authority a) {
  set_private_authority(object, db::kPublicUser, a);
}

// An empty a removes the grant, so that the public authority applies to the user again; storing
// kExclude instead keeps a row that shuts the user out.
void PgCatalogue::set_private_authority(const std::string &object, const std::string &user,
                                        const std::optional<Authority> &a) {
  if (!a) {
    conn_.exec("DELETE FROM tarnhost.authorities WHERE object = $1 AND usr = $2",
               {SqlValue::text(object), SqlValue::text(user)});
    return;
  }
  // Needs a unique key on object and usr, so a second grant replaces the first and
  // private_authority finds at most one row.
  conn_.exec(
      "INSERT INTO tarnhost.authorities(object, usr, authority) VALUES($1, $2, $3)"
      " ON CONFLICT (object, usr) DO UPDATE SET authority = excluded.authority",
      {SqlValue::text(object), SqlValue::text(user), SqlValue::text(db::authority_name(*a))});
}

}  // namespace tarn::host::pg
