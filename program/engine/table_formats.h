// The spreadsheet file types as download formats: CSV (RFC 4180) and
// Excel workbooks (.xlsx). Each field becomes one cell: a text, a number
// or a date; null fields give empty cells.
#ifndef TARN_PROGRAM_ENGINE_TABLE_FORMATS_H
#define TARN_PROGRAM_ENGINE_TABLE_FORMATS_H

#include "pc_file_format.h"

namespace tarn::program {

const PcFileFormat &CsvFormat();
const PcFileFormat &WorkbookFormat();

// Digits a spreadsheet number holds exactly; longer zoned and packed values
// are written as text.
constexpr int kExactDigits = 15;

// The separator character of a CsvSeparator code.
char CsvSeparatorChar(char code);

// The shortest decimal text of a number text as the number forms give it
// ("12.", ".5", "-.5"): "12", "0.5", "-0.5". `text` has room for one more
// character. Returns the new length.
int TidyNumberText(char *text, int n);

}  // namespace tarn::program

#endif
