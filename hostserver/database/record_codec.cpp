/*
 * Converts between SQLite values and the bytes of host records, in both directions. On the way
 * out, encode_field takes a column and encode_value a held value, and both append to the output
 * through the same put_ helpers, so a default sent for a NULL is laid out like real data. On the
 * way in, decode_record walks a record field by field into SqlValue slots that bind_value can hand
 * to a statement. Numbers are treated as whole numbers throughout; a field's scale serves only to
 * word an error.
 */
#include "record_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host_error.h"
#include "host_text.h"
#include "reply_stream.h"

namespace tarn::host::db {
namespace {

// Numbers of up to this many digits are stored as INTEGER, longer ones as text.
constexpr int kInt64Digits = 18;

}  // namespace

// Sizes are passed explicitly, so zero bytes inside a value survive. The data pointer of a
// std::string is not null even when the string is empty, so an empty value is bound as empty text
// or an empty blob and not as NULL.
void bind_value(sqlite3_stmt *stmt, int index, const SqlValue &v, sqlite3_destructor_type keep) {
  switch (v.kind) {
    case SqlValue::kNull:
      sqlite3_bind_null(stmt, index);
      break;
    case SqlValue::kInt:
      sqlite3_bind_int64(stmt, index, v.i);
      break;
    case SqlValue::kText:
      sqlite3_bind_text(stmt, index, v.s.data(), static_cast<int>(v.s.size()), keep);
      break;
    case SqlValue::kBlob:
      sqlite3_bind_blob(stmt, index, v.s.data(), static_cast<int>(v.s.size()), keep);
      break;
  }
}

SqlValue number_value(const Decimal &d) {
  // An int64 ends at 9223372036854775807, so some 19-digit numbers would overflow it while 18
  // digits always fit. The longer ones become text, which value_decimal reads back digit by digit.
  if (static_cast<int>(d.digits.size()) <= kInt64Digits) return SqlValue::integer(d.to_int64());
  return SqlValue::text(d.to_string());
}

SqlValue default_value(const FieldDef &f) {
  switch (f.type) {
    case kChar:
      return SqlValue::text(f.varying ? std::string() : std::string(f.length, ' '));
    case kHex:
      // Zero bytes over the full length leave put_bytes nothing to fill with its 0x40 padding.
      return SqlValue::blob(f.varying ? std::string() : std::string(f.length, '\0'));
    case kDate:
      return SqlValue::text(kDefaultDate);
    case kTime:
      return SqlValue::text(kDefaultTime);
    case kTimestamp:
      return SqlValue::text(kDefaultTimestamp);
    default:
      return SqlValue::integer(0);
  }
}

namespace {

Decimal real_decimal(double r) {
  // Infinities have no digits to print, so they become the nearest int64 limit.
  if (!std::isfinite(r)) return Decimal::from_int(r < 0 ? INT64_MIN : INT64_MAX);
  // The largest double prints as 309 digits, so 400 bytes also hold the sign and the terminator.
  char b[400];
  // Rounds to a whole number without passing through int64, so 1e20 keeps all its 21 digits.
  std::snprintf(b, sizeof b, "%.0f", r);
  Decimal d;
  if (!Decimal::parse_integer(b, &d)) d = Decimal();
  return d;
}

// Grows out by n bytes; returns where they start.
uint8_t *grow(std::vector<uint8_t> *out, size_t n) {
  // The pointer returned is good only until out grows again, since resize may move the storage.
  const size_t at = out->size();
  out->resize(at + n);
  return out->data() + at;
}

// These two let put_number take an int64_t or a Decimal alike and build a Decimal only for the
// error text.
Decimal as_decimal(const Decimal &d) { return d; }
Decimal as_decimal(int64_t v) { return Decimal::from_int(v); }

// Appends v in the field's host form; a value with more digits than the
// field is refused, naming the field.
template <typename Number>
void put_number(const Number &v, const FieldDef &f, std::vector<uint8_t> *out) {
  // The room is added before the value is checked, so after a refusal out already ends with this
  // field's bytes and the record begun there cannot be used.
  bool fits;
  if (f.type == kZoned)
    fits = encode_zoned(v, f.digits, grow(out, f.digits));
  else if (f.type == kPacked)
    fits = encode_packed(v, f.digits, grow(out, packed_bytes(f.digits)));
  else
    fits = encode_binary(v, f.length, grow(out, f.length));
  if (!fits)
    throw HostError("IWS9841 Value " + format_fixed(as_decimal(v), f.scale) + " does not fit field " + f.name + " of " +
                    std::to_string(f.type == kBinary ? f.length : f.digits) +
                    (f.type == kBinary ? " bytes" : " digits"));
}

void put_bytes(const uint8_t *data, size_t n, const FieldDef &f, uint8_t pad, std::vector<uint8_t> *out) {
  // Longer data is cut without an error. The field takes its full width whatever the data: 3 bytes
  // in a varying field of 5 go out as 00 03, the 3 bytes and 2 of padding.
  const size_t keep = std::min(n, static_cast<size_t>(f.length));
  uint8_t *at = grow(out, (f.varying ? 2 : 0) + f.length);
  if (f.varying) {
    *at++ = static_cast<uint8_t>(keep >> 8);
    *at++ = static_cast<uint8_t>(keep);
  }
  // SQLite returns a null pointer for an empty blob, and memcpy must not be given one even for
  // zero bytes.
  if (keep) std::memcpy(at, data, keep);
  std::memset(at + keep, pad, f.length - keep);
}

// UTF-8 text as EBCDIC bytes, converted straight into out.
void put_utf8(const char *utf8, size_t n, std::vector<uint8_t> *out) {
  bool ok = true;
  const size_t at = out->size();
  // A UTF-8 character has at least one byte and gives at most one EBCDIC byte, so n bytes are
  // enough; the second resize drops what was not used.
  out->resize(at + n);
  out->resize(at + utf8_to_ebcdic(utf8, n, out->data() + at, &ok));
}

void put_form(const std::string &stored, const FieldDef &f, const DateTimeForms &forms, std::vector<uint8_t> *out) {
  if (f.type == kDate && !date_fits_form(stored, forms)) {
    // The field's default (a field without a value) goes out blank, which
    // reads back as the default; any other date would read back as another.
    if (stored != kDefaultDate)
      throw HostError("IWS9842 Date " + stored.substr(0, 10) + " of field " + f.name +
                      " cannot be shown in date format " + date_format_name(forms.date) + ", which holds the years " +
                      std::to_string(kFirstTwoDigitYear) + " to " + std::to_string(kLastTwoDigitYear) + " only");
    // The blanks span the whole wire width, so the fields behind keep their places.
    out->insert(out->end(), wire_length(f, forms), 0x40);
    return;
  }
  std::string t = f.type == kDate   ? format_date(stored, forms)
                  : f.type == kTime ? format_time(stored, forms)
                                    : format_timestamp(stored);
  // Pads or cuts to the exact wire width, because the receiver finds the next field by position.
  t.resize(wire_length(f, forms), ' ');
  put_utf8(t.data(), t.size(), out);
}

// A character field: the text's EBCDIC bytes cut to the field and padded
// with blanks, behind their length when the field is varying.
void put_text(const char *utf8, size_t n, const FieldDef &f, std::vector<uint8_t> *out) {
  uint8_t *at = grow(out, (f.varying ? 2 : 0) + f.length);
  uint8_t *const text = at + (f.varying ? 2 : 0);
  bool ok = true;
  // Converts in place and stops at the field's length, so no temporary string is needed for each
  // field.
  const size_t keep = utf8_to_ebcdic(utf8, n, text, f.length, &ok);
  std::memset(text + keep, 0x40, f.length - keep);
  // The length can be written only now, as it counts EBCDIC bytes: an é is two bytes in UTF-8 but
  // counts as one here.
  if (f.varying) {
    at[0] = static_cast<uint8_t>(keep >> 8);
    at[1] = static_cast<uint8_t>(keep);
  }
}

}  // namespace

// The connection belongs to one thread, so the column's value object may be read directly.
Decimal column_decimal(sqlite3_stmt *stmt, int col) { return value_decimal(sqlite3_column_value(stmt, col)); }

Decimal value_decimal(sqlite3_value *value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return Decimal::from_int(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return real_decimal(sqlite3_value_double(value));
    case SQLITE_NULL:
      return Decimal();
    // Exact digits are tried first, because a double would lose the low digits of a long number.
    // Text that is not a plain integer goes through SQLite's own conversion to a double, which
    // gives 0 for text that does not start with a number.
    default: {
      const char *t = reinterpret_cast<const char *>(sqlite3_value_text(value));
      Decimal d;
      if (t && Decimal::parse_integer(t, &d)) return d;
      return real_decimal(sqlite3_value_double(value));
    }
  }
}

SqlValue column_value(sqlite3_stmt *stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
      return SqlValue();
    case SQLITE_INTEGER:
      return SqlValue::integer(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT:
      // Goes through Decimal so that a REAL is rounded to whole digits in the same way as when it
      // is encoded.
      return SqlValue::text(column_decimal(stmt, col).to_string());
    case SQLITE_BLOB: {
      const auto *b = static_cast<const char *>(sqlite3_column_blob(stmt, col));
      // The pointer is null for an empty blob, and a std::string must not be built from null.
      return SqlValue::blob(std::string(b ? b : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col))));
    }
    default:
      return SqlValue::text(std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                        static_cast<size_t>(sqlite3_column_bytes(stmt, col))));
  }
}

