// Uploads from CSV files and workbooks.
#include "table_upload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "field_table.h"
#include "host_dates.h"
#include "messages.h"
#include "options_rules.h"
#include "output_sink.h"
#include "pc_numbers.h"
#include "pc_readers.h"
#include "program_state.h"
#include "record_builder.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "upload_run.h"

namespace tarn::program {

namespace {

// Low byte first, whatever the machine's own order: 300 (0x012C) is stored as 2C 01. Bits above
// the low 16 are dropped.
void StoreLittleEndian16(BYTE *at, size_t value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A decimal number: a sign, digits with at most one point (`point` or '.'),
// an exponent; blanks around it.
bool IsNumberText(const std::string &text, char point) {
  const std::string_view t = Trimmed(text);
  size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool pointSeen = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      ++digits;
    } else if ((t[i] == point || t[i] == '.') && !pointSeen) {
      pointSeen = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

class TableRecordBuilder {
 public:
  TableRecordBuilder(TransferRun &run, HWND window, RecordFormat format)
      : Run(run), Window(window), NullMap(format == RecordFormat::NullMap) {}

  size_t Build(const TableRow &row, const std::vector<int> &columns, BYTE *record) {
    const size_t full =
        static_cast<size_t>(MaxReceivedRecordLength(Run, NullMap ? RecordFormat::NullMap : RecordFormat::Plain));
    const size_t nullMapAt = NullMap ? full - static_cast<size_t>(Run.FieldCount) : full;
    std::memset(record, 0, full);
    if (NullMap) std::memset(record + nullMapAt, kValueIndicator, static_cast<size_t>(Run.FieldCount));
    size_t offset = NullMap ? 2 : 0;
    std::vector<bool> used(row.size(), false);
    for (int i = 0; i < Run.FieldCount; ++i) {
      FieldTemplate &field = Run.Fields[i];
      const bool varying = NullMap && (field.Flags & TF_FLAG_VARYING);
      const size_t lengthAt = offset;
      if (varying) offset += 2;
      BYTE *area = record + offset;
      const int column = columns[static_cast<size_t>(i)];
      const bool inRow = column >= 0 && static_cast<size_t>(column) < row.size();
      if (inRow) used[static_cast<size_t>(column)] = true;
      size_t length = 0;
      const bool allowsNull = NullMap && (field.Flags & TF_FLAG_HOST);
      if (inRow && !HasValueFor(field, row[static_cast<size_t>(column)])) {
        // The file gives no value: said, and the field's default (null
        // where it takes nulls).
        Warn(field, kWarnedMissing, IDS_FIELD_DATA_MISSING);
        if (allowsNull) record[nullMapAt + static_cast<size_t>(i)] = kNullIndicator;
        FillDefault(Run, field, area);
      } else if (!inRow || row[static_cast<size_t>(column)].Text.empty()) {
        // Nulls where the field takes them; an empty text is a value of a
        // character field, not missing data.
        const bool emptyText = inRow && IsCharacterType(field.HostDataType) && !IsTemporalType(field.HostDataType);
        if (allowsNull)
          record[nullMapAt + static_cast<size_t>(i)] = kNullIndicator;
        else if (!emptyText)
          Warn(field, kWarnedMissing, IDS_FIELD_DATA_MISSING);
        FillDefault(Run, field, area);
      } else {
        length = Convert(field, row[static_cast<size_t>(column)], area);
      }
      if (varying) StoreLittleEndian16(record + lengthAt, length);
      offset += field.HostLength;
    }
    for (size_t k = 0; k < row.size(); ++k) {
      if (!used[k] && !row[k].Text.empty() && !Run.ExtraDataWarned) {
        Run.ExtraDataWarned = true;
        ShowRecordWarning(Run, Window, IDS_EXTRA_RECORD_DATA, nullptr);
      }
    }
    if (NullMap) StoreLittleEndian16(record, nullMapAt);
    return NullMap ? full : offset;
  }

 private:
  TransferRun &Run;
  HWND Window;
  bool NullMap;

  void Warn(FieldTemplate &field, BYTE mark, unsigned text) {
    if (field.WarnedMarks & mark) return;
    field.WarnedMarks |= mark;
    ShowRecordWarning(Run, Window, text, field.Name);
  }

  // False for a cell that stands for no value, and for a boolean cell in
  // any but a character field.
  static bool HasValueFor(const FieldTemplate &field, const TableCell &cell) {
    if (cell.NoValue) return false;
    return !cell.Boolean || (IsCharacterType(field.HostDataType) && !IsTemporalType(field.HostDataType));
  }

  // A value that does not fit the field's kind counts as missing.
  void WrongKind(FieldTemplate &field, BYTE *area) {
    Warn(field, kWarnedMissing, IDS_FIELD_DATA_MISSING);
    FillDefault(Run, field, area);
  }

  // The cell into the field's data area; returns the length a varying
  // field records.
  size_t Convert(FieldTemplate &field, const TableCell &cell, BYTE *area) {
    const BYTE type = field.HostDataType;
    if (IsTemporalType(type)) return Temporal(field, cell, area);
    if (IsCharacterType(type)) return Characters(field, cell.Text, area);
    if (type == TF_HOST_HEX) return Hex(field, Trimmed(cell.Text), area);
    const char point = cell.Number ? '.' : Run.DecimalChar;
    if (type != TF_HOST_BINARY && type != TF_HOST_ZONED && type != TF_HOST_PACKED) {
      FillDefault(Run, field, area);
      return field.HostLength;
    }
    if (!IsNumberText(cell.Text, point)) {
      WrongKind(field, area);
      return field.HostLength;
    }
    const std::string_view text = Trimmed(cell.Text);
    bool fits;
    if (type == TF_HOST_BINARY) {
      fits = StoreBinaryNumber(field, area, NumberTextValue(text.data(), text.size(), point));
    } else {
      // Room for the decimal text of any value a field can get.
      char decimal[kMaxIntegerDigits + 260];
      DecimalText(text.data(), text.size(), point, field.Scale, decimal, sizeof decimal);
      fits = StoreDecimalNumber(field, area, decimal);
    }
    if (!fits) Warn(field, kWarnedTooManyDigits, IDS_TOO_MANY_DIGITS);
    return field.HostLength;
  }

  // PC characters translated, cut at the host length (warning 170 when
  // more than blanks is cut), blank-padded. Returns the length up to the
  // last non-blank.
  size_t Characters(FieldTemplate &field, const std::string &text, BYTE *area) {
    const size_t hostLength = field.HostLength;
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n > hostLength) {
      Warn(field, kWarnedTooLong, IDS_FIELD_TOO_LONG);
      n = hostLength;
    }
    for (size_t k = 0; k < n; ++k) {
      const BYTE e = Run.CharTable[static_cast<BYTE>(text[k])];
      if (e == 0) Warn(field, kWarnedUntranslatable, IDS_UNTRANSLATABLE_DATA);
      area[k] = e;
    }
    std::memset(area + n, Run.EbcdicBlank, hostLength - n);
    while (n > 0 && area[n - 1] == Run.EbcdicBlank) --n;
    return n;
  }

  // Pairs of hexadecimal digits by the rule of every PC file type; a digit
  // without its partner is an invalid pair. Returns the bytes up to the
  // last valid pair.
  size_t Hex(FieldTemplate &field, std::string_view text, BYTE *area) {
    const size_t hostLength = field.HostLength;
    std::memset(area, 0, hostLength);
    size_t done = 0, valid = 0;
    for (size_t at = 0; done < hostLength && at < text.size(); ++done, at += 2) {
      if (HexPairValue(text[at], at + 1 < text.size() ? text[at + 1] : '\0', &area[done]))
        valid = done + 1;
      else
        Warn(field, kWarnedUntranslatable, IDS_UNTRANSLATABLE_DATA);
    }
    if (2 * done < text.size()) Warn(field, kWarnedTooLong, IDS_FIELD_TOO_LONG);
    return valid;
  }

  // A day number, an ISO text or the host's own form, in the host's form.
  size_t Temporal(FieldTemplate &field, const TableCell &cell, BYTE *area) {
    const BYTE type = field.HostDataType;
    const std::string text(Trimmed(cell.Text));
    DateTimeValue value;
    const bool read = cell.Number ? FromSpreadsheetSerial(type, std::strtod(text.c_str(), nullptr), &value)
                                  : ReadIsoTemporal(type, text.data(), text.size(), &value) ||
                                        ReadHostTemporal(type, text.data(), text.size(), Run.Options, &value);
    const std::string host = read ? HostTemporalText(type, value, Run.Options) : std::string();
    if (host.empty()) {
      WrongKind(field, area);
      return field.HostLength;
    }
    return Characters(field, host, area);
  }
};

void ShowTableError(TransferRun &run, HWND dialog, unsigned reason, const std::string &detail) {
  char because[2 * TARN_TEXT_BUFFER_SIZE];
  // The reasons about a column heading name it.
  if (reason == IDS_TABLE_UNKNOWN_COLUMN || reason == IDS_TABLE_SAME_COLUMN)
    FormatTextOf<IDS_TABLE_UNKNOWN_COLUMN, IDS_TABLE_SAME_COLUMN>(reason, because, sizeof because, detail.c_str());
  else
    std::snprintf(because, sizeof because, "%s", LoadText(reason));
  char text[4 * TARN_TEXT_BUFFER_SIZE + 64];
  const int64_t record = run.RecordsTransferred + 1;
  FormatText<IDS_TABLE_FILE_INVALID>(text, sizeof text, run.Request.PcFile.c_str(), because,
                                     record > INT32_MAX ? INT32_MAX : static_cast<long>(record));
  ++run.DataWarnings;
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

// Shows why the reader stopped; a read error is reported by the run.
void ReportReaderError(TransferRun &run, HWND dialog, TableError error) {
  static const struct {
    TableError Error;
    unsigned Text;
  } kReasons[] = {{TableError::OpenQuote, IDS_TABLE_OPEN_QUOTE},    {TableError::BomInside, IDS_TABLE_BOM_INSIDE},
                  {TableError::RowTooLong, IDS_TABLE_ROW_TOO_LONG}, {TableError::NotWorkbook, IDS_TABLE_NOT_WORKBOOK},
                  {TableError::PartTooLarge, IDS_TABLE_TOO_LARGE},  {TableError::PartDamaged, IDS_TABLE_DAMAGED}};
  for (const auto &reason : kReasons)
    if (reason.Error == error) ShowTableError(run, dialog, reason.Text, std::string());
  run.ReadStatus = -1;
}

void CountRead(TransferRun &run, size_t n) {
  run.BytesTransferred += static_cast<int64_t>(n);
  run.BytesSinceUpdate += static_cast<int64_t>(n);
}

// The workbook as its reader asks for it: pieces of the file at their offsets.
bool ReadWorkbookPiece(TransferRun &run, uint64_t offset, void *bytes, size_t n) {
  const PcFileHandle file = run.Reader.File;
  if (offset > INT32_MAX || PcFileSeek(file, static_cast<long>(offset)) != static_cast<long>(offset)) return false;
  if (PcFileRead(file, bytes, n) != static_cast<long>(n)) return false;
  run.BytesTransferred += static_cast<int64_t>(n);
  run.BytesSinceUpdate += static_cast<int64_t>(n);
  return true;
}

}  // namespace

unsigned MatchHeadings(TransferRun &run, const TableRow &headings, std::vector<int> *columns, std::string *heading) {
  columns->assign(static_cast<size_t>(run.FieldCount), -1);
  for (size_t k = 0; k < headings.size(); ++k) {
    const std::string name(Trimmed(headings[k].Text));
    if (name.empty()) continue;
    int field = 0;
    while (field < run.FieldCount && !EqualsIgnoreCase(name, run.Fields[field].Name)) ++field;
    *heading = name;
    if (field == run.FieldCount) return IDS_TABLE_UNKNOWN_COLUMN;
    int &column = (*columns)[static_cast<size_t>(field)];
    if (column >= 0) return IDS_TABLE_SAME_COLUMN;
    column = static_cast<int>(k);
  }
  return 0;
}

size_t BuildTableRecord(TransferRun &run, HWND window, const TableRow &row, const std::vector<int> &columns,
                        RecordFormat format, BYTE *record) {
  return TableRecordBuilder(run, window, format).Build(row, columns, record);
}

WORD SendTableRecords(TransferRun &run, HWND dialog, RecordFormat format) {
  const TableOptions &options = run.Request.Table;
  std::unique_ptr<TableReader> reader;
  if (run.Request.PcFileType == kPcFileWorkbook) {
    const int64_t size = PcFileSize(run.Reader.File);
    reader = WorkbookReader(
        [&run](uint64_t offset, void *bytes, size_t n) { return ReadWorkbookPiece(run, offset, bytes, n); },
        size < 0 ? 0 : static_cast<uint64_t>(size));
  } else {
    reader = CsvReader([&run](BYTE *bytes, size_t n) { return ReadPcBytes(run.Reader, bytes, n); },
                       [&run](size_t n) { CountRead(run, n); }, options);
  }
  PrepareUploadConversion(run);
  std::vector<int> columns(static_cast<size_t>(run.FieldCount));
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<int>(i);
  bool heading = options.HeadingRow == kYes;
  // A CSV row has a field for each heading (each field without a heading
  // row); the fields it lacks give no value.
  size_t width = columns.size();
  TableCell lacking;
  lacking.NoValue = true;
  BYTE *record = reinterpret_cast<BYTE *>(run.RequestBuffer);
  TableRow row;
  while (reader->Next(&row)) {
    if (heading) {
      heading = false;
      std::string name;
      if (const unsigned refused = MatchHeadings(run, row, &columns, &name)) {
        ShowTableError(run, dialog, refused, name);
        run.ReadStatus = -1;
        return 0;
      }
      width = row.size();
      continue;
    }
    // A line without any field is no record.
    if (row.size() == 1 && row[0].Text.empty()) continue;
    if (run.Request.PcFileType == kPcFileCsv && row.size() < width) row.resize(width, lacking);
    const size_t length = BuildTableRecord(run, dialog, row, columns, format, record);
    DispatchPendingMessages();
    if (run.Cancelled) return 0;
    if (const WORD rc = SendUploadRecord(run, dialog, format, length, true)) return rc;
  }
  if (reader->Error() != TableError::None) ReportReaderError(run, dialog, reader->Error());
  return 0;
}

}  // namespace tarn::program
