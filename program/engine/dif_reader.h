// DIF files as the upload reads them: keyword lines, the header check
// before the first record, and the return codes of DIF format errors.
#ifndef TARN_PROGRAM_ENGINE_DIF_READER_H
#define TARN_PROGRAM_ENGINE_DIF_READER_H

#include <cstddef>
#include <cstdint>

#include "pc_readers.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// DIF return codes (text 111).
enum DifReturnCode : int {
  kDifNoTable = 1,          // first line does not begin "TABLE"
  kDifNoVersion = 2,        // second line does not begin "0,1"
  kDifNoTuples = 3,         // no TUPLES item in the header
  kDifNoDataStart = 4,      // no "-1,0" line before the first record
  kDifNoBot = 6,            // a record does not begin with "BOT"
  kDifHexNotString = 7,     // plain format: a hexadecimal field's cell is not a string
  kDifBinaryNoValue = 8,    // a binary field's value line does not begin "0,"
  kDifBinaryNoV = 9,        // a binary field's value is not followed by a "V" line
  kDifCharNotString = 10,   // plain format: a character field's cell is not a string
  kDifDecimalNoValue = 11,  // a zoned or packed field's value line does not begin "0,"
  kDifDecimalNoV = 12,      // a zoned or packed field's value is not followed by a "V" line
  kDifNoRecordEnd = 13,     // no "-1,0" line after a record's last cell
};

// True when `line` begins with the first n characters of `keyword`, letters
// compared without regard to case; a keyword shorter than n must match the
// whole line ("DATA" over 6 characters is the line "DATA" alone).
bool DifKeyword(const char *line, const char *keyword, size_t n);

// Reads the header: TABLE, version, title, the items up to DATA, and the
// "-1,0" of the first tuple. Lines go through `line` (room for maximum + 1
// characters). A TUPLES item sets *tuples. Returns 0, a DIF return code (1
// to 4), or -1 on a read error. A file that ends inside its header gives 3,
// or 4 when its TUPLES item was read.
int CheckDifHeader(TransferRun &run, PcReader &reader, char *line, size_t maximum, int64_t *tuples);

// "DIF file %s format is invalid." with the PC file name of `run`, the code, the
// record number and the field name, as a run message (OK and Cancel, which
// changes nothing).
void ShowDifError(const TransferRun &run, HWND window, int code, int64_t record, const char *field);

}  // namespace tarn::program

#endif