bool encode_field(sqlite3_stmt *stmt, int col, const FieldDef &f, const DateTimeForms &forms,
                  std::vector<uint8_t> *out) {
  // Read before the value is fetched: SQLite leaves the column type undefined once a fetch has
  // converted the value.
  const int stored_type = sqlite3_column_type(stmt, col);
  if (stored_type == SQLITE_NULL) {
    // A NULL takes as many bytes as any other value; a varying character field, for one, gets
    // length 00 00 and a full area of blanks.
    encode_value(default_value(f), f, forms, out);
    return true;
  }
  switch (f.type) {
    case kBinary:
    case kZoned:
    case kPacked:
      // The common case skips Decimal; exact text and REAL values take the slower way.
      if (stored_type == SQLITE_INTEGER)
        put_number(sqlite3_column_int64(stmt, col), f, out);
      else
        put_number(column_decimal(stmt, col), f, out);
      break;
    case kHex: {
      // The blob is fetched before its size, because the fetch may convert the value and change
      // the size.
      const void *b = sqlite3_column_blob(stmt, col);
      put_bytes(static_cast<const uint8_t *>(b), sqlite3_column_bytes(stmt, col), f, 0x40, out);
      break;
    }
    case kChar: {
      const char *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
      put_text(t, sqlite3_column_bytes(stmt, col), f, out);
      break;
    }
    default: {
      const unsigned char *t = sqlite3_column_text(stmt, col);
      put_form(std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(stmt, col)), f, forms, out);
    }
  }
  return false;
}

