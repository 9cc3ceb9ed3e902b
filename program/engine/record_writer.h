// The download record loop: one record per TF_GET_RECORDS, converted in
// place in the received buffer and written to the run's output as the
// fields of the run's PC file type.
#ifndef TARN_PROGRAM_ENGINE_RECORD_WRITER_H
#define TARN_PROGRAM_ENGINE_RECORD_WRITER_H

#include <cstddef>
#include <cstdint>

#include "field_table.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

enum class RecordFormat {
  Plain,    // conversion code 0: the fields back to back
  NullMap,  // conversion code 0x80: null-map offset, length-prefixed varying fields, null map
};

// Null indicator of a null field in the null map.
constexpr BYTE kNullIndicator = 0xF1;

// Receives and writes records until the end of data, a host error, a write
// error or cancel. Returns the last Transfer Function return code (8191 at
// the normal end), or 0 when a write error or cancel ended the loop.
WORD ReceiveRecords(TransferRun &run, HWND window, RecordFormat format);

// Takes the translation table and character set of the run; ReceiveRecords
// does this before its first record.
void PrepareRecordConversion(TransferRun &run);

// Converts one received record (`length` bytes as returned) and writes it.
// Ends with EndRecord for disk output, PrintLine for the printer. False when
// the record could not be committed (run.IoStatus is then -1) or the
// printer failed.
bool ConvertRecord(TransferRun &run, BYTE *record, size_t length, RecordFormat format);

// The longest record the table can arrive as, prefixes and null map included.
long MaxReceivedRecordLength(TransferRun &run, RecordFormat format);

}  // namespace tarn::program

#endif
