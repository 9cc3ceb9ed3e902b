// CSV and workbook writers of the download run.
#include "table_formats.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "digit_writer.h"
#include "field_table.h"
#include "host_dates.h"
#include "messages.h"
#include "number_forms.h"
#include "output_sink.h"
#include "program_state.h"
#include "resource_ids.h"
#include "table_text.h"
#include "text_format.h"
#include "workbook_parts.h"
#include "zip_archive.h"

namespace tarn::program {

namespace {

// A record's extra is the line end of CSV, the row element of a sheet.
//                          Text  Line   Column Comma  Entry  Basic  Host   extra string number other
constexpr PcFileLayout kCsv{true, false, false, false, false, false, false, 2, 0, 4, 1};
constexpr PcFileLayout kSheet{true, false, false, false, false, false, false, 32, 0, 4, 1};

// Bytes a workbook cell takes in the sheet besides its value.
constexpr WORD kCellMarkup = 64;

bool Commit(TransferRun &run, const std::string &text) {
  WriteOutput(run, text.data(), text.size());
  return EndRecord(run, run.RecordBytes) >= 0;
}

// The bytes of a value taken from a record: the varying length when the
// record gave one, else up to the last non-blank.
size_t ValueLength(const ReceivedField &value, size_t trimmed) { return value.Varying ? value.Used : trimmed; }

// One cell per field: the hooks of the base class turn each host form into
// text, a number or a date.
class TableFormat : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;

  FieldMapping Map(BYTE hostDataType, WORD hostLength, SHORT scale) const override {
    FieldMapping m = PcFileFormat::Map(hostDataType, hostLength, scale);
    // Characters of the host length; in CSV up to three bytes each, quotes
    // doubled, and the quotes around.
    if (IsCharacterType(hostDataType)) m.Extra = static_cast<WORD>(2 * hostLength + 3);
    return m;
  }

  void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                        bool isNull) const override {
    if (isNull) return PutEmpty(run);
    char text[kNumberTextMax + 2];
    const int n = TidyNumberText(text, FormatZonedPacked(text, digits, count, field.Scale, Code(), '.'));
    PutNumber(run, field, text, static_cast<size_t>(n), count <= kExactDigits);
  }
  void WriteBinaryText(TransferRun &run, int32_t integer, const FieldTemplate &field, bool isNull) const override {
    if (isNull) return PutEmpty(run);
    char text[kNumberTextMax + 2];
    const int n = TidyNumberText(text, FormatBinaryValue(text, integer, field.Scale, 0, Code(), '.'));
    PutNumber(run, field, text, static_cast<size_t>(n), true);
  }

 protected:
  void WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    if (value.IsNull) return PutEmpty(run);
    std::string hex(2 * field.HostLength, '\0');
    const size_t n = value.NullMap ? value.Used : field.HostLength;
    HexText(&hex[0], value.Data, static_cast<int>(n));
    PutText(run, hex.data(), 2 * n);
  }
  void WriteBinary(TransferRun &run, BYTE *data, const FieldTemplate &field, bool isNull) const override {
    WriteBinaryText(run, BinaryFieldValue(data, field.HostLength), field, isNull);
  }
  void WriteCharacter(TransferRun &run, const char *text, size_t trimmed, const FieldTemplate &field,
                      const ReceivedField &value) const override {
    if (value.IsNull) return PutEmpty(run);
    const size_t n = ValueLength(value, trimmed);
    DateTimeValue moment;
    if (IsTemporalType(field.HostDataType) && ReadHostTemporal(field.HostDataType, text, n, run.Options, &moment)) {
      PutTemporal(run, field, moment);
      return;
    }
    PutText(run, text, n);
  }
  void WriteOtherType(TransferRun &run, const FieldTemplate &, const ReceivedField &) const override { PutEmpty(run); }

  virtual void PutEmpty(TransferRun &run) const = 0;
  // PC characters (code page 437).
  virtual void PutText(TransferRun &run, const char *text, size_t n) const = 0;
  // A decimal text with '.' as the point; `exact` false when the number has
  // more digits than a spreadsheet number holds.
  virtual void PutNumber(TransferRun &run, const FieldTemplate &field, const char *text, size_t n,
                         bool exact) const = 0;
  virtual void PutTemporal(TransferRun &run, const FieldTemplate &field, const DateTimeValue &value) const = 0;
};

