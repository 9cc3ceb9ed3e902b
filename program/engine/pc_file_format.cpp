// The PC file types of fixed records and text lines: how each maps host
// fields and writes them.
#include "pc_file_format.h"

#include <cmath>
#include <cstdlib>

#include "data_transform.h"
#include "field_table.h"
#include "number_forms.h"
#include "output_sink.h"
#include "table_formats.h"

namespace tarn::program {

namespace {

// Turns each host field of a received record into the bytes of one PC file type. PcFileFormatOf
// picks the shared format object for a type code. Its Map plans the PC type, length and extra
// bytes of a field from the layout flags, and its WriteField later branches on the host type to
// virtual steps that the subclasses override. The formats keep no state between calls: what
// changes, such as RecordBytes and LineEnd, lives in the TransferRun. Several steps convert the
// field's bytes in place, so a field must be handed over with fresh host bytes.
bool Disk(TransferRun &run) { return run.OutputDevice == RunOutput::Disk; }
bool Printing(TransferRun &run) { return run.OutputDevice == RunOutput::Print; }

void Write(TransferRun &run, const char *text, size_t n) { WriteOutput(run, text, n); }

// The end of what was just written, as the ASCII text line end.
void MarkLineEnd(TransferRun &run) {
  // AsciiTextFormat::EndRecord cuts the record back to this position, so a field that must survive
  // in full has to mark it after writing.
  if (Disk(run)) run.LineEnd = run.RecordBytes;
}

void WriteQuoted(TransferRun &run, const char *text, size_t n) {
  Write(run, "\"", 1);
  Write(run, text, n);
  Write(run, "\"", 1);
}

// "1,0" CR LF, the quoted string, CR LF.
void WriteDifString(TransferRun &run, const char *text, size_t n) {
  // These 6 bytes and the 3 closing ones make the 9 that kDif plans as StringExtra; change them
  // together.
  Write(run, "1,0\r\n\"", 6);
  Write(run, text, n);
  Write(run, "\"\r\n", 3);
}

// Hexadecimal text of n bytes, as plain text or as a quoted or DIF string.
enum class HexForm { Plain, Quoted, DifString };

void WriteHexText(TransferRun &run, const BYTE *bytes, size_t n, HexForm form) {
  char chunk[512];
  if (form == HexForm::Quoted) Write(run, "\"", 1);
  if (form == HexForm::DifString) Write(run, "1,0\r\n\"", 6);
  // Each byte becomes two characters, so a chunk covers 256 bytes: 300 bytes go out as 512
  // characters and then 88.
  for (size_t done = 0; done < n;) {
    const size_t part = n - done < sizeof chunk / 2 ? n - done : sizeof chunk / 2;
    HexText(chunk, bytes + done, static_cast<int>(part));
    Write(run, chunk, 2 * part);
    done += part;
  }
  if (form == HexForm::Quoted) Write(run, "\"", 1);
  if (form == HexForm::DifString) Write(run, "\"\r\n", 3);
}

void WriteLittleEndian16(TransferRun &run, int value) {
  // Low byte first, whatever the byte order of the machine: 0x1234 is written as 34 12.
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  WriteOutput(run, bytes, 2);
}

// BASIC random number of a field: by PcDataType, from a decimal text
// (NUL-terminated) or from a binary value.
void WriteBasicNumber(TransferRun &run, const FieldTemplate &field, const char *text, int32_t integer) {
  // Sized for the double form, the longest of the three; single uses only the first 4 bytes.
  BYTE bytes[8];
  switch (field.PcDataType) {
    case kPcBasicInteger: {
      const long value =
          text ? std::strtol(text, nullptr, 10) : static_cast<long>(std::trunc(ScaledValue(integer, field.Scale)));
      // Only the low 16 bits are kept, so 40000 would be stored as 9C40 hex, which reads back as
      // -25536. Map chooses this type only for unscaled fields of at most 4 zoned digits, 3 packed
      // digits or a 2-byte integer, which all fit.
      WriteLittleEndian16(run, static_cast<int>(static_cast<uint16_t>(value)));
      break;
    }
    case kPcBasicSingle:
      ToMbfSingle(text ? std::strtof(text, nullptr) : static_cast<float>(ScaledValue(integer, field.Scale)), bytes);
      WriteOutput(run, bytes, 4);
      break;
    case kPcBasicDouble:
      ToMbfDouble(text ? static_cast<long double>(std::strtod(text, nullptr)) : ScaledValue(integer, field.Scale),
                  bytes);
      WriteOutput(run, bytes, 8);
      break;
    default:
      break;
  }
}

// The bytes a value takes in a quoted or DIF string: the varying length
// when the record gave one, else the field up to its last non-blank.
size_t StringLength(const ReceivedField &value, size_t trimmed) { return value.Varying ? value.Used : trimmed; }

// Columns of a binary value's text: sign and digits of 2- and 4-byte integers.
WORD BinaryWidth(WORD length) { return length == 2 ? 6 : length == 4 ? 11 : length; }

// The text files share how binary fields become numbers.
class TextFormat : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;

