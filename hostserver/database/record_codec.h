// Host records <-> SQLite values: one result row into the bytes the PC
// receives, one uploaded record into the values to store.
#ifndef TARN_HOSTSERVER_DATABASE_RECORD_CODEC_H
#define TARN_HOSTSERVER_DATABASE_RECORD_CODEC_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datetime_forms.h"
#include "decimal.h"
#include "host_types.h"

namespace tarn::host::db {

struct SqlValue {
  enum Kind { kNull, kInt, kText, kBlob } kind = kNull;
  int64_t i = 0;
  std::string s;
  static SqlValue integer(int64_t v) { return {kInt, v, {}}; }
  static SqlValue text(std::string t) { return {kText, 0, std::move(t)}; }
  static SqlValue blob(std::string b) { return {kBlob, 0, std::move(b)}; }
};
// Binds v; SQLITE_STATIC when v stays as it is until the statement has run.
void bind_value(sqlite3_stmt *stmt, int index, const SqlValue &v, sqlite3_destructor_type keep = SQLITE_TRANSIENT);
// The value to store for a number: INTEGER up to 18 digits, else exact text.
SqlValue number_value(const Decimal &d);
// The stored value of a field without data (blanks, zero, 0001-01-01...).
SqlValue default_value(const FieldDef &f);
// Column col of the current row as a stored value (a REAL number as the
// digits of its integer).
SqlValue column_value(sqlite3_stmt *stmt, int col);
// A number read back from SQLite (INTEGER, exact TEXT, or REAL).
Decimal column_decimal(sqlite3_stmt *stmt, int col);
// The same for a function argument.
Decimal value_decimal(sqlite3_value *value);

// Encodes column col of the current row into the field's host bytes; a NULL
// takes the field's default. Returns true when the value was NULL. Throws
// HostError naming the field (the caller adds the record) when the field
// cannot hold the value: a number with too many digits, a date outside the
// years of a two-digit-year form.
bool encode_field(sqlite3_stmt *stmt, int col, const FieldDef &f, const DateTimeForms &forms,
                  std::vector<uint8_t> *out);
// Encodes a stored value (the same rules, without a statement).
void encode_value(const SqlValue &v, const FieldDef &f, const DateTimeForms &forms, std::vector<uint8_t> *out);

struct UploadForm {
  bool null_map = false;  // level 0x1414 and above: length prefixes and null map
  bool ignore_decimal_errors = false;
  DateTimeForms forms;
};
// Bytes of one uploaded record.
size_t upload_record_length(const std::vector<FieldDef> &fields, const UploadForm &form);
// Decodes one uploaded record into *values (one a field; their storage is
// reused from record to record). Throws HostError naming the field and the
// record number (1-based) when it is not valid.
void decode_record(const uint8_t *record, const std::vector<FieldDef> &fields, const UploadForm &form,
                   int64_t record_number, std::vector<SqlValue> *values);

}  // namespace tarn::host::db

#endif
