// Reading spreadsheet files row by row: CSV (RFC 4180, read from a byte
// source) and workbooks (.xlsx, read from the archive in memory). Cells
// come as PC characters (code page 437).
#ifndef TARN_PROGRAM_ENGINE_TABLE_READERS_H
#define TARN_PROGRAM_ENGINE_TABLE_READERS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarn_wintypes.h"
#include "transfer_request.h"
#include "zip_archive.h"

namespace tarn::program {

struct TableCell {
  std::string Text;      // PC characters; a number cell's value ("12.5", "1E-3")
  bool Number = false;   // a workbook number cell (dates and times are such cells)
  bool Boolean = false;  // a workbook boolean cell ("1" or "0"): no number
  // A cell that stands for a value the file does not give: an error cell, a
  // formula without its result, a string the workbook lacks, a field
  // missing from a CSV row.
  bool NoValue = false;
};
using TableRow = std::vector<TableCell>;

// Why a file cannot be read on.
enum class TableError {
  None,
  ReadError,     // the PC file could not be read
  OpenQuote,     // CSV: a quoted field does not end, or text follows its closing quote
  BomInside,     // CSV: a byte order mark after the start of a UTF-8 file
  RowTooLong,    // CSV: a row beyond the row limit
  NotWorkbook,   // not a zip archive, or without a sheet
  PartTooLarge,  // a part of the workbook expands beyond its limit
  PartDamaged,   // a part does not inflate to its recorded size and checksum
};

class TableReader {
 public:
  virtual ~TableReader() = default;
  // The next row; false at the end of the file and on an error.
  virtual bool Next(TableRow *row) = 0;
  TableError Error() const { return error_; }

 protected:
  TableError error_ = TableError::None;
};

// The next piece of a file: up to `n` bytes into `bytes`; the bytes
// delivered, 0 at the end, -1 on a read error.
using ByteSource = std::function<long(BYTE *bytes, size_t n)>;
// Told the bytes of the file a reader took since it last told.
using ByteCounter = std::function<void(size_t n)>;

// Most bytes of one CSV row, and of a workbook's shared strings (its
// sheet is read row by row as it inflates).
constexpr size_t kCsvRowLimit = 1 << 20;
constexpr size_t kWorkbookPartLimit = 128u << 20;

// A CSV file read through `source`; each row's bytes are told to `counter`
// when the row is read (or the reading fails), as if read one at a time.
std::unique_ptr<TableReader> CsvReader(ByteSource source, ByteCounter counter, const TableOptions &options);
// A workbook of `size` bytes read through `source`; or one in memory, which
// must outlive the reader.
std::unique_ptr<TableReader> WorkbookReader(ZipSource source, uint64_t size);
std::unique_ptr<TableReader> WorkbookReader(const std::string &archive);

}  // namespace tarn::program

#endif