 protected:
  // Reduces the host bytes to an integer first, so each text type overrides only WriteBinaryText,
  // the step that sets the number's surroundings.
  void WriteBinary(TransferRun &run, BYTE *data, const FieldTemplate &field, bool isNull) const override {
    WriteBinaryText(run, BinaryFieldValue(data, field.HostLength), field, isNull);
  }
};

class AsciiTextFormat : public TextFormat {
 public:
  using TextFormat::TextFormat;
  void EndRecord(TransferRun &run) const override {
    // Moving RecordBytes back drops the blanks after the last marked position before the line end
    // is added. With a last field "AB" and three blanks starting at 10, the record shrinks from 15
    // bytes to 12 and then gets CR LF.
    run.RecordBytes = run.LineEnd;
    Write(run, "\r\n", 2);
  }
  void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                        bool) const override {
    char text[kNumberTextMax + 1];
    const int n = FormatZonedPacked(text, digits, count, field.Scale, Code(), run.DecimalChar);
    // When printing, the unused columns go out ahead of the number, which puts it at the right
    // edge of its field: 6 characters in a PcLength of 8 are preceded by 2 bytes.
    if (Printing(run) && field.PcLength > n) WriteOutput(run, nullptr, field.PcLength - n);
    Write(run, text, n);
    MarkLineEnd(run);
  }
  void WriteBinaryText(TransferRun &run, int32_t integer, const FieldTemplate &field, bool) const override {
    char text[kNumberTextMax];
    // PcLength is passed along because the field has fixed columns; the comma-separated and DIF
    // types pass 0 here.
    Write(run, text, FormatBinaryValue(text, integer, field.Scale, field.PcLength, Code(), run.DecimalChar));
    MarkLineEnd(run);
  }

 protected:
  void WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    // The whole host length is written even when Used is smaller, since the following fields
    // depend on this one filling its columns.
    WriteHexText(run, value.Data, field.HostLength, HexForm::Plain);
    MarkLineEnd(run);
  }
  // The whole field; the line ends after its last non-blank character.
  void WriteCharacter(TransferRun &run, const char *text, size_t trimmed, const FieldTemplate &field,
                      const ReceivedField &) const override {
    // Taken before the write, which moves RecordBytes on.
    const size_t start = run.RecordBytes;
    Write(run, text, field.HostLength);
    // An all-blank field leaves LineEnd alone, so a run of blank fields at the end of a record
    // disappears from the line as a whole.
    if (trimmed > 0 && Disk(run)) run.LineEnd = start + trimmed;
  }
  void WriteOtherType(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    WriteOutput(run, value.Data, field.HostLength);
    MarkLineEnd(run);
  }
};

