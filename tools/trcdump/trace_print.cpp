#include "trace_print.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "trace_format.h"
#include "trace_walk.h"

namespace tarn::trcdump {
namespace {

using trace::TraceRecord;

constexpr size_t kBytesPerLine = 16;

// Declared apart from its definition to carry the attribute, which has the compiler check the
// arguments against the format.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  // Longer results are cut to 159 characters, so text of open length, such as the system name or
  // the damage message, goes straight to the stream instead.
  char text[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

const char *FunctionName(uint8_t function) {
  static const char *const kNames[] = {nullptr,           "TF_OPEN_TRANSFER",   "TF_GET_TEMPLATE",
                                       "TF_GET_RECORDS",  "TF_CLOSE_TRANSFER",  "TF_END_ALL",
                                       "TF_SEND_RECORDS", "TF_END_CONVERSATION"};
  // Code 0 has a null entry and codes from 8 up lie past the array; both give the unknown text.
  return function < sizeof kNames / sizeof *kNames && kNames[function] ? kNames[function] : "unknown function";
}

const char *MarkerText(uint8_t marker) {
  return marker == trace::kBeforeCall  ? "before the call"
         : marker == trace::kAfterCall ? "after the call"
                                       : "neither before nor after a call (marker damaged)";
}

std::string Time(const TraceRecord &r) {
  const std::time_t seconds = r.seconds;
  std::tm utc;
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  return Format("%s.%03u UTC (time zone %d minutes west of Greenwich, daylight saving time %d)", stamp, r.milliseconds,
                r.minutesWest, r.daylightSaving);
}

// Addresses are values recorded in the trace and are only printed, never followed.
std::string Pointer(uint32_t address) { return address ? Format("0x%08X", address) : std::string("0x00000000 (null)"); }

// Printable ASCII runs from 0x20 to 0x7E; control bytes and those from 0x7F up become dots, so
// they cannot disturb the layout.
char Shown(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

// Lines of 16 bytes: offset, hexadecimal, the bytes as ASCII text and,
// with a table, as EBCDIC text translated through it.
void PrintBytes(const uint8_t *bytes, size_t length, const uint8_t *table, std::ostream &out) {
  for (size_t line = 0; line < length; line += kBytesPerLine) {
    std::string hex, ascii, ebcdic;
    for (size_t i = line; i < line + kBytesPerLine; ++i) {
      // Places past the end of the data are filled with three blanks, the width of one byte, to
      // keep the text column aligned. With 18 bytes, the second line has 2 bytes and 14 blanks.
      hex += i < length ? Format(" %02X", bytes[i]) : "   ";
      if (i >= length) continue;
      ascii += Shown(bytes[i]);
      if (table) ebcdic += Shown(table[bytes[i]]);
    }
    out << Format("    %04zX ", line) << hex << "  |" << ascii << '|';
    // The padding stands after the closing bar, so the EBCDIC column also lines up on a short
    // line.
    if (table) out << std::string(kBytesPerLine - ascii.size(), ' ') << " EBCDIC |" << ebcdic << '|';
    out << '\n';
  }
}

void PrintTable(const uint8_t *table, std::ostream &out) {
  out << "Translation table EBCDIC to ASCII (256 bytes; row: high digit of the EBCDIC code)\n";
  for (size_t row = 0; row < trace::kTranslationTableSize; row += kBytesPerLine) {
    out << Format("    %X_  ", static_cast<unsigned>(row / kBytesPerLine));
    for (size_t i = row; i < row + kBytesPerLine; ++i) out << Format(" %02X", table[i]);
    out << '\n';
  }
}

bool MarkerWhole(uint8_t marker) { return marker == trace::kBeforeCall || marker == trace::kAfterCall; }

// What the record's data length says beside the length the call named
// (nRequestLength before the call, *lpnReturnLength after it). The tracing
// build bounds the data by nBufferLength and leaves out data it cannot
// read; any other difference is damage. Empty when the two agree.
std::string DataNote(const TraceRecord &r, size_t dataLength, bool *damaged) {
  const bool before = r.marker == trace::kBeforeCall;
  const size_t named = before ? r.requestLength : r.returnLength;
  if (dataLength == named || !MarkerWhole(r.marker)) return std::string();
  const char *name = before ? "nRequestLength" : "*lpnReturnLength";
  if (dataLength < named && dataLength == std::min<size_t>(r.bufferLength, trace::kMaxDataLength))
    return Format(" (of the %zu that %s names: bounded by nBufferLength)", named, name);
  if (dataLength == 0) return Format(" (of the %zu that %s names: the buffer could not be read)", named, name);
  *damaged = true;
  return Format(" (damaged: %s names %zu, nBufferLength %u)", name, named, r.bufferLength);
}

// Prints one record; false when its marker or its data length is damaged.
bool PrintRecord(const std::string &label, const uint8_t *record, size_t length, const uint8_t *table,
                 std::ostream &out) {
  const TraceRecord r = trace::DecodeHeader(record);
  const size_t dataLength = length - trace::kRecordOverhead;
  const std::string system(r.systemText, strnlen(r.systemText, sizeof r.systemText));
  bool damaged = !MarkerWhole(r.marker);
  out << label << ", " << length << " bytes: " << MarkerText(r.marker) << '\n';
  out << "  time                  " << Time(r) << '\n';
  out << Format("  hWindowHandle         0x%04X\n", r.window);
  out << "  lpProcCallBack        " << Pointer(r.callback) << '\n';
  out << "  lpdwRtrConvId         " << Pointer(r.conversationAddress)
      << Format(" -> %u (0x%08X)\n", r.conversation, r.conversation);
  out << Format("  bFunction             %u %s\n", r.function, FunctionName(r.function));
  out << "  lpachBufferAddress    " << Pointer(r.bufferAddress) << '\n';
  out << Format("  nBufferLength         %u\n", r.bufferLength);
  out << Format("  nRequestLength        %u\n", r.requestLength);
  out << "  lpachSystemAddress    " << Pointer(r.systemAddress) << " -> \"" << system << "\"\n";
  out << Format("  bConversion           %u\n", r.conversion);
  out << "  lplpachReturnAddress  " << Pointer(r.returnAddressAddress) << " -> " << Pointer(r.returnAddress) << '\n';
  out << "  lpnReturnLength       " << Pointer(r.returnLengthAddress) << Format(" -> %u\n", r.returnLength);
  out << "  lpnReturnCodeSecond   " << Pointer(r.secondCodeAddress) << Format(" -> %u\n", r.secondCode);
  out << Format("  return code           %u (0x%04X)\n", r.returnCode, r.returnCode);
  out << "  data                  " << dataLength << " bytes" << DataNote(r, dataLength, &damaged) << '\n';
  PrintBytes(record + trace::kHeaderSize, dataLength, table, out);
  return !damaged;
}

}  // namespace

bool PrintTrace(const std::vector<uint8_t> &file, bool reverse, std::ostream &out) {
  const Walk walk = reverse ? WalkBackwards(file) : WalkForwards(file);
  const uint8_t *table = walk.firstRecord ? file.data() : nullptr;
  if (table) {
    PrintTable(table, out);
  } else {
    out << "No translation table: the file starts with the records\n";
  }
  // Records are numbered from the start of the file; walking backwards from
  // a damaged end, only their place from the end is known.
  const size_t count = walk.records.size();
  size_t damagedRecords = 0;
  for (size_t i = 0; i < count; ++i) {
    const RecordSpan &span = walk.records[i];
    std::string label;
    if (!reverse) {
      label = Format("Record %zu at offset %zu", i + 1, span.offset);
    } else if (!walk.damage) {
      label = Format("Record %zu at offset %zu", count - i, span.offset);
    } else {
      label = Format("Record %zu from the end at offset %zu", i + 1, span.offset);
    }
    out << '\n';
    if (!PrintRecord(label, &file[span.offset], span.length, table, out)) ++damagedRecords;
  }
  out << '\n';
  if (walk.damage) {
    if (!reverse) {
      out << Format("Damaged record %zu at offset %zu: ", count + 1, walk.damage->offset);
    } else {
      out << Format("Damaged record %zu from the end, ending at offset %zu: ", count + 1, walk.damage->offset);
    }
    out << walk.damage->what << '\n';
  }
  out << count << (count == 1 ? " record" : " records");
  if (damagedRecords) out << Format(" (%zu of them damaged inside)", damagedRecords);
  out << (walk.damage ? ", then a damaged one\n" : "\n");
  return !walk.damage && damagedRecords == 0;
}

}  // namespace tarn::trcdump
