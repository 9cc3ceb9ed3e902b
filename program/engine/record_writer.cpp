// Download record conversion and the PC file writers.
#include "record_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data_transform.h"
#include "number_forms.h"
#include "output_sink.h"
#include "pc_charset.h"
#include "print_output.h"
#include "program_state.h"
#include "progress_stats.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace {

bool Disk() { return CurrentRun.OutputDevice == RunOutput::Disk; }
bool Printing() { return CurrentRun.OutputDevice == RunOutput::Printer; }

void Write(const char *text, size_t n) { WriteOutput(text, n); }

// The end of what was just written, as the ASCII text line end.
void MarkLineEnd() {
  if (Disk()) CurrentRun.LineEnd = CurrentRun.RecordBytes;
}

void WriteQuoted(const char *text, size_t n) {
  Write("\"", 1);
  Write(text, n);
  Write("\"", 1);
}

// "1,0" CR LF, the quoted string, CR LF.
void WriteDifString(const char *text, size_t n) {
  Write("1,0\r\n\"", 6);
  Write(text, n);
  Write("\"\r\n", 3);
}

// Hexadecimal text of n bytes, as plain text or as a quoted or DIF string.
void WriteHex(const BYTE *bytes, size_t n, char form) {
  char chunk[512];
  if (form == '3') Write("\"", 1);
  if (form == '5') Write("1,0\r\n\"", 6);
  for (size_t done = 0; done < n;) {
    const size_t part = n - done < sizeof chunk / 2 ? n - done : sizeof chunk / 2;
    HexText(chunk, bytes + done, static_cast<int>(part));
    Write(chunk, 2 * part);
    done += part;
  }
  if (form == '3') Write("\"", 1);
  if (form == '5') Write("\"\r\n", 3);
}

void WriteLittleEndian16(int value) {
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  WriteOutput(bytes, 2);
}

// BASIC random number of a field: by PcDataType, from a decimal text
// (NUL-terminated) or from a binary value.
void WriteBasicNumber(const FieldTemplate &field, const char *text, int32_t integer) {
  BYTE bytes[8];
  switch (field.PcDataType) {
    case kPcBasicInteger: {
      const long value = text ? std::strtol(text, nullptr, 10)
                              : static_cast<long>(std::trunc(ScaledValue(integer, field.Scale)));
      WriteLittleEndian16(static_cast<int>(static_cast<uint16_t>(value)));
      break;
    }
    case kPcBasicSingle:
      ToMbfSingle(text ? std::strtof(text, nullptr) : static_cast<float>(ScaledValue(integer, field.Scale)),
                  bytes);
      WriteOutput(bytes, 4);
      break;
    case kPcBasicDouble:
      ToMbfDouble(text ? static_cast<long double>(std::strtod(text, nullptr)) : ScaledValue(integer, field.Scale),
                  bytes);
      WriteOutput(bytes, 8);
      break;
    default:
      break;
  }
}

// Character field: translated in place; written by the file type's rule.
// `used` is the length the null-map format gives (E), `exact` whether it
// replaces the trimmed length.
void WriteCharacter(BYTE *data, const FieldTemplate &field, size_t used, bool exact, bool isNull) {
  const size_t L = field.HostLength;
  for (size_t k = 0; k < L; ++k) data[k] = CurrentRun.CharTable[data[k]];
  const char *text = reinterpret_cast<const char *>(data);
  size_t w = L;
  while (w > 0 && text[w - 1] == ' ') --w;
  switch (CurrentRun.PcFileType) {
    case kPcFileAsciiText: {
      const size_t start = CurrentRun.RecordBytes;
      Write(text, L);
      if (w > 0 && Disk()) CurrentRun.LineEnd = start + w;
      break;
    }
    case kPcFileBasicSequential:
      if (!isNull) WriteQuoted(text, exact ? used : w);
      break;
    case kPcFileDif:
      WriteDifString(text, exact || isNull ? used : w);
      break;
    default:
      Write(text, L);
      break;
  }
}

void WriteBinary(BYTE *data, const FieldTemplate &field, bool isNull) {
  const int L = field.HostLength;
  switch (CurrentRun.PcFileType) {
    case kPcFileAsciiText:
    case kPcFileBasicSequential:
    case kPcFileDif:
      BinaryValueToText(BinaryFieldValue(data, L), field, isNull);
      break;
    case kPcFileBasicRandom:
      WriteBasicNumber(field, nullptr, BinaryFieldValue(data, L));
      break;
    default:  // DOS random forms: the integer little-endian, scale ignored
      if (L == 2 || L == 4) {
        for (int a = 0, b = L - 1; a < b; ++a, --b) {
          const BYTE t = data[a];
          data[a] = data[b];
          data[b] = t;
        }
        WriteOutput(data, L);
      }
      break;
  }
}

