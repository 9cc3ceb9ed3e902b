// Building upload records from PC file records.
#include "record_builder.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data_transform.h"
#include "dif_reader.h"
#include "messages.h"
#include "number_forms.h"
#include "output_sink.h"
#include "pc_file_format.h"
#include "pc_charset.h"
#include "pc_numbers.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

void StoreLittleEndian16(BYTE *at, size_t value) {
  at[0] = static_cast<BYTE>(value & 0xFF);
  at[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// The building of one record: where it comes from, the position in its
// line or fixed-length record, and whether a character field met the end of
// its line (plain format).
class RecordBuilder {
 public:
  RecordBuilder(TransferRun &run, HWND window, UploadInput &input)
      : Run(run), Window(window), In(&input), FileFormat(PcFileFormatOf(input.PcFileType)) {}

  BuiltRecord Build(BYTE *record) {
    HWND window = Window;
    UploadInput &input = *In;
    BuiltRecord out;
    const bool nullMap = NullMap();
    const bool commas = CommaSeparated();
    // Every field keeps its place: the null map follows the widest layout.
    const size_t full = static_cast<size_t>(MaxReceivedRecordLength(Run, input.Format));
    const size_t nullMapAt = nullMap ? full - static_cast<size_t>(Run.FieldCount) : full;
    std::memset(record, 0, full);
    if (nullMap) std::memset(record + nullMapAt, kValueIndicator, static_cast<size_t>(Run.FieldCount));

    size_t offset = nullMap ? 2 : 0;
    for (int i = 0; i < Run.FieldCount; ++i) {
      FieldTemplate &field = Run.Fields[i];
      out.Field = field.Name;
      const bool allowsNull = nullMap && (field.Flags & TF_FLAG_HOST);
      bool missing = false;
      if (LineFile()) {
        const bool comma = commas && At(Cursor) == ',';
        missing = nullMap ? commas && (Cursor >= input.Length || comma) : LineEnded || comma;
      }
      if (missing && !allowsNull) Warn(field, kWarnedMissing, IDS_FIELD_DATA_MISSING);
      const bool varying = nullMap && (field.Flags & TF_FLAG_VARYING);
      const size_t lengthAt = offset;
      if (varying) offset += 2;
      BYTE *area = record + offset;
      size_t used = field.HostLength;
      bool none = false;
      if (missing) {
        FillDefault(Run, field, area);
      } else {
        const int rc = ConvertField(field, area, &used, &none);
        if (rc != 0) {
          out.DifError = rc;
          return out;
        }
      }
      if (commas && At(Cursor) == ',') ++Cursor;
      if ((missing || none) && allowsNull) record[nullMapAt + static_cast<size_t>(i)] = kNullIndicator;
      if (varying) StoreLittleEndian16(record + lengthAt, used);
      offset += field.HostLength;
    }

    if (LineFile() && Cursor < input.Length && !Run.ExtraDataWarned) {
      Run.ExtraDataWarned = true;
      ShowRecordWarning(Run, window, IDS_EXTRA_RECORD_DATA, nullptr);
    }
    if (EntryPerField()) {
      if (!ReadCellLine()) {
        out.DifError = -1;
        return out;
      }
      if (!DifKeyword(input.Line, "-1,0", 4)) {
        out.DifError = kDifNoRecordEnd;
        return out;
      }
      if (input.HeadingRow) out.Send = false;
    }
    if (nullMap) StoreLittleEndian16(record, nullMapAt);
    out.Length = nullMap ? full : offset;
    return out;
  }

 private:
  TransferRun &Run;
  HWND Window;
  UploadInput *In;
  const PcFileFormat &FileFormat;  // of In->PcFileType, looked up once a record
  size_t Cursor = 0;
  bool LineEnded = false;
  // Hexadecimal text of a plain-format field, NUL-terminated for the
  // converter: at most two characters per byte of a record that fits the
  // request buffer.
  char HexChars[2 * TF_REQUEST_BUFFER_SIZE + 1];

  bool IsNumeric(BYTE type) { return type == TF_HOST_BINARY || type == TF_HOST_ZONED || type == TF_HOST_PACKED; }

  bool NullMap() { return In->Format == RecordFormat::NullMap; }
  // How the PC file lays out its records and fields.
  const PcFileLayout &Layout() { return FileFormat.Layout(); }
  // Text files, and the two of them that hold one record per line.
  bool TextFile() { return Layout().Text; }
  bool LineFile() { return Layout().LinePerRecord; }
  // Fields in fixed columns or at fixed offsets: each takes its PC length.
  bool FixedLayout() { return FileFormat.FixedLayout(); }
  // BASIC sequential: fields separated by commas, strings in quotes.
  bool CommaSeparated() { return Layout().CommaSeparated; }
  // DIF: one cell per field.
  bool EntryPerField() { return Layout().EntryPerField; }

  // The character at a position; the end of the line reads as 0.
  char At(size_t i) { return i < In->Length ? In->Line[i] : '\0'; }

  void Warn(FieldTemplate &field, BYTE mark, unsigned text) {
    if (field.WarnedMarks & mark) return;
    field.WarnedMarks |= mark;
    ShowRecordWarning(Run, Window, text, field.Name);
  }

  // After a field of fixed columns the next one starts at its PC length.
  void EndFixedField(size_t start, const FieldTemplate &field) {
    Cursor = std::min(start + field.PcLength, In->Length);
  }

  // BASIC sequential: on past the next quote, never beyond the end of the line.
  void SkipPastQuote() {
    while (At(Cursor) != '\0' && At(Cursor) != '"') ++Cursor;
    if (At(Cursor) == '"') ++Cursor;
  }

  size_t TrimmedLength(const BYTE *area, size_t n) {
    while (n > 0 && area[n - 1] == Run.EbcdicBlank) --n;
    return n;
  }

  // Character copy. Returns the length up to the last non-blank character.
  size_t CopyCharacters(FieldTemplate &field, BYTE *area) {
    const bool quoted = CommaSeparated() || (EntryPerField() && !NullMap());
    const size_t hostLength = field.HostLength;
    const size_t pcLength = field.PcLength;
    const size_t start = Cursor;
    if (quoted && At(Cursor) == '"') ++Cursor;
    const size_t first = Cursor;
    // The characters that may be copied, read through locals: the stores
    // into the record would otherwise reload the line at every character.
    const char *line = In->Line;
    const size_t end = std::min(In->Length, first + std::min(hostLength, pcLength));
    const BYTE *table = Run.CharTable;
    size_t at = first;
    bool untranslatable = false;
    while (at < end && line[at] != '\0' && !(quoted && line[at] == '"')) {
      const BYTE e = table[static_cast<BYTE>(line[at])];
      untranslatable = untranslatable || e == 0;
      area[at - first] = e;
      ++at;
    }
    const size_t taken = at - first;
    Cursor = at;
    if (untranslatable) Warn(field, kWarnedUntranslatable, IDS_UNTRANSLATABLE_DATA);
    // Stopped by the end of the line or by the closing quote.
    const bool ended = taken < hostLength && taken < pcLength;
    if (ended && At(Cursor) == '\0' && LineFile() && !NullMap()) LineEnded = true;
    std::memset(area + taken, Run.EbcdicBlank, hostLength - taken);
    if (!ended) {
      // What follows the host length: blanks are passed over, anything else
      // is cut off. In fixed columns the field ends at its PC length; in
      // BASIC sequential and DIF it ends with its string.
      const bool delimited = !FixedLayout();
      while (delimited || Cursor - first < pcLength) {
        const char c = At(Cursor);
        if (c == '\0' || (quoted && c == '"')) break;
        if (c != ' ') {
          Warn(field, kWarnedTooLong, IDS_FIELD_TOO_LONG);
          break;
        }
        ++Cursor;
      }
    }
    if (CommaSeparated()) SkipPastQuote();
    if (FixedLayout()) EndFixedField(start, field);
    return TrimmedLength(area, hostLength);
  }

  // Null-map format, text files: pairs of hexadecimal digits. Returns the
  // bytes up to the last valid pair; *anyValid false when there was none.
  size_t HexPairs(FieldTemplate &field, BYTE *area, bool *anyValid) {
    const bool quoted = CommaSeparated();
    const size_t hostLength = field.HostLength;
    const size_t pcLength = field.PcLength;
    const size_t start = Cursor;
    if (quoted && At(Cursor) == '"') ++Cursor;
    const size_t first = Cursor;
    size_t done = 0;
    size_t valid = 0;
    while (done < hostLength && Cursor - first < pcLength) {
      const char a = At(Cursor);
      if (a == '\0' || (quoted && a == '"')) break;
      const char b = At(Cursor + 1);
      const bool pair = b != '\0' && !(quoted && b == '"');
      if (HexPairValue(a, pair ? b : '\0', &area[done]))
        valid = done + 1;
      else
        Warn(field, kWarnedUntranslatable, IDS_UNTRANSLATABLE_DATA);
      ++done;
      Cursor += pair ? 2 : 1;
    }
    std::memset(area + done, 0, hostLength - done);
    *anyValid = valid > 0;
    if (quoted) {
      if (At(Cursor) != '\0' && At(Cursor) != '"') Warn(field, kWarnedTooLong, IDS_FIELD_TOO_LONG);
      SkipPastQuote();
    }
    if (FixedLayout()) EndFixedField(start, field);
    return valid;
  }

  // Plain format, text files: the hexadecimal text through EHNDT_ASCIITOHEX.
  // Bytes after a character that is not a hexadecimal digit stay zero.
  void HexText(const FieldTemplate &field, BYTE *area) {
    const bool quoted = CommaSeparated() || EntryPerField();
    const size_t hostLength = field.HostLength;
    const size_t start = Cursor;
    if (quoted && At(Cursor) == '"') ++Cursor;
    const size_t limit = std::min<size_t>(field.PcLength, 2 * hostLength);
    size_t n = 0;
    for (; n < limit && n + 1 < sizeof HexChars; ++n) {
      const char c = At(Cursor + n);
      if (c == '\0' || (quoted && c == '"')) break;
      HexChars[n] = c;
    }
    HexChars[n] = '\0';
    Cursor += n;
    std::memset(area, 0, hostLength);
    EHNDT_ASCIITOHEX(nullptr, area, HexChars, static_cast<SHORT>(hostLength));
    if (CommaSeparated()) SkipPastQuote();
    if (FixedLayout()) EndFixedField(start, field);
  }

  // The number text at the cursor: ASCII text takes the field's columns,
  // BASIC sequential the value up to its comma, DIF the rest of the value
  // line. The cursor moves over it.
  size_t NumberText(const FieldTemplate &field, const char **text) {
    const bool columns = Layout().Columns;
    const bool commas = CommaSeparated();
    const char *at = In->Line + Cursor;
    const size_t available = Cursor < In->Length ? In->Length - Cursor : 0;
    const size_t limit = columns ? std::min<size_t>(available, field.PcLength) : available;
    size_t n = 0;
    while (n < limit && at[n] != '\0' && !(commas && at[n] == ',')) ++n;
    *text = at;
    Cursor += n;
    return n;
  }

  // The `need` bytes of a fixed-length field at the cursor, zero-padded when
  // its PC length is shorter; the cursor moves past the field's PC length.
  const BYTE *FixedBytes(const FieldTemplate &field, size_t need) {
    static BYTE padded[TF_REQUEST_BUFFER_SIZE];
    const BYTE *at = reinterpret_cast<const BYTE *>(In->Line) + Cursor;
    const size_t pcLength = field.PcLength;
    Cursor += pcLength;
    if (pcLength >= need) return at;
    std::memcpy(padded, at, pcLength);
    std::memset(padded + pcLength, 0, need - pcLength);
    return padded;
  }

  // BASIC random: the value of a 2-byte integer, or of a single or double in
  // Microsoft Binary Format.
  long double BasicValue(const FieldTemplate &field) {
    switch (field.PcDataType) {
      case kPcBasicInteger: {
        const BYTE *b = FixedBytes(field, 2);
        return static_cast<int16_t>(b[0] | (b[1] << 8));
      }
      case kPcBasicSingle:
        return FromMbfSingle(FixedBytes(field, 4));
      case kPcBasicDouble:
        return FromMbfDouble(FixedBytes(field, 8));
      default:
        FixedBytes(field, 0);
        return 0;
    }
  }

  void StoreBinary(FieldTemplate &field, BYTE *area, long double value) {
    if (!StoreBinaryNumber(field, area, value)) Warn(field, kWarnedTooManyDigits, IDS_TOO_MANY_DIGITS);
  }

  void StoreDecimal(FieldTemplate &field, BYTE *area, const char *text) {
    if (!StoreDecimalNumber(field, area, text)) Warn(field, kWarnedTooManyDigits, IDS_TOO_MANY_DIGITS);
  }

  // Room for the decimal text of any value a field can get.
  static constexpr size_t kDecimalTextSize = kMaxIntegerDigits + 260;

  // From a number text of a text file: its digits as they stand, rounded to the scale.
  void StoreDecimalText(FieldTemplate &field, BYTE *area) {
    const char *text = nullptr;
    const size_t n = NumberText(field, &text);
    char decimal[kDecimalTextSize];
    DecimalText(text, n, Run.DecimalChar, field.Scale, decimal, sizeof decimal);
    StoreDecimal(field, area, decimal);
  }

  // From a BASIC random value.
  void StoreDecimalValue(FieldTemplate &field, BYTE *area, long double value) {
    // Bounded so that the text fits: such a value is too large for any field.
    const long double bound = 1e300L;
    if (std::fabs(value) > bound) value = value < 0 ? -bound : bound;
    char decimal[kDecimalTextSize];
    std::snprintf(decimal, sizeof decimal, "%.*Lf", static_cast<int>(field.Scale), value);
    StoreDecimal(field, area, decimal);
  }

  // No conversion: the host bytes as they stand; what a short record lacks
  // keeps the field's default.
  void CopyUnchanged(const FieldTemplate &field, BYTE *area) {
    const size_t available = Cursor < In->Present ? In->Present - Cursor : 0;
    const size_t n = std::min({static_cast<size_t>(field.HostLength), static_cast<size_t>(field.PcLength), available});
    FillDefault(Run, field, area);
    std::memcpy(area, In->Line + Cursor, n);
    Cursor += field.PcLength;
  }

  // A field of a type the host does not send: nothing is written, its place
  // in the PC record is passed over.
  void SkipField(const FieldTemplate &field) {
    if (CommaSeparated()) {
      if (At(Cursor) == '"') {
        ++Cursor;
        SkipPastQuote();
      }
      while (At(Cursor) != '\0' && At(Cursor) != ',') ++Cursor;
    } else if (Layout().Columns) {
      EndFixedField(Cursor, field);
    } else if (!EntryPerField()) {
      Cursor += field.PcLength;
    }
  }

  // DIF cells.

  bool ReadCellLine() {
    const int n = ReadPcLine(Run, *In->Reader, In->Line, In->Capacity);
    if (n < 0) return false;
    In->Length = static_cast<size_t>(n);
    Cursor = 0;
    return true;
  }

  bool SameName(const char *text, size_t n, const char *name) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (std::strlen(name) != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (upper(text[i]) != upper(name[i])) return false;
    return true;
  }

  // The string of a "1,0" cell in the line, without its quotes.
  bool HeadingCell(const char *name) {
    const size_t open = In->Line[0] == '"' ? 1 : 0;
    size_t end = In->Length;
    if (end > open && In->Line[end - 1] == '"') --end;
    return SameName(In->Line + open, end - open, name);
  }

  // What a cell holds after it has been read.
  struct DifCell {
    bool Convert = true;  // false: a heading cell, the field is not converted
    bool Number = false;  // a "0," value cell, followed by its "V" line
  };

  // Reads the field's cell: 0, a DIF return code, or -1 on a read error. A
  // string leaves the cursor at its text, a value after its "0,".
  int ReadDifCell(const FieldTemplate &field, DifCell *cell) {
    const BYTE host = field.HostDataType;
    const bool numeric = IsNumeric(host);
    if (!ReadCellLine()) return -1;
    const bool string = DifKeyword(In->Line, "1,0", 3);
    cell->Number = DifKeyword(In->Line, "0,", 2);
    bool stringRead = false;
    if (NullMap()) {
      if (string) {
        if (!ReadCellLine()) return -1;
        stringRead = true;
        if (In->Line[0] == '"') Cursor = 1;
        if (In->Length > Cursor && In->Line[In->Length - 1] == '"') In->Line[--In->Length] = '\0';
      }
      if (In->HeadingRow && !(string && SameName(In->Line + Cursor, In->Length - Cursor, field.Name)))
        In->HeadingRow = false;
    } else if (In->HeadingRow) {
      // The field names that open a DIF file written by a download.
      if (string) {
        if (!ReadCellLine()) return -1;
        stringRead = true;
      }
      if (!(string && HeadingCell(field.Name))) In->HeadingRow = false;
    }
    if (In->HeadingRow) {
      cell->Convert = false;
      return 0;
    }
    if (numeric) {
      if (!DifKeyword(In->Line, "0,", 2)) return host == TF_HOST_BINARY ? kDifBinaryNoValue : kDifDecimalNoValue;
      cell->Number = true;
      Cursor = 2;
      return 0;
    }
    if (!NullMap() && (IsCharacterType(host) || host == TF_HOST_HEX)) {
      if (!string) return host == TF_HOST_HEX ? kDifHexNotString : kDifCharNotString;
      if (!stringRead && !ReadCellLine()) return -1;
      return 0;
    }
    if (string && !stringRead && !ReadCellLine()) return -1;
    return 0;
  }

  // The "V" line after a value cell.
  int EndDifValue(const FieldTemplate &field) {
    if (!ReadCellLine()) return -1;
    if (IsNumeric(field.HostDataType) && !DifKeyword(In->Line, "V", 1))
      return field.HostDataType == TF_HOST_BINARY ? kDifBinaryNoV : kDifDecimalNoV;
    return 0;
  }

  // Converts one field that is not missing into its data area. Returns 0 or
  // a DIF return code (-1: read error). *used is the length a varying field
  // records, *none true when hexadecimal text held no valid pair.
  int ConvertField(FieldTemplate &field, BYTE *area, size_t *used, bool *none) {
    const PcFileLayout &layout = Layout();
    const BYTE host = field.HostDataType;
    const size_t hostLength = field.HostLength;
    DifCell cell;
    if (layout.EntryPerField) {
      const int rc = ReadDifCell(field, &cell);
      if (rc != 0) return rc;
      if (!cell.Convert) {
        FillDefault(Run, field, area);
        return 0;
      }
    }
    if (layout.HostForms) {
      CopyUnchanged(field, area);
      return 0;
    }
    if (!TextFile() && Cursor >= In->Present) {
      // Beyond the end of a short fixed-length record: absent.
      FillDefault(Run, field, area);
      Cursor += field.PcLength;
      return 0;
    }
    const bool text = TextFile();
    if (IsCharacterType(host)) {
      *used = CopyCharacters(field, area);
    } else if (host == TF_HOST_HEX) {
      if (!text) {
        std::memcpy(area, FixedBytes(field, hostLength), hostLength);
      } else if (NullMap()) {
        bool valid = false;
        *used = HexPairs(field, area, &valid);
        *none = !valid;
      } else {
        HexText(field, area);
      }
    } else if (host == TF_HOST_BINARY) {
      if (text) {
        const char *number = nullptr;
        const size_t n = NumberText(field, &number);
        StoreBinary(field, area, NumberTextValue(number, n, Run.DecimalChar));
      } else if (layout.BasicNumbers) {
        StoreBinary(field, area, BasicValue(field));
      } else {
        // DOS random: the PC holds the least significant byte first.
        const BYTE *source = FixedBytes(field, hostLength);
        for (size_t k = 0; k < hostLength; ++k) area[k] = source[hostLength - 1 - k];
      }
    } else if (host == TF_HOST_ZONED || host == TF_HOST_PACKED) {
      if (text) {
        StoreDecimalText(field, area);
      } else if (layout.BasicNumbers) {
        StoreDecimalValue(field, area, BasicValue(field));
      } else {
        const BYTE *source = FixedBytes(field, hostLength);
        if (host == TF_HOST_PACKED)
          EHNDT_DOSTOPACKED(nullptr, area, source, static_cast<SHORT>(hostLength));
        else
          EHNDT_DOSTOZONED(nullptr, area, source, static_cast<SHORT>(hostLength));
      }
    } else {
      SkipField(field);
    }
    if (layout.EntryPerField && cell.Number) return EndDifValue(field);
    return 0;
  }
};

}  // namespace

bool StoreBinaryNumber(const FieldTemplate &field, BYTE *area, long double value) {
  const int hostLength = field.HostLength;
  if (hostLength != 2 && hostLength != 4) return true;  // no such field from the host: left zero
  long double integer = std::rint(field.Scale == 0 ? value : value * std::pow(10.0L, field.Scale));
  const long double lowest = hostLength == 2 ? -32768.0L : -2147483648.0L;
  const long double highest = hostLength == 2 ? 32767.0L : 2147483647.0L;
  const bool fits = integer >= lowest && integer <= highest;
  if (!fits) integer = integer < lowest ? lowest : highest;
  // A whole number within 32 bits now: its digits without a long-double text.
  char text[24];
  *std::to_chars(text, text + sizeof text - 1, static_cast<long long>(integer)).ptr = '\0';
  if (hostLength == 2)
    EHNDT_ASCII6TOBIN2(nullptr, area, text);
  else
    EHNDT_ASCII11TOBIN4(nullptr, area, text);
  return fits;
}

bool StoreDecimalNumber(const FieldTemplate &field, BYTE *area, const char *text) {
  const SHORT hostLength = static_cast<SHORT>(field.HostLength);
  const SHORT rc = field.HostDataType == TF_HOST_PACKED
                       ? EHNDT_ASCIITOPACKED(nullptr, area, text, hostLength, field.Scale)
                       : EHNDT_ASCIITOZONED(nullptr, area, text, hostLength, field.Scale);
  return rc != EHNDT_TOO_MANY_DIGITS;
}

int ShowRecordWarning(TransferRun &run, HWND window, unsigned text, const char *field) {
  char message[2 * TARN_TEXT_BUFFER_SIZE + 64];
  const int64_t record = run.RecordsTransferred + 1;
  const long shown = record > INT32_MAX ? INT32_MAX : static_cast<long>(record);
  if (text == IDS_EXTRA_RECORD_DATA)
    FormatText<IDS_EXTRA_RECORD_DATA>(message, sizeof message, shown);
  else
    FormatTextOf<IDS_FIELD_DATA_MISSING, IDS_UNTRANSLATABLE_DATA, IDS_FIELD_TOO_LONG, IDS_TOO_MANY_DIGITS,
                 IDS_FIELD_TOO_SHORT>(text, message, sizeof message, shown, field ? field : "");
  ++run.DataWarnings;
  return ShowMessage(window, message, kProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION);
}

void FillDefault(TransferRun &run, const FieldTemplate &field, BYTE *area) {
  const size_t hostLength = field.HostLength;
  switch (field.HostDataType) {
    case TF_HOST_ZONED:
      std::memset(area, 0xF0, hostLength);
      break;
    case TF_HOST_PACKED:
      std::memset(area, 0, hostLength);
      if (hostLength > 0) area[hostLength - 1] = 0x0F;
      break;
    default:
      std::memset(area, IsCharacterType(field.HostDataType) ? run.EbcdicBlank : 0, hostLength);
      break;
  }
}

void PrepareUploadConversion(TransferRun &run) {
  BYTE pc[256];
  for (int c = 0; c < 256; ++c) pc[c] = static_cast<BYTE>(c);
  // Spreadsheet files choose their character set themselves.
  if (run.Options.UseAnsi && !IsTableFileType(run.Request.PcFileType)) AnsiToOemBytes(pc, sizeof pc);
  for (int c = 0; c < 256; ++c) run.CharTable[c] = AsciiToEbcdicTable[pc[c]];
  run.EbcdicBlank = AsciiToEbcdicTable[static_cast<BYTE>(' ')];
  run.DecimalChar = run.Options.DecimalChar;
  run.ExtraDataWarned = false;
  for (int i = 0; i < run.FieldCount; ++i) run.Fields[i].WarnedMarks = 0;
}

BuiltRecord BuildRecord(TransferRun &run, HWND window, UploadInput &input, BYTE *record) {
  return RecordBuilder(run, window, input).Build(record);
}

size_t BuildDefaultRecord(TransferRun &run, BYTE *record, RecordFormat format) {
  const bool nullMap = format == RecordFormat::NullMap;
  const size_t full = static_cast<size_t>(MaxReceivedRecordLength(run, format));
  size_t offset = nullMap ? 2 : 0;
  for (int i = 0; i < run.FieldCount; ++i) {
    const FieldTemplate &field = run.Fields[i];
    if (nullMap && (field.Flags & TF_FLAG_VARYING)) {
      StoreLittleEndian16(record + offset, field.HostLength);
      offset += 2;
    }
    FillDefault(run, field, record + offset);
    offset += field.HostLength;
  }
  if (nullMap) {
    std::memset(record + offset, kValueIndicator, static_cast<size_t>(run.FieldCount));
    StoreLittleEndian16(record, offset);
  }
  return full;
}

}  // namespace tarn::program