class CsvTableFormat : public TableFormat {
 public:
  using TableFormat::TableFormat;

  bool StartFile(TransferRun &run) const override {
    const TableOptions &options = run.Request.Table;
    if (options.Encoding == kCsvUtf8Bom && !Commit(run, kUtf8Bom)) return false;
    if (options.HeadingRow != kYes) return true;
    for (int i = 0; i < run.FieldCount; ++i) {
      if (i > 0) BetweenFields(run);
      const char *name = run.Fields[i].Name;
      PutText(run, name, std::strlen(name));
      if (!Commit(run, std::string())) return false;
    }
    EndRecord(run);
    return Commit(run, std::string());
  }
  void BetweenFields(TransferRun &run) const override {
    const char separator = CsvSeparatorChar(run.Request.Table.Separator);
    WriteOutput(run, &separator, 1);
  }
  void EndRecord(TransferRun &run) const override { WriteOutput(run, "\r\n", 2); }

 protected:
  void PutEmpty(TransferRun &) const override {}
  void PutText(TransferRun &run, const char *text, size_t n) const override {
    char piece[kPieceBytes];
    if (kEncodedMax * n <= sizeof piece)
      return WriteCell(run, piece, EncodeText(piece, text, n, run.Request.Table.Encoding));
    std::string cell;
    AppendEncoded(cell, text, n, run.Request.Table.Encoding);
    WriteCell(run, cell.data(), cell.size());
  }
  // With the field's decimal places, as the host holds the value: 1183.00,
  // 0.00; a whole-number field without a decimal character.
  void PutNumber(TransferRun &run, const FieldTemplate &field, const char *text, size_t n, bool) const override {
    char cell[kNumberTextMax + 2 + 256];
    std::memcpy(cell, text, n);
    const char *found = static_cast<const char *>(std::memchr(cell, '.', n));
    size_t point = found ? static_cast<size_t>(found - cell) : n;
    if (field.Scale > 0) {
      if (!found) cell[n++] = '.';
      const size_t decimals = n - point - 1;
      const size_t scale = static_cast<size_t>(field.Scale);
      if (decimals < scale) {
        std::memset(cell + n, '0', scale - decimals);
        n += scale - decimals;
      }
      found = cell + point;
    }
    if (found) cell[point] = run.DecimalChar;
    WriteCell(run, cell, n);
  }
  void PutTemporal(TransferRun &run, const FieldTemplate &field, const DateTimeValue &value) const override {
    const std::string iso = IsoTemporalText(field.HostDataType, value);
    WriteCell(run, iso.data(), iso.size());
  }

 private:
  // Cells of up to this many bytes are encoded on the stack.
  static constexpr size_t kPieceBytes = 1024;

  // Quoted when it holds the separator, a quote or a line end; quotes doubled.
  static void WriteCell(TransferRun &run, const char *cell, size_t n) {
    const char separator = CsvSeparatorChar(run.Request.Table.Separator);
    size_t i = 0;
    while (i < n && cell[i] != separator && cell[i] != '"' && cell[i] != '\r' && cell[i] != '\n') ++i;
    if (i == n) return WriteOutput(run, cell, n);
    WriteOutput(run, "\"", 1);
    for (size_t from = 0; from < n;) {
      const void *quote = std::memchr(cell + from, '"', n - from);
      const size_t to = quote ? static_cast<size_t>(static_cast<const char *>(quote) - cell) + 1 : n;
      WriteOutput(run, cell + from, to - from);
      if (quote) WriteOutput(run, "\"", 1);
      from = to;
    }
    WriteOutput(run, "\"", 1);
  }
};

// The workbook being written: its archive, the shared strings (each held
// once, as a key of its index; Strings in the order of their numbers), the
// cursor (Row: the rows begun; Gap: a cell was left out before Column),
// and the key of the string being looked up.
struct WorkbookState : PcFileFormatState {
  explicit WorkbookState(ZipWriter::Sink sink) : Zip(std::move(sink)) {}
  ZipWriter Zip;
  std::unordered_map<std::string, size_t> StringIndex;
  std::vector<const std::string *> Strings;
  unsigned long Row = 0;
  int Column = 0;
  bool Gap = false;
  std::string Key;
};

WorkbookState &Book(TransferRun &run) { return static_cast<WorkbookState &>(*run.FormatState); }