// Null fields leave their place between the commas empty.
class BasicSequentialFormat : public TextFormat {
 public:
  using TextFormat::TextFormat;
  // Called before each field after the first, whether or not that field is null, which keeps later
  // values in their positions.
  void BetweenFields(TransferRun &run) const override { Write(run, ",", 1); }
  void EndRecord(TransferRun &run) const override { Write(run, "\r\n", 2); }
  void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                        bool isNull) const override {
    char text[kNumberTextMax + 1];
    const int n = FormatZonedPacked(text, digits, count, field.Scale, Code(), run.DecimalChar);
    if (!isNull) Write(run, text, n);
  }
  void WriteBinaryText(TransferRun &run, int32_t integer, const FieldTemplate &field, bool isNull) const override {
    char text[kNumberTextMax];
    if (!isNull) Write(run, text, FormatBinaryValue(text, integer, field.Scale, 0, Code(), run.DecimalChar));
  }

 protected:
  void WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    // Used describes the value only in the null-map format; without it the full host length is the
    // value.
    if (!value.IsNull) WriteHexText(run, value.Data, value.NullMap ? value.Used : field.HostLength, HexForm::Quoted);
  }
  void WriteCharacter(TransferRun &run, const char *text, size_t trimmed, const FieldTemplate &,
                      const ReceivedField &value) const override {
    if (!value.IsNull) WriteQuoted(run, text, StringLength(value, trimmed));
  }
  void WriteOtherType(TransferRun &, const FieldTemplate &, const ReceivedField &) const override {}
};

class DifFormat : public TextFormat {
 public:
  using TextFormat::TextFormat;
  // The 11 bytes here are the RecordExtra of kDif.
  void StartRecord(TransferRun &run) const override { Write(run, "-1,0\r\nBOT\r\n", 11); }
  void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                        bool) const override {
    char text[kNumberTextMax + 1];
    const int n = FormatZonedPacked(text, digits, count, field.Scale, Code(), run.DecimalChar);
    // The 2 bytes before the number and the 5 after it are the 7 that kDif plans as NumberExtra.
    Write(run, "0,", 2);
    Write(run, text, n);
    Write(run, "\r\nV\r\n", 5);
  }
  void WriteBinaryText(TransferRun &run, int32_t integer, const FieldTemplate &field, bool isNull) const override {
    char text[kNumberTextMax];
    Write(run, "0,", 2);
    // A null still needs its entry, or the later fields of the tuple would shift; it is written as
    // the number 0.
    if (isNull)
      Write(run, "0", 1);
    else
      Write(run, text, FormatBinaryValue(text, integer, field.Scale, 0, Code(), run.DecimalChar));
    Write(run, "\r\nV\r\n", 5);
  }

 protected:
  void WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    WriteHexText(run, value.Data, value.NullMap ? value.Used : field.HostLength, HexForm::DifString);
  }
  void WriteCharacter(TransferRun &run, const char *text, size_t trimmed, const FieldTemplate &,
                      const ReceivedField &value) const override {
    // For a null field Used sets the length even when Varying is false, so the trimmed length of
    // its bytes plays no part.
    WriteDifString(run, text, value.IsNull ? value.Used : StringLength(value, trimmed));
  }
  // A type without a meaning: an empty value.
  void WriteOtherType(TransferRun &run, const FieldTemplate &, const ReceivedField &) const override {
    WriteDifString(run, "", 0);
  }
};

class DosRandomFormat : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;

 protected:
  void WriteDecimal(TransferRun &run, BYTE *data, const FieldTemplate &field, bool packed, bool) const override {
    const SHORT length = static_cast<SHORT>(field.HostLength);
    // Source and destination are the same buffer, and the result is as long as the input, which is
    // why Map gives these types a PC length equal to the host length.
    if (packed)
      EHNDT_PACKEDTODOS(nullptr, data, data, length);
    else
      EHNDT_ZONEDTODOS(nullptr, data, data, length);
    WriteOutput(run, data, field.HostLength);
  }
};

