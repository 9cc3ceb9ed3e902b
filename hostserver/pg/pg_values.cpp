/*
 * Carries field values between PostgreSQL's text and the catalogue's SqlValue, with the field's
 * type choosing the form. stored_value takes a result column's text in, and copy_text turns a
 * stored value into one field of a COPY line. Neither keeps any state, and copy_text leaves the
 * separators between fields to its caller.
 */
#include "pg_values.h"

#include "hex_digits.h"

namespace tarn::host::pg {
namespace {

// COPY's text form escapes its separators and the backslash.
void append_escaped(const std::string &s, std::string *out) {
  for (const char c : s) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        *out += c;
    }
  }
}

}  // namespace

SqlValue stored_value(const char *text, int length, const db::FieldDef &f) {
  switch (f.type) {
    case db::kBinary:
    case db::kZoned:
    case db::kPacked: {
      // Unscaled already: an integer, perhaps with a fraction of zeros.
      std::string digits(text, static_cast<size_t>(length));
      // The fraction is cut, not rounded: 1250.00 is stored as 1250.
      const size_t point = digits.find('.');
      if (point != std::string::npos) digits.resize(point);
      return SqlValue::text(digits);
    }
    case db::kHex: {
      // bytea in its hexadecimal output form: \x then two digits a byte.
      std::string bytes;
      for (int i = 2; i + 1 < length; i += 2)
        bytes += static_cast<char>(HexDigitValue(text[i], HexLetters::AnyCase) << 4 |
                                   HexDigitValue(text[i + 1], HexLetters::AnyCase));
      return SqlValue::blob(bytes);
    }
    default:
      return SqlValue::text(std::string(text, static_cast<size_t>(length)));
  }
}

std::string copy_text(const SqlValue &v, const db::FieldDef &f) {
  // Sent with a single backslash; a text value of the same two characters goes through
  // append_escaped and gets two, so it stays apart from null.
  if (v.kind == SqlValue::kNull) return "\\N";
  std::string out;
  switch (f.type) {
    case db::kBinary:
    case db::kZoned:
    case db::kPacked: {
      db::Decimal d = db::Decimal::from_int(v.i);
      if (v.kind == SqlValue::kText) db::Decimal::parse_integer(v.s, &d);
      return db::format_fixed(d, f.scale);
    }
    case db::kHex:
      // COPY reads the two backslashes as one, leaving the \x that bytea input expects.
      out = "\\\\x";
      for (const char c : v.s) {
        out += "0123456789abcdef"[static_cast<uint8_t>(c) >> 4];
        out += "0123456789abcdef"[static_cast<uint8_t>(c) & 15];
      }
      return out;
    default:
      append_escaped(v.s, &out);
      return out;
  }
}

}  // namespace tarn::host::pg