// Zoned and packed fields; `digits` holds count digit bytes in zoned form.
void WriteDecimal(BYTE *data, const FieldTemplate &field, bool packed, bool isNull) {
  const int L = field.HostLength;
  switch (CurrentRun.PcFileType) {
    case kPcFileDosRandom:
      if (packed)
        EHNDT_PACKEDTODOS(nullptr, data, data, static_cast<SHORT>(L));
      else
        EHNDT_ZONEDTODOS(nullptr, data, data, static_cast<SHORT>(L));
      WriteOutput(data, L);
      return;
    case kPcFileDosRandomType2:
      if (!packed && L > 0) {
        EHNDT_ZONEDTODOS(nullptr, data, data, static_cast<SHORT>(L));
        if ((data[L - 1] >> 4) == 0xB) data[L - 1] = static_cast<BYTE>(0x70 | (data[L - 1] & 0x0F));
      }
      WriteOutput(data, L);  // packed stays in host form
      return;
    default:
      break;
  }
  BYTE expanded[2 * 255];
  const BYTE *digits = data;
  int count = L;
  if (packed) {
    count = UnpackDigits(expanded, data, L);
    digits = expanded;
  }
  ZonedPackedToText(digits, count, field, isNull);
}

}  // namespace

void PrepareRecordConversion() {
  std::memcpy(CurrentRun.CharTable, EbcdicToAsciiTable, sizeof CurrentRun.CharTable);
  if (CurrentOptions.UseAnsi) OemToAnsiBytes(CurrentRun.CharTable, sizeof CurrentRun.CharTable);
  CurrentRun.DecimalChar = CurrentOptions.DecimalChar;
}

void ZonedPackedToText(const BYTE *digits, int count, const FieldTemplate &field, bool isNull) {
  char text[kNumberTextMax + 1];
  const int n = FormatZonedPacked(text, digits, count, field.Scale, CurrentRun.PcFileType, CurrentRun.DecimalChar);
  switch (CurrentRun.PcFileType) {
    case kPcFileAsciiText:
      if (Printing() && field.PcLength > n) WriteOutput(nullptr, field.PcLength - n);
      Write(text, n);
      MarkLineEnd();
      break;
    case kPcFileBasicSequential:
      if (!isNull) Write(text, n);
      break;
    case kPcFileDif:
      Write("0,", 2);
      Write(text, n);
      Write("\r\nV\r\n", 5);
      break;
    case kPcFileBasicRandom:
      text[n] = '\0';
      WriteBasicNumber(field, text, 0);
      break;
    default:
      break;
  }
}

void BinaryValueToText(int32_t integer, const FieldTemplate &field, bool isNull) {
  char text[kNumberTextMax];
  switch (CurrentRun.PcFileType) {
    case kPcFileAsciiText: {
      const int n = FormatBinaryValue(text, integer, field.Scale, field.PcLength, '1', CurrentRun.DecimalChar);
      Write(text, n);
      MarkLineEnd();
      break;
    }
    case kPcFileBasicSequential:
      if (!isNull) Write(text, FormatBinaryValue(text, integer, field.Scale, 0, '3', CurrentRun.DecimalChar));
      break;
    case kPcFileDif:
      Write("0,", 2);
      if (isNull)
        Write("0", 1);
      else
        Write(text, FormatBinaryValue(text, integer, field.Scale, 0, '5', CurrentRun.DecimalChar));
      Write("\r\nV\r\n", 5);
      break;
    default:
      break;
  }
}

long MaxReceivedRecordLength(RecordFormat format) {
  long length = 0;
  for (int i = 0; i < CurrentRun.FieldCount; ++i) {
    length += CurrentRun.Fields[i].HostLength;
    if (format == RecordFormat::NullMap && (CurrentRun.Fields[i].Flags & TF_FLAG_VARYING)) length += 2;
  }
  if (format == RecordFormat::NullMap) length += 2 + CurrentRun.FieldCount;
  return length;
}