// Zoned fields in DOS form with 0x7 as the negative sign; packed fields
// stay in host form.
class DosRandomType2Format : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;

 protected:
  void WriteDecimal(TransferRun &run, BYTE *data, const FieldTemplate &field, bool packed, bool) const override {
    const int length = field.HostLength;
    // The length test protects the access to the last byte, which carries the sign.
    if (!packed && length > 0) {
      EHNDT_ZONEDTODOS(nullptr, data, data, static_cast<SHORT>(length));
      // Only the high nibble of the last byte changes and the digit stays: B5 hex becomes 75 hex.
      if ((data[length - 1] >> 4) == 0xB) data[length - 1] = static_cast<BYTE>(0x70 | (data[length - 1] & 0x0F));
    }
    WriteOutput(run, data, length);
  }
};

class BasicRandomFormat : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;
  void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                        bool) const override {
    char text[kNumberTextMax + 1];
    const int n = FormatZonedPacked(text, digits, count, field.Scale, Code(), run.DecimalChar);
    // WriteBasicNumber parses with the strto functions, which need the terminator; the buffer has
    // one extra character for it.
    text[n] = '\0';
    WriteBasicNumber(run, field, text, 0);
  }

 protected:
  void WriteBinary(TransferRun &run, BYTE *data, const FieldTemplate &field, bool) const override {
    // The null text selects the integer as the source, so binary fields reach BASIC's forms
    // without passing through decimal text.
    WriteBasicNumber(run, field, nullptr, BinaryFieldValue(data, field.HostLength));
  }
};

class NoConversionFormat : public PcFileFormat {
 public:
  using PcFileFormat::PcFileFormat;
  // Overrides the dispatch itself, so even character fields skip the CharTable translation and
  // leave as host bytes.
  void WriteField(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const override {
    WriteOutput(run, value.Data, field.HostLength);
  }
};

//                                 Text   Line   Column Comma  Entry  Basic  Host   extra string number other
constexpr PcFileLayout kAsciiText{true, true, true, false, false, false, false, 2, 0, 0, 0};
// A string adds two quotes and a comma, a number just the comma, and the record its CR LF.
constexpr PcFileLayout kBasicSequential{true, true, false, true, false, false, false, 2, 3, 1, 1};
constexpr PcFileLayout kDif{true, false, false, false, true, false, false, 11, 9, 7, 9};
// With neither Text nor Columns set, FixedLayout is true: each field sits at an offset given by
// the PC lengths before it.
constexpr PcFileLayout kBinaryRecords{false, false, false, false, false, false, false, 0, 0, 0, 0};
constexpr PcFileLayout kBasicRandom{false, false, false, false, false, true, false, 0, 0, 0, 0};
constexpr PcFileLayout kNoConversion{false, false, false, false, false, false, true, 0, 0, 0, 0};

const AsciiTextFormat kAsciiTextFormat(kPcFileAsciiText, kAsciiText);
const DosRandomFormat kDosRandomFormat(kPcFileDosRandom, kBinaryRecords);
const BasicSequentialFormat kBasicSequentialFormat(kPcFileBasicSequential, kBasicSequential);
const BasicRandomFormat kBasicRandomFormat(kPcFileBasicRandom, kBasicRandom);
const DifFormat kDifFormat(kPcFileDif, kDif);
const NoConversionFormat kNoConversionFormat(kPcFileNoConversion, kNoConversion);
// Shares its layout with kDosRandomFormat, so both map fields alike and differ only in how
// WriteDecimal stores the values.
const DosRandomType2Format kDosRandomType2Format(kPcFileDosRandomType2, kBinaryRecords);
// A code no request should carry: fields mapped and written as the
// fixed-length types do, decimal fields left out.
const PcFileFormat kUnknownFormat('\0', kBinaryRecords);

}  // namespace

