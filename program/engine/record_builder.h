// The upload's record builders: the fields of one PC record (a text line, a
// fixed-length record, or the cells of a DIF tuple) converted into the
// host's representation, in the plain or the null-map record format, with
// the data warnings given at most once per field and run.
#ifndef TARN_PROGRAM_ENGINE_RECORD_BUILDER_H
#define TARN_PROGRAM_ENGINE_RECORD_BUILDER_H

#include <cstddef>

#include "field_table.h"
#include "pc_readers.h"
#include "record_writer.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// Null-map byte of a field that has a value.
constexpr BYTE kValueIndicator = 0xF0;

// Where the record being built comes from.
struct UploadInput {
  char PcFileType = '1';
  RecordFormat Format = RecordFormat::Plain;
  PcReader *Reader = nullptr;  // DIF: the cells are read from it
  char *Line = nullptr;        // the line, cell or fixed-length record, NUL-terminated for text
  size_t Capacity = 0;         // most characters a line may hold (Line has one more)
  size_t Length = 0;           // characters of the line, or bytes of the fixed-length record
  size_t Present = 0;          // fixed-length records: the bytes read (less when the record is short)
  bool HeadingRow = false;     // DIF: the tuple may hold the field names (the first of the file)
};

// The outcome of building one record.
struct BuiltRecord {
  size_t Length = 0;        // bytes of the finished record
  int DifError = 0;         // DIF return code that ended it (7 to 13), 0 none, -1 read error
  const char *Field = "?";  // the field at the DIF error
  bool Send = true;         // false for a DIF heading row
};

// For a run: the character table (PC character set to EBCDIC, through the
// OEM set when UseAnsi is on), the decimal character, and every warning
// mark cleared. Done after the open, which loads the translation tables.
void PrepareUploadConversion(TransferRun &run);

// Builds the record of `input` into `record` (room for the record of the
// field table in `format`). Text lines and fixed-length records are in
// input.Line; a DIF record reads its cells, after its "BOT" line, and the
// "-1,0" that ends it.
BuiltRecord BuildRecord(TransferRun &run, HWND window, UploadInput &input, BYTE *record);

// The record of an upload from NUL: every field at its default value and
// present. Returns its length.
size_t BuildDefaultRecord(TransferRun &run, BYTE *record, RecordFormat format);

// A data warning of the record being read (texts 168 to 173): "Record" is
// run.RecordsTransferred + 1, "Field" the field's name (nullptr for text 172).
// Information icon, OK and Cancel; returns the button pressed.
int ShowRecordWarning(TransferRun &run, HWND window, unsigned text, const char *field);

// A binary field from a value, times 10 to the field's scale. False when
// the value lies beyond the field's range: the largest value of its sign
// is stored (warning 171).
bool StoreBinaryNumber(const FieldTemplate &field, BYTE *area, long double value);
// A zoned or packed field from a decimal text with as many decimals as its
// scale. False when it has too many digits for the field (warning 171).
bool StoreDecimalNumber(const FieldTemplate &field, BYTE *area, const char *text);

// The default value of a missing field: EBCDIC blanks for character fields,
// zero for numbers (zoned and packed in their valid zero forms), zero bytes
// otherwise.
void FillDefault(TransferRun &run, const FieldTemplate &field, BYTE *area);

}  // namespace tarn::program

#endif