// Appends `text` of a literal to `out`; returns the position after it.
template <size_t N>
char *Put(char *out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

class WorkbookTableFormat : public TableFormat {
 public:
  using TableFormat::TableFormat;

  FieldMapping Map(BYTE hostDataType, WORD hostLength, SHORT scale) const override {
    FieldMapping m = TableFormat::Map(hostDataType, hostLength, scale);
    // Strings live in the shared strings; a cell of the sheet holds their number.
    m.Extra = kCellMarkup;
    return m;
  }

  bool StartFile(TransferRun &run) const override {
    run.FormatState = std::make_unique<WorkbookState>([&run](const void *bytes, size_t n) {
      return PcFileWrite(run.OutputFile, bytes, n, &run.LastFileError) == static_cast<long>(n);
    });
    ZipWriter &zip = Book(run).Zip;
    if (!zip.StartMember(kWorkbookSheetPart) || !zip.Write(kSheetStart, std::strlen(kSheetStart))) return Failed(run);
    const bool heading = run.Request.Table.HeadingRow == kYes;
    // The records the count announced must fit before any is written.
    if (run.RecordCount >= 0 && !RowsFit(run, run.RecordCount + (heading ? 1 : 0))) return false;
    if (!heading) return true;
    StartRecord(run);
    for (int i = 0; i < run.FieldCount; ++i) {
      const char *name = run.Fields[i].Name;
      StringCell(run, name, std::strlen(name), kHeadingStyle);
    }
    EndRecord(run);
    return run.IoStatus != -1 && Commit(run, std::string());
  }

  void EndFile(TransferRun &run) const override {
    if (!run.FormatState) return;
    ZipWriter &zip = Book(run).Zip;
    const bool written = run.IoStatus != -1 && zip.Write(kSheetEnd, std::strlen(kSheetEnd)) && zip.EndMember() &&
                         WriteSharedStrings(Book(run)) && WriteWorkbookParts(zip) && zip.Finish();
    if (!written) run.IoStatus = -1;
    run.FormatState.reset();
  }

  void StartRecord(TransferRun &run) const override {
    WorkbookState &book = Book(run);
    book.Column = 0;
    book.Gap = false;
    if (!RowsFit(run, static_cast<int64_t>(book.Row) + 1)) return;
    char text[32];
    char *end = Put(text, "<row r=\"");
    end += WriteDigits(end, ++book.Row);
    end = Put(end, "\">");
    WriteOutput(run, text, static_cast<size_t>(end - text));
  }
  // The row goes into the sheet's member; nothing stays in the buffer, and
  // nothing of a row after a failure goes in.
  void EndRecord(TransferRun &run) const override {
    WriteOutput(run, "</row>", 6);
    if (run.IoStatus != -1 && !Book(run).Zip.Write(run.IoBuffer + run.WritePosition, run.RecordBytes)) Failed(run);
    run.RecordBytes = 0;
  }

 protected:
  // A cell left out: the next one names its place.
  void PutEmpty(TransferRun &run) const override {
    WorkbookState &book = Book(run);
    ++book.Column;
    book.Gap = true;
  }
  void PutText(TransferRun &run, const char *text, size_t n) const override { StringCell(run, text, n, 0); }
  void PutNumber(TransferRun &run, const FieldTemplate &field, const char *text, size_t n, bool exact) const override {
    if (!exact) return StringCell(run, text, n, 0);
    ValueCell(run, text, n, NumberStyle(field.Scale));
  }
  // A date cell; a value no serial stands for exactly as its ISO text.
  void PutTemporal(TransferRun &run, const FieldTemplate &field, const DateTimeValue &value) const override {
    double serial;
    if (!SpreadsheetSerial(field.HostDataType, value, &serial)) {
      const std::string iso = IsoTemporalText(field.HostDataType, value);
      return StringCell(run, iso.data(), iso.size(), 0);
    }
    char text[40];
    ValueCell(run, text, SerialText(text, sizeof text, serial), TemporalStyle(field.HostDataType));
  }

 private:
  static bool Failed(TransferRun &run) {
    run.IoStatus = -1;
    return false;
  }

  // False, after the message, when the sheet cannot take `rows` rows.
  static bool RowsFit(TransferRun &run, int64_t rows) {
    if (rows <= static_cast<int64_t>(run.SheetRowLimit)) return true;
    char text[2 * TARN_TEXT_BUFFER_SIZE + 64];
    FormatText<IDS_TABLE_TOO_MANY_ROWS>(text, sizeof text, run.Request.PcFile.c_str(), run.SheetRowLimit);
    ShowMessage(run.MainWindow, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return Failed(run);
  }

  // A serial as the shortest text that reads back as the same double, up to
  // 17 significant digits; a whole day count as its digits.
  static size_t SerialText(char *text, size_t size, double serial) {
    if (serial == std::floor(serial) && std::fabs(serial) < 1e15)
      return static_cast<size_t>(WriteInteger(text, static_cast<int64_t>(serial)));
    return static_cast<size_t>(std::to_chars(text, text + size, serial, std::chars_format::general, 17).ptr - text);
  }

  // "<c", its reference when a cell before it was left out (a cell without
  // one follows the one before it), the style unless it is the default one,
  // the type of a shared string, "><v>". `out` has room for 48 bytes.
  static size_t CellStart(WorkbookState &book, char *out, int style, bool shared) {
    char *end = Put(out, "<c");
    if (book.Gap) {
      const std::string column = ColumnName(book.Column);
      end = Put(end, " r=\"");
      std::memcpy(end, column.data(), column.size());
      end += column.size();
      end += WriteDigits(end, book.Row);
      *end++ = '"';
      book.Gap = false;
    }
    ++book.Column;
    if (style != 0) {
      end = Put(end, " s=\"");
      end += WriteDigits(end, static_cast<uint64_t>(style));
      *end++ = '"';
    }
    if (shared) end = Put(end, " t=\"s\"");
    end = Put(end, "><v>");
    return static_cast<size_t>(end - out);
  }

  static void ValueCell(TransferRun &run, const char *value, size_t n, int style) {
    char start[48];
    WriteOutput(run, start, CellStart(Book(run), start, style, false));
    WriteOutput(run, value, n);
    WriteOutput(run, "</v></c>", 8);
  }

  // PC characters as a shared string.
  static void StringCell(TransferRun &run, const char *text, size_t n, int style) {
    WorkbookState &book = Book(run);
    book.Key.clear();
    AppendEncoded(book.Key, text, n, kCsvUtf8);
    auto found = book.StringIndex.find(book.Key);
    if (found == book.StringIndex.end()) {
      found = book.StringIndex.emplace(book.Key, book.Strings.size()).first;
      book.Strings.push_back(&found->first);
    }
    char cell[48 + kIntegerTextMax + 8];
    size_t length = CellStart(book, cell, style, true);
    length += static_cast<size_t>(WriteDigits(cell + length, found->second));
    std::memcpy(cell + length, "</v></c>", 8);
    WriteOutput(run, cell, length + 8);
  }

  static bool WriteSharedStrings(WorkbookState &book) {
    ZipWriter &zip = book.Zip;
    char count[kIntegerTextMax];
    const std::string counted(count, static_cast<size_t>(WriteDigits(count, book.Strings.size())));
    const std::string head = std::string(kXmlDeclaration) + "<sst xmlns=\"" + kSpreadsheetNamespace + "\" count=\"" +
                             counted + "\" uniqueCount=\"" + counted + "\">";
    if (!zip.StartMember(kSharedStringsPart) || !zip.Write(head.data(), head.size())) return false;
    for (const std::string *s : book.Strings) {
      const std::string item = "<si><t xml:space=\"preserve\">" + XmlText(*s) + "</t></si>";
      if (!zip.Write(item.data(), item.size())) return false;
    }
    return zip.Write("</sst>", 6) && zip.EndMember();
  }
};

const CsvTableFormat kCsvFormat(kPcFileCsv, kCsv);
const WorkbookTableFormat kWorkbookFormat(kPcFileWorkbook, kSheet);

}  // namespace

const PcFileFormat &CsvFormat() { return kCsvFormat; }
const PcFileFormat &WorkbookFormat() { return kWorkbookFormat; }

char CsvSeparatorChar(char code) {
  if (code == kCsvSemicolon) return ';';
  return code == kCsvTab ? '\t' : ',';
}

int TidyNumberText(char *text, int n) {
  if (n > 1 && text[n - 1] == '.') --n;
  const int sign = n > 0 && text[0] == '-' ? 1 : 0;
  if (n > sign && text[sign] == '.') {
    std::memmove(text + sign + 1, text + sign, static_cast<size_t>(n - sign));
    text[sign] = '0';
    ++n;
  }
  return n;
}

}  // namespace tarn::program