// The result refers to a shared object, so the caller keeps the reference and never frees it.
const PcFileFormat &PcFileFormatOf(char pcFileType) {
  switch (pcFileType) {
    case kPcFileAsciiText:
      return kAsciiTextFormat;
    case kPcFileDosRandom:
      return kDosRandomFormat;
    case kPcFileBasicSequential:
      return kBasicSequentialFormat;
    case kPcFileBasicRandom:
      return kBasicRandomFormat;
    case kPcFileDif:
      return kDifFormat;
    case kPcFileNoConversion:
      return kNoConversionFormat;
    case kPcFileDosRandomType2:
      return kDosRandomType2Format;
    case kPcFileCsv:
      return CsvFormat();
    case kPcFileWorkbook:
      return WorkbookFormat();
    default:
      // Gets the binary record layout and the base class's own writing steps.
      return kUnknownFormat;
  }
}

// Only plans sizes and writes nothing, so each result must agree with what the format's write
// steps produce. The order of the tests matters: a text layout is settled before the binary forms
// are considered.
FieldMapping PcFileFormat::Map(BYTE hostDataType, WORD hostLength, SHORT scale) const {
  const WORD length = hostLength;
  // A zero or negative scale has no decimals and needs no column.
  const WORD point = scale > 0 ? 1 : 0;  // the decimal point's column
  const PcFileLayout &l = layout_;
  if (hostDataType == TF_HOST_HEX) {
    // Two characters per host byte: a 10-byte field takes 20, plus 3 for quotes and comma in BASIC
    // sequential.
    if (l.Text) return {kPcText, static_cast<WORD>(2 * length), l.StringExtra};
    return {kPcBytes, length, 0};
  }
  if (IsCharacterType(hostDataType)) {
    if (l.HostForms) return {kPcEbcdic, length, 0};
    return {kPcText, length, l.StringExtra};
  }
  if (hostDataType == TF_HOST_BINARY) {
    // A 4-byte integer with scale 2 gets 11 + 1 = 12 columns, exactly enough for -21474836.48.
    if (l.Text) return {kPcDecimalText, static_cast<WORD>(BinaryWidth(length) + point), l.NumberExtra};
    if (l.BasicNumbers) {
      // A scaled 2-byte value fits the 24-bit mantissa of a single; a 4-byte integer may need 32
      // bits and therefore takes a double.
      if (length == 2) return scale == 0 ? FieldMapping{kPcBasicInteger, 2, 0} : FieldMapping{kPcBasicSingle, 4, 0};
      return {kPcBasicDouble, 8, 0};
    }
    return {kPcBinary, length, 0};
  }
  if (hostDataType == TF_HOST_ZONED) {
    // One digit per byte, a sign and perhaps a point: length 5 with scale 2 gives 7, as in
    // -123.45.
    if (l.Text) return {kPcDecimalText, static_cast<WORD>(length + 1 + point), l.NumberExtra};
    if (l.BasicNumbers) {
      // Four digits reach 9999 at most and fit 16 bits, while five could exceed 32767.
      if (length <= 4 && scale == 0) return {kPcBasicInteger, 2, 0};
      // Seven digits stay below 2^24, so their integer value fits a single's mantissa; longer
      // fields need a double.
      return length <= 7 ? FieldMapping{kPcBasicSingle, 4, 0} : FieldMapping{kPcBasicDouble, 8, 0};
    }
    if (l.HostForms) return {kPcHostZoned, length, 0};
    return {kPcZoned, length, 0};
  }
  if (hostDataType == TF_HOST_PACKED) {
    // The sign slot of ASCII text takes the place of the packed sign nibble.
    if (l.Columns) return {kPcDecimalText, static_cast<WORD>(2 * length + point), 0};
    // Three bytes with scale 2 give 8 here, one more than the 7 that ASCII text plans for the same
    // field.
    if (l.Text) return {kPcDecimalText, static_cast<WORD>(2 * length + 1 + point), l.NumberExtra};
    if (l.BasicNumbers) {
      if (length <= 2 && scale == 0) return {kPcBasicInteger, 2, 0};
      // The limits match those for zoned fields: 2 packed bytes hold 3 digits and 4 bytes hold 7.
      return length <= 4 ? FieldMapping{kPcBasicSingle, 4, 0} : FieldMapping{kPcBasicDouble, 8, 0};
    }
    if (l.HostForms) return {kPcHostPacked, length, 0};
    return {kPcPacked, length, 0};
  }
  // No such type is expected from the Transfer Function: its bytes are copied
  // unchanged, and the text files that have separators get an empty value.
  return {kPcBytes, length, l.OtherExtra};
}