bool ConvertRecord(BYTE *record, size_t length, RecordFormat format) {
  const bool nullMap = format == RecordFormat::NullMap;
  const char type = CurrentRun.PcFileType;
  constexpr size_t kCapacity = TF_REQUEST_BUFFER_SIZE;
  if (length > kCapacity) length = kCapacity;
  CurrentRun.RecordBytes = 0;
  CurrentRun.LineEnd = 0;

  if (type == kPcFileNoConversion && !nullMap) {
    WriteOutput(record, length);
  } else {
    if (type == kPcFileDif) Write("-1,0\r\nBOT\r\n", 11);
    // The null map, when the record's offset leaves room for it.
    const BYTE *nulls = nullptr;
    size_t offset = 0;
    if (nullMap) {
      const size_t at = record[0] | (static_cast<size_t>(record[1]) << 8);
      if (at + static_cast<size_t>(CurrentRun.FieldCount) <= kCapacity) nulls = record + at;
      offset = 2;
    }
    for (int i = 0; i < CurrentRun.FieldCount; ++i) {
      const FieldTemplate &field = CurrentRun.Fields[i];
      const size_t L = field.HostLength;
      size_t used = L;  // E: the bytes of the field that hold its value
      bool varying = false;
      bool isNull = false;
      if (nullMap) {
        if (field.Flags & TF_FLAG_VARYING) {
          if (offset + 2 > kCapacity) break;
          used = record[offset] | (static_cast<size_t>(record[offset + 1]) << 8);
          if (used > L) used = L;  // never beyond the field's own bytes
          offset += 2;
          varying = true;
        }
        if (nulls && nulls[i] == kNullIndicator) {
          isNull = true;
          used = 0;
        }
      }
      if (offset + L > kCapacity) break;
      BYTE *data = record + offset;
      if (type == kPcFileBasicSequential && i > 0) Write(",", 1);
      if (Printing() && i > 0 && Printer) Printer->PadToField(i);

      if (type == kPcFileNoConversion) {
        WriteOutput(data, L);
      } else {
        switch (field.HostDataType) {
          case TF_HOST_HEX:
            if (type == kPcFileAsciiText) {
              WriteHex(data, L, '1');
              MarkLineEnd();
            } else if (type == kPcFileBasicSequential) {
              if (!isNull) WriteHex(data, nullMap ? used : L, '3');
            } else if (type == kPcFileDif) {
              WriteHex(data, nullMap ? used : L, '5');
            } else {
              WriteOutput(data, L);
            }
            break;
          case TF_HOST_BINARY:
            WriteBinary(data, field, isNull);
            break;
          case TF_HOST_ZONED:
            WriteDecimal(data, field, false, isNull);
            break;
          case TF_HOST_PACKED:
            WriteDecimal(data, field, true, isNull);
            break;
          default:
            if (IsCharacter(field.HostDataType)) {
              WriteCharacter(data, field, used, varying, isNull);
            } else if (type == kPcFileDif) {
              WriteDifString("", 0);  // a type without a meaning: an empty value
            } else if (type != kPcFileBasicSequential) {
              WriteOutput(data, L);
              if (type == kPcFileAsciiText) MarkLineEnd();
            }
            break;
        }
      }
      offset += L;
    }
    if (Printing()) {
      if (Printer) Printer->PrintLine();
      return true;
    }
    if (type == kPcFileAsciiText) {
      CurrentRun.RecordBytes = CurrentRun.LineEnd;
      Write("\r\n", 2);
    } else if (type == kPcFileBasicSequential) {
      Write("\r\n", 2);
    }
  }
  if (EndRecord(CurrentRun.RecordBytes) < 0) {
    CurrentRun.IoStatus = -1;
    return false;
  }
  return true;
}

WORD ReceiveRecords(HWND window, RecordFormat format) {
  PrepareRecordConversion();
  CurrentRun.Calls.Conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
  for (;;) {
    if (CurrentRun.IoStatus == -1) return 0;
    DispatchPendingMessages();
    if (TransferCancelled) return 0;
    const WORD rc = CallTransferFunction(window, TF_GET_RECORDS, &CurrentRun.Calls);
    if (rc != 0) return rc;
    if (CurrentRun.BytesSinceUpdate >= 4096) {
      CurrentRun.BytesSinceUpdate = 0;
      StatsRefresh(window);
    }
    const size_t length = CurrentRun.Calls.ReturnLength;
    const int64_t received = format == RecordFormat::NullMap ? CurrentRun.HostRecordLength : static_cast<int64_t>(length);
    CurrentRun.BytesTransferred += received;
    CurrentRun.BytesSinceUpdate += received;
    if (CurrentRun.OutputDevice != RunOutput::None) {
      BYTE *record = reinterpret_cast<BYTE *>(CurrentRun.Calls.ReturnAddress ? CurrentRun.Calls.ReturnAddress
                                                                          : RequestBuffer);
      const bool committed = ConvertRecord(record, length, format);
      ++CurrentRun.RecordsTransferred;
      if (!committed) return 0;
    } else {
      ++CurrentRun.RecordsTransferred;
    }
  }
}