void encode_value(const SqlValue &v, const FieldDef &f, const DateTimeForms &forms, std::vector<uint8_t> *out) {
  switch (f.type) {
    case kBinary:
    case kZoned:
    case kPacked: {
      Decimal d;
      if (v.kind == SqlValue::kInt)
        d = Decimal::from_int(v.i);
      else if (v.kind == SqlValue::kText)
        Decimal::parse_integer(v.s, &d);
      put_number(d, f, out);
      break;
    }
    case kHex:
      put_bytes(reinterpret_cast<const uint8_t *>(v.s.data()), v.s.size(), f, 0x40, out);
      break;
    case kChar:
      put_text(v.s.data(), v.s.size(), f, out);
      break;
    default:
      put_form(v.s, f, forms, out);
  }
}

size_t upload_record_length(const std::vector<FieldDef> &fields, const UploadForm &form) {
  size_t n = 0;
  // wire_length includes the two length bytes of a varying field, which are sent only together
  // with a null map. A fixed field of 10 wire bytes and a varying one of 22 make 10 + 22 + 2 = 34
  // bytes with the map and 10 + 20 = 30 without.
  for (const FieldDef &f : fields) n += wire_length(f, form.forms) - (f.varying && !form.null_map ? 2 : 0);
  return n + (form.null_map ? fields.size() : 0);
}

namespace {

void set_text(const uint8_t *p, size_t n, SqlValue *v) {
  v->kind = SqlValue::kText;
  ebcdic_to_utf8(p, n, &v->s);
}

// An INTEGER, keeping the value's text storage for the next record.
void set_integer(int64_t i, SqlValue *v) {
  // The string may still hold bytes of an earlier record; kind alone tells which member counts.
  v->kind = SqlValue::kInt;
  v->i = i;
}

}  // namespace

