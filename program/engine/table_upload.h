// The upload of a spreadsheet file (CSV, workbook): its heading row matched
// to the host's field names, each further row built into a host record and
// sent.
#ifndef TARN_PROGRAM_ENGINE_TABLE_UPLOAD_H
#define TARN_PROGRAM_ENGINE_TABLE_UPLOAD_H

#include <cstddef>
#include <vector>

#include "record_writer.h"
#include "table_readers.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// Reads the open PC file (run.Reader) of the request's type and sends
// its rows. Returns the code of the last TF_SEND_RECORDS (0 when none
// failed); a file that cannot be read is reported and leaves
// run.ReadStatus at -1.
WORD SendTableRecords(TransferRun &run, HWND dialog, RecordFormat format);

// The column of each field of the field table (-1: none) from a heading row
// matched by name, in any order and case. 0, or the text that refuses the
// row (a heading that names no field, a field named twice); *heading is
// then the heading's text.
unsigned MatchHeadings(TransferRun &run, const TableRow &headings, std::vector<int> *columns, std::string *heading);

// The host record of one row into `record` (room for the record of the
// field table in `format`); `columns` from MatchHeadings or field order.
// Gives the data warnings of the other types. Returns the record's length.
size_t BuildTableRecord(TransferRun &run, HWND window, const TableRow &row, const std::vector<int> &columns,
                        RecordFormat format, BYTE *record);

}  // namespace tarn::program

#endif
