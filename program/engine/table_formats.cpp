// CSV and workbook writers of the download run.
#include "table_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    std::string cell;
    AppendEncoded(cell, text, n, run.Request.Table.Encoding);
    WriteCell(run, cell);
  }
  // With the field's decimal places, as the host holds the value: 1183.00,
  // 0.00; a whole-number field without a decimal character.
  void PutNumber(TransferRun &run, const FieldTemplate &field, const char *text, size_t n, bool) const override {
    std::string cell(text, n);
    size_t point = cell.find('.');
    if (field.Scale > 0) {
      if (point == std::string::npos) {
        point = cell.size();
        cell += '.';
      }
      cell.append(static_cast<size_t>(field.Scale) - std::min(cell.size() - point - 1, size_t(field.Scale)), '0');
    }
    if (point != std::string::npos) cell[point] = run.DecimalChar;
    WriteCell(run, cell);
  }
  void PutTemporal(TransferRun &run, const FieldTemplate &field, const DateTimeValue &value) const override {
    WriteCell(run, IsoTemporalText(field.HostDataType, value));
  }

 private:
  // Quoted when it holds the separator, a quote or a line end; quotes doubled.
  static void WriteCell(TransferRun &run, const std::string &cell) {
    const char separator = CsvSeparatorChar(run.Request.Table.Separator);
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (cell.find_first_of(special) == std::string::npos) {
      WriteOutput(run, cell.data(), cell.size());
      return;
    }
    std::string quoted = "\"";
    for (char c : cell) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    quoted += '"';
    WriteOutput(run, quoted.data(), quoted.size());
  }
};

// The workbook being written: its archive, the shared strings (each held
// once, as a key of its index; Strings in the order of their numbers), the
// cursor (Row: the rows begun).
struct Workbook {
  explicit Workbook(ZipWriter::Sink sink) : Zip(std::move(sink)) {}
  ZipWriter Zip;
  std::unordered_map<std::string, size_t> StringIndex;
  std::vector<const std::string *> Strings;
  unsigned long Row = 0;
  int Column = 0;
};
std::unique_ptr<Workbook> Book;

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
    Book = std::make_unique<Workbook>([&run](const void *bytes, size_t n) {
      return PcFileWrite(run.OutputFile, bytes, n, &run.LastFileError) == static_cast<long>(n);
    });
    if (!Book->Zip.StartMember(kWorkbookSheetPart) || !Book->Zip.Write(kSheetStart, std::strlen(kSheetStart)))
      return Failed(run);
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
    if (!Book) return;
    const bool written = run.IoStatus != -1 && Book->Zip.Write(kSheetEnd, std::strlen(kSheetEnd)) &&
                         Book->Zip.EndMember() && WriteSharedStrings() && WriteWorkbookParts(Book->Zip) &&
                         Book->Zip.Finish();
    if (!written) run.IoStatus = -1;
    Book.reset();
  }

  void StartRecord(TransferRun &run) const override {
    Book->Column = 0;
    if (!RowsFit(run, static_cast<int64_t>(Book->Row) + 1)) return;
    char text[32];
    WriteOutput(run, text, static_cast<size_t>(std::snprintf(text, sizeof text, "<row r=\"%lu\">", ++Book->Row)));
  }
  // The row goes into the sheet's member; nothing stays in the buffer, and
  // nothing of a row after a failure goes in.
  void EndRecord(TransferRun &run) const override {
    WriteOutput(run, "</row>", 6);
    if (run.IoStatus != -1 && !Book->Zip.Write(run.IoBuffer + run.WritePosition, run.RecordBytes)) Failed(run);
    run.RecordBytes = 0;
  }

 protected:
  void PutEmpty(TransferRun &) const override { ++Book->Column; }
  void PutText(TransferRun &run, const char *text, size_t n) const override { StringCell(run, text, n, 0); }
  void PutNumber(TransferRun &run, const FieldTemplate &field, const char *text, size_t n, bool exact) const override {
    if (!exact) return StringCell(run, text, n, 0);
    ValueCell(run, std::string(text, n), NumberStyle(field.Scale));
  }
  // A date cell; a value no serial stands for exactly as its ISO text.
  void PutTemporal(TransferRun &run, const FieldTemplate &field, const DateTimeValue &value) const override {
    double serial;
    if (!SpreadsheetSerial(field.HostDataType, value, &serial)) {
      const std::string iso = IsoTemporalText(field.HostDataType, value);
      return StringCell(run, iso.data(), iso.size(), 0);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", serial);
    ValueCell(run, text, TemporalStyle(field.HostDataType));
  }

 private:
  static bool Failed(TransferRun &run) {
    run.IoStatus = -1;
    return false;
  }

  // False, after the message, when the sheet cannot take `rows` rows.
  static bool RowsFit(TransferRun &run, int64_t rows) {
    if (rows <= static_cast<int64_t>(SheetRowLimit)) return true;
    char text[2 * TARN_TEXT_BUFFER_SIZE + 64];
    FormatText<IDS_TABLE_TOO_MANY_ROWS>(text, sizeof text, run.Request.PcFile.c_str(), SheetRowLimit);
    ShowMessage(run.MainWindow, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return Failed(run);
  }

  static std::string CellStart(int style) {
    std::string cell = "<c r=\"" + ColumnName(Book->Column++) + std::to_string(Book->Row) + "\"";
    if (style != 0) cell += " s=\"" + std::to_string(style) + "\"";
    return cell;
  }

  static void ValueCell(TransferRun &run, const std::string &value, int style) {
    const std::string cell = CellStart(style) + "><v>" + value + "</v></c>";
    WriteOutput(run, cell.data(), cell.size());
  }

  // PC characters as a shared string.
  static void StringCell(TransferRun &run, const char *text, size_t n, int style) {
    std::string utf8;
    AppendEncoded(utf8, text, n, kCsvUtf8);
    const auto added = Book->StringIndex.emplace(std::move(utf8), Book->Strings.size());
    if (added.second) Book->Strings.push_back(&added.first->first);
    const std::string cell = CellStart(style) + " t=\"s\"><v>" + std::to_string(added.first->second) + "</v></c>";
    WriteOutput(run, cell.data(), cell.size());
  }

  static bool WriteSharedStrings() {
    ZipWriter &zip = Book->Zip;
    const std::string count = std::to_string(Book->Strings.size());
    const std::string head = std::string(kXmlDeclaration) + "<sst xmlns=\"" + kSpreadsheetNamespace + "\" count=\"" +
                             count + "\" uniqueCount=\"" + count + "\">";
    if (!zip.StartMember(kSharedStringsPart) || !zip.Write(head.data(), head.size())) return false;
    for (const std::string *s : Book->Strings) {
      const std::string item = "<si><t xml:space=\"preserve\">" + XmlText(*s) + "</t></si>";
      if (!zip.Write(item.data(), item.size())) return false;
    }
    return zip.Write("</sst>", 6) && zip.EndMember();
  }
};

const CsvTableFormat kCsvFormat(kPcFileCsv, kCsv);
const WorkbookTableFormat kWorkbookFormat(kPcFileWorkbook, kSheet);

}  // namespace

unsigned long SheetRowLimit = kSheetRows;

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