// No size is passed, so record must hold the bytes that upload_record_length gives for the same
// fields and form. After a throw, *values mixes new values with earlier ones and must not be
// stored.
void decode_record(const uint8_t *record, const std::vector<FieldDef> &fields, const UploadForm &form,
                   int64_t record_number, std::vector<SqlValue> *values) {
  values->resize(fields.size());
  const uint8_t *p = record;
  // Only a record that is refused needs its place in words.
  auto where = [record_number] { return " in record " + std::to_string(record_number) + "."; };
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDef &f = fields[i];
    SqlValue &value = (*values)[i];
    // n is the width of the data area and used the part that counts. Without a null map there is
    // no length prefix, so a varying field keeps its whole area, trailing blanks included.
    const int n = wire_length(f, form.forms) - (f.varying ? 2 : 0);
    int used = n;
    if (f.varying && form.null_map) {
      used = p[0] << 8 | p[1];
      p += 2;
      if (used > n)
        throw HostError("IWS9822 Length " + std::to_string(used) + " of field " + f.name + " is too long" + where());
    }
    switch (f.type) {
      case kChar:
        set_text(p, used, &value);
        break;
      case kHex:
        value.kind = SqlValue::kBlob;
        value.s.assign(reinterpret_cast<const char *>(p), used);
        break;
      case kBinary:
        set_integer(decode_binary(p, f.length), &value);
        break;
      case kZoned:
      case kPacked: {
        // Up to 18 digits decode straight into an int64, with no Decimal for each field of each
        // record.
        if (f.digits <= kInt64Digits) {
          int64_t v = 0;
          const int bad = f.type == kZoned ? decode_zoned(p, f.digits, &v) : decode_packed(p, f.digits, &v);
          if (bad >= 0) {
            if (!form.ignore_decimal_errors) throw HostError("IWS9820 Decimal data error in field " + f.name + where());
            // With decimal errors ignored, a bad number is stored as zero and the record goes on.
            v = 0;
          }
          set_integer(v, &value);
          break;
        }
        Decimal d;
        const int bad = f.type == kZoned ? decode_zoned(p, f.digits, &d) : decode_packed(p, f.digits, &d);
        if (bad >= 0) {
          if (!form.ignore_decimal_errors) throw HostError("IWS9820 Decimal data error in field " + f.name + where());
          d = Decimal();
        }
        // The choice between INTEGER and text follows the digits held in d, not the width of the
        // field.
        value = number_value(d);
        break;
      }
      default: {
        std::string t;
        ebcdic_to_utf8(p, n, &t);
        // Blanks are no valid date or time, so they are caught before parsing. This is the
        // counterpart of put_form, which sends a default date as blanks when the form cannot show
        // it.
        if (t.find_first_not_of(' ') == std::string::npos) {
          value = default_value(f);
          break;
        }
        value.kind = SqlValue::kText;
        const bool ok = f.type == kDate   ? parse_date(t, form.forms, &value.s)
                        : f.type == kTime ? parse_time(t, form.forms, &value.s)
                                          : parse_timestamp(t, &value.s);
        if (!ok)
          throw HostError("IWS9821 Value '" + t + "' of field " + f.name + " is not a valid " +
                          (f.type == kDate   ? "date"
                           : f.type == kTime ? "time"
                                             : "timestamp") +
                          where());
      }
    }
    // Steps over the whole area even when less of it was used: with n = 20 and a length of 5, the
    // next field still starts 20 bytes on.
    p += n;
  }
  // p now stands at the map, one byte a field in field order: 0xF0 (EBCDIC 0) for a value, 0xF1
  // (EBCDIC 1) for null. The data of a null field was decoded above all the same, so it has to be
  // valid too; changing its kind then sets the decoded value aside.
  if (form.null_map) {
    for (size_t i = 0; i < fields.size(); ++i, ++p) {
      if (*p == 0xF0) continue;
      if (*p != 0xF1) throw HostError("IWS9823 Null map of record " + std::to_string(record_number) + " is not valid.");
      if (!fields[i].nullable) throw HostError("IWS9824 Field " + fields[i].name + " cannot be null" + where());
      (*values)[i].kind = SqlValue::kNull;
    }
  }
}

}  // namespace tarn::host::db
