/*
 * Holds the rules for field types and names: which types count as numbers or dates, what a valid
 * name is, which lengths and digits a field may have, and how types are written as text. The
 * functions keep no state and report failure by their return value. Names must be in upper case
 * before valid_name sees them, which upper does.
 */
#include "host_types.h"

#include <cctype>

namespace tarn::host::db {

bool is_numeric(HostType t) { return t == kBinary || t == kZoned || t == kPacked; }
bool is_datetime(HostType t) { return t == kDate || t == kTime || t == kTimestamp; }

std::string upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 0x7F can have.
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Lower case is refused, not converted: "A1" and "$X" pass, "a1" and "1A" do not.
bool valid_name(const std::string &name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
          c == '#' || c == '@' || c == '_'))
      return false;
  return true;
}

// Writes *why only on failure. Character and hex fields return from inside the switch, since they
// may vary in length; the other known types break out of it to reach the varying test.
bool check_field(const FieldDef &f, std::string *why) {
  if (!valid_name(f.name)) {
    *why = "Field name " + f.name + " is not valid.";
    return false;
  }
  switch (f.type) {
    case kChar:
    case kHex:
      if (f.length < 1 || f.length > 4000) {
        *why = "Length of field " + f.name + " must be 1 to 4000.";
        return false;
      }
      return true;
    case kBinary:
      if (f.length != 2 && f.length != 4) {
        *why = "Binary field " + f.name + " must be 2 or 4 bytes long.";
        return false;
      }
      // The digit limits ensure that every value fits: 9999 fits in 2 bytes (at most 32767) but
      // 99999 does not, and 999999999 fits in 4 bytes.
      if (f.scale < 0 || f.scale > f.digits || f.digits < 1 || f.digits > (f.length == 2 ? 4 : 9)) {
        *why = "Digits or decimal positions of field " + f.name + " are not valid.";
        return false;
      }
      break;
    case kZoned:
    case kPacked:
      // The scale may equal the digits: 5 digits with 5 decimals hold up to 0.99999.
      if (f.digits < 1 || f.digits > kMaxDigits || f.scale < 0 || f.scale > f.digits) {
        *why = "Digits or decimal positions of field " + f.name + " are not valid.";
        return false;
      }
      break;
    case kDate:
    case kTime:
    case kTimestamp:
      break;
    default:
      *why = "Field " + f.name + " has an unknown type.";
      return false;
  }
  if (f.varying) {
    *why = "Only character fields can vary in length: " + f.name + ".";
    return false;
  }
  return true;
}

// Text for listings, not input for parse_type_name: a varying character field reads "CHAR VAR"
// here but is parsed from "VARCHAR".
const char *type_name(const FieldDef &f) {
  switch (f.type) {
    case kHex:
      return f.varying ? "HEX VAR" : "HEX";
    case kBinary:
      return "BINARY";
    case kChar:
      return f.varying ? "CHAR VAR" : "CHAR";
    case kZoned:
      return "ZONED";
    case kPacked:
      return "PACKED";
    case kDate:
      return "DATE";
    case kTime:
      return "TIME";
    case kTimestamp:
      return "TIMESTAMP";
  }
  // Reached only by a value outside the listed types.
  return "?";
}

// Accepts whole names in either case. For an unknown name *type stays as it was, but *varying is
// already false.
bool parse_type_name(const std::string &name, HostType *type, bool *varying) {
  const std::string n = upper(name);
  *varying = false;
  struct Entry {
    const char *name;
    HostType type;
    bool varying;
  };
  static const Entry kTypes[] = {{"CHAR", kChar, false},          {"VARCHAR", kChar, true},   {"HEX", kHex, false},
                                 {"VARHEX", kHex, true},          {"BINARY", kBinary, false}, {"ZONED", kZoned, false},
                                 {"PACKED", kPacked, false},      {"DATE", kDate, false},     {"TIME", kTime, false},
                                 {"TIMESTAMP", kTimestamp, false}};
  for (const Entry &e : kTypes)
    if (n == e.name) {
      *type = e.type;
      *varying = e.varying;
      return true;
    }
  return false;
}

}  // namespace tarn::host::db
