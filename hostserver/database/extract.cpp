// EXTRACT TABLES (libraries, the files of a library, the members of a file)
// and EXTRACT COLUMNS (the fields of one or more files).
#include <cstdio>

#include "host_error.h"
#include "reply_stream.h"
#include "session.h"

namespace tarn::host::db {
namespace {

// Describes one column of the listing itself. Binary columns take their digits from their byte
// length, the others have 0.
FieldDef column(const char *name, HostType type, int length, const char *text) {
  return field_def(name, type, length, type == kBinary ? binary_digits(length) : 0, 0, false, false, text);
}

// Cuts or blank-fills to n, which must equal the length declared for the column that receives the
// value.
SqlValue padded(const std::string &s, size_t n) {
  std::string t = s.substr(0, n);
  t.resize(n, ' ');
  return SqlValue::text(t);
}

// Generic names end in '*': "AB*" matches every name beginning with AB.
bool matches(const std::string &pattern, const std::string &name) {
  // Compares only the part before the star, so "*" alone compares nothing and matches every name.
  if (!pattern.empty() && pattern.back() == '*')
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == name;
}
bool generic(const std::string &pattern) { return !pattern.empty() && pattern.back() == '*'; }

// Throws unless the name is well formed. may_be_generic admits one trailing star, and special
// admits anything beginning with '*', such as *LIBL, leaving its meaning to the later lookup.
void check_name(const std::string &n, bool may_be_generic, bool special, int offset) {
  std::string plain = may_be_generic && generic(n) ? n.substr(0, n.size() - 1) : n;
  // A lone "*" has nothing left to test, and valid_name would refuse the empty rest.
  if (plain.empty() && may_be_generic && generic(n)) return;
  if (special && !plain.empty() && plain[0] == '*') return;
  if (!valid_name(plain)) throw HostError("IWS9801 Name " + n + " is not valid.", offset);
}

}  // namespace

Listing extract_listing(const ExtractStatement &s, HostCatalogue &catalogue, const DateTimeForms &forms) {
  Listing out;
  if (s.columns) {
    out.fields = {column("FIELD", kChar, 10, "Field name"),
                  column("TYPE", kChar, 10, "Data type"),
                  column("LENGTH", kBinary, 2, "Length"),
                  column("DIGITS", kBinary, 2, "Digits"),
                  column("DECIMALS", kBinary, 2, "Decimal positions"),
                  column("NULLS", kChar, 3, "Null capable"),
                  column("TEXT", kChar, 50, "Text")};
    for (const FileRef &r : s.files) {
      const FileInfo f = catalogue.resolve_file(r.library, r.file, r.offset);
      catalogue.require(f, Authority::kUse, r.offset);
      if (!r.member.empty()) catalogue.resolve_member(f, r.member, r.offset);
      for (const FieldDef &d : f.fields) {
        const int length = is_datetime(d.type)                     ? wire_length(d, forms)
                           : d.type == kZoned || d.type == kPacked ? wire_length(d, forms)
                                                                   : d.length;
        out.rows.push_back({padded(d.name, 10), padded(type_name(d), 10), SqlValue::integer(length),
                            SqlValue::integer(is_numeric(d.type) ? d.digits : 0),
                            SqlValue::integer(is_numeric(d.type) ? d.scale : 0), padded(d.nullable ? "YES" : "NO", 3),
                            padded(d.text, 50)});
      }
    }
    return out;
  }

  std::string name = upper(s.name);
  const size_t slash = name.find('/');
  if (slash == std::string::npos && (name.empty() || generic(name))) {
    check_name(name.empty() ? "*" : name, true, false, s.name_offset);
    out.fields = {column("LIBRARY", kChar, 10, "Library"), column("TEXT", kChar, 50, "Text")};
    for (const Library &l : catalogue.libraries())
      if ((name.empty() || matches(name, l.name)) && catalogue.authority(l) >= Authority::kUse)
        out.rows.push_back({padded(l.name, 10), padded(l.text, 50)});
    return out;
  }
  std::string library = slash == std::string::npos ? "" : name.substr(0, slash);
  std::string rest = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!library.empty()) check_name(library, false, true, s.name_offset);
  std::string file = rest, member;
  const size_t paren = rest.find('(');
  if (paren != std::string::npos) {
    if (rest.back() != ')') throw HostError("IWS9801 Name " + s.name + " is not valid.", s.name_offset);
    file = rest.substr(0, paren);
    member = rest.substr(paren + 1, rest.size() - paren - 2);
  }
  if (paren == std::string::npos && (file.empty() || generic(file))) {
    // The files of a library.
    check_name(file.empty() ? "*" : file, true, false, s.name_offset);
    // A library named is refused unless it may be used; those of the list
    // that may not are left out, as are the files that may not.
    std::vector<std::string> libraries;
    if (library.empty() || library == "*LIBL" || library == "*USRLIBL") {
      for (const std::string &lib : catalogue.library_list(library == "*USRLIBL")) {
        const std::optional<Library> l = catalogue.library(lib);
        if (l && catalogue.authority(*l) >= Authority::kUse) libraries.push_back(lib);
      }
    } else {
      if (!catalogue.library(library)) throw HostError("IWS9811 Library " + library + " not found.", s.name_offset);
      catalogue.require_library(library, Authority::kUse, s.name_offset);
      libraries.push_back(library);
    }
    out.fields = {column("FILE", kChar, 21, "Library and file"), column("TYPE", kChar, 6, "File type"),
                  column("RCDLEN", kBinary, 2, "Record length"), column("TEXT", kChar, 50, "Text")};
    for (const std::string &lib : libraries)
      for (const FileInfo &f : catalogue.files(lib)) {
        if ((!file.empty() && !matches(file, f.name)) || catalogue.authority(f) < Authority::kUse) continue;
        int length = 0;
        for (const FieldDef &d : f.fields) length += wire_length(d, forms) - (d.varying ? 2 : 0);
        out.rows.push_back({padded(f.qualified(), 21), padded(f.source ? "SOURCE" : "DATA", 6),
                            SqlValue::integer(length), padded(f.text, 50)});
      }
    return out;
  }
  check_name(file, false, false, s.name_offset);
  if (!member.empty()) check_name(member, true, true, s.name_offset);
  const FileInfo f = catalogue.resolve_file(library, file, s.name_offset);
  catalogue.require(f, Authority::kUse, s.name_offset);
  out.fields = {column("MEMBER", kChar, 33, "Library, file and member"),
                column("RECORDS", kChar, 10, "Number of records"), column("TEXT", kChar, 50, "Text")};
  std::vector<MemberInfo> members;
  if (member.empty() || generic(member)) {
    for (const MemberInfo &m : catalogue.members(f))
      if (member.empty() || matches(member, m.name)) members.push_back(m);
  } else {
    members.push_back(catalogue.resolve_member(f, member, s.name_offset));
  }
  for (const MemberInfo &m : members) {
    char count[16];
    std::snprintf(count, sizeof count, "%10lld", static_cast<long long>(catalogue.record_count(f, m)));
    out.rows.push_back({padded(f.qualified() + "(" + m.name + ")", 33), padded(count, 10), padded(m.text, 50)});
  }
  return out;
}

}  // namespace tarn::host::db