void PcFileFormat::WriteField(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const {
  switch (field.HostDataType) {
    case TF_HOST_HEX:
      WriteHex(run, field, value);
      return;
    case TF_HOST_BINARY:
      WriteBinary(run, value.Data, field, value.IsNull);
      return;
    case TF_HOST_ZONED:
      WriteDecimal(run, value.Data, field, false, value.IsNull);
      return;
    case TF_HOST_PACKED:
      WriteDecimal(run, value.Data, field, true, value.IsNull);
      return;
    default:
      break;
  }
  if (!IsCharacterType(field.HostDataType)) {
    WriteOtherType(run, field, value);
    return;
  }
  // Translated in place, then written by the file type's rule.
  const size_t length = field.HostLength;
  BYTE *data = value.Data;
  // Must run before the trimming below, which looks for the PC blank and not the host's.
  for (size_t k = 0; k < length; ++k) data[k] = run.CharTable[data[k]];
  const char *text = reinterpret_cast<const char *>(data);
  // Ends at 0 for an all-blank field. The text has no terminator, so the lengths are all that
  // bounds it.
  size_t trimmed = length;
  while (trimmed > 0 && text[trimmed - 1] == ' ') --trimmed;
  WriteCharacter(run, text, trimmed, field, value);
}

// Empty by default: a format that stores decimals in binary overrides WriteDecimal and never gets
// here, while one that wants text overrides this.
void PcFileFormat::WriteDecimalText(TransferRun &, const BYTE *, int, const FieldTemplate &, bool) const {}

void PcFileFormat::WriteBinaryText(TransferRun &, int32_t, const FieldTemplate &, bool) const {}

void PcFileFormat::WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const {
  WriteOutput(run, value.Data, field.HostLength);
}

void PcFileFormat::WriteCharacter(TransferRun &run, const char *text, size_t, const FieldTemplate &field,
                                  const ReceivedField &) const {
  // Ignores the trimmed length, because dropping blanks would move the following fields off their
  // offsets.
  Write(run, text, field.HostLength);
}

// DOS random forms: the integer little-endian, scale ignored.
void PcFileFormat::WriteBinary(TransferRun &run, BYTE *data, const FieldTemplate &field, bool) const {
  const int length = field.HostLength;
  // A field of any other length adds no bytes to the record.
  if (length != 2 && length != 4) return;
  // Swaps from both ends inward, in place: 00 00 01 02 becomes 02 01 00 00.
  for (int a = 0, b = length - 1; a < b; ++a, --b) {
    const BYTE t = data[a];
    data[a] = data[b];
    data[b] = t;
  }
  WriteOutput(run, data, length);
}

// Zoned and packed fields as text: packed digits first expanded to zoned form.
void PcFileFormat::WriteDecimal(TransferRun &run, BYTE *data, const FieldTemplate &field, bool packed,
                                bool isNull) const {
  // Two digit bytes for each packed byte, enough for a packed field of up to 255 bytes.
  BYTE expanded[2 * 255];
  const BYTE *digits = data;
  int count = field.HostLength;
  if (packed) {
    // The count now comes from the unpacking, not from HostLength, so WriteDecimalText sees the
    // same zoned form for both host types.
    count = UnpackDigits(expanded, data, field.HostLength);
    digits = expanded;
  }
  WriteDecimalText(run, digits, count, field, isNull);
}

void PcFileFormat::WriteOtherType(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const {
  WriteOutput(run, value.Data, field.HostLength);
}

}  // namespace tarn::program
