// The screens of a download to the display.
#include "display_screen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "data_transform.h"
#include "field_table.h"
#include "number_forms.h"
#include "pc_charset.h"
#include "program_state.h"
#include "transfer_client.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

// `text` right-aligned in `width` columns, the point as `decimalChar`.
void AppendNumber(std::string *out, const char *text, size_t width, char decimalChar) {
  const size_t n = std::strlen(text);
  // Text wider than the column is kept whole; the test also keeps the unsigned difference from
  // wrapping.
  if (width > n) out->append(width - n, ' ');
  for (size_t i = 0; i < n; ++i) *out += text[i] == '.' ? decimalChar : text[i];
}

// The caller has checked that HostLength bytes are present at `data`. A type that matches no case
// adds nothing.
void AppendField(HWND window, const FieldTemplate &field, const BYTE *data, char decimalChar, std::string *out) {
  const size_t start = out->size();
  char text[kNumberTextMax + 1];
  switch (field.HostDataType) {
    case TF_HOST_HEX:
      // Written straight into the text: a hex field may be far longer than a number.
      out->resize(start + 2 * field.HostLength);
      HexText(&(*out)[start], data, field.HostLength);
      // Each byte gives two digits, so 4 bytes in a PcLength of 10 are followed by two blanks.
      if (out->size() - start < field.PcLength) out->append(field.PcLength - (out->size() - start), ' ');
      return;
    case TF_HOST_BINARY:
      // FormatBinaryValue fills `text` and returns its length before append runs; it places the
      // decimal character itself, unlike the two conversions below.
      out->append(text, FormatBinaryValue(text, BinaryFieldValue(data, field.HostLength), field.Scale, field.PcLength,
                                          kPcFileAsciiText, decimalChar));
      return;
    case TF_HOST_ZONED:
      EHNDT_ZONEDTOASCII(window, text, data, static_cast<SHORT>(field.HostLength), field.Scale);
      AppendNumber(out, text, field.PcLength, decimalChar);
      return;
    case TF_HOST_PACKED:
      EHNDT_PACKEDTOASCII(window, text, data, static_cast<SHORT>(field.HostLength), field.Scale);
      AppendNumber(out, text, field.PcLength, decimalChar);
      return;
    default:
      if (!IsCharacterType(field.HostDataType)) return;
      for (size_t i = 0; i < field.HostLength; ++i) *out += static_cast<char>(EbcdicToAsciiTable[data[i]]);
  }
}

}  // namespace

std::vector<int> DisplayTabStops(TransferRun &run) {
  // Comes first because the stops are computed from the widened lengths. Lengths 10, 5 and 8 give
  // stops at (10 + 2) * 4 = 48 and 48 + 5 * 4 + 8 = 76; the last field needs none.
  WidenPcLengthsToNames(run);
  std::vector<int> stops;
  for (int i = 0; i + 1 < run.FieldCount; ++i)
    stops.push_back(i == 0 ? (run.Fields[0].PcLength + 2) * 4 : stops.back() + run.Fields[i].PcLength * 4 + 8);
  return stops;
}

std::string DisplayHeading(TransferRun &run) {
  std::string heading;
  for (int i = 0; i < run.FieldCount; ++i) {
    const FieldTemplate &field = run.Fields[i];
    char name[64];
    // The '-' aligns names of non-numeric fields to the left, as their data is.
    std::snprintf(name, sizeof name, IsNumericType(field.HostDataType) ? "%*s" : "%-*s", field.PcLength, field.Name);
    if (i > 0) heading += '\t';
    heading += name;
  }
  return heading + "\r\n";
}

size_t DisplayRecordText(TransferRun &run, HWND window, const BYTE *record, size_t length, std::string *text) {
  text->clear();
  size_t offset = 0;
  for (int i = 0; i < run.FieldCount; ++i) {
    const FieldTemplate &field = run.Fields[i];
    if (i > 0) *text += '\t';
    // With host lengths 7 and 10, a record of 12 bytes shows only the first field, since 17
    // exceeds 12.
    if (offset + field.HostLength > length) break;  // a short record shows the fields it holds
    AppendField(window, field, record + offset, run.Options.DecimalChar, text);
    offset += field.HostLength;
  }
  *text += "\r\n";
  return text->size();
}

bool DisplayScreen::Allocate() {
  // The parentheses zero the array, and nothrow turns a failed allocation into the false result.
  // Fill writes through this pointer, so Allocate has to succeed before it.
  if (!buffer_) buffer_.reset(new (std::nothrow) char[kDisplayBufferSize]());
  return buffer_ != nullptr;
}

ScreenEnd DisplayScreen::Fill(TransferRun &run, HWND window) {
  length_ = 0;
  ScreenEnd end = ScreenEnd::Full;
  for (;;) {
    // Messages go first so that a cancel handled among them is seen before the next host call. The
    // cancel test also precedes the size test, so a cancelled run is not reported as Full.
    DispatchPendingMessages();
    if (run.Cancelled) {
      end = ScreenEnd::Cancelled;
      break;
    }
    // Tested between records, so a screen at 8191 characters still takes one more whole record.
    if (length_ >= kDisplayChunk) break;
    lastCode_ = run.Host->Call(window, TF_GET_RECORDS, &run.Calls);
    if (lastCode_ != 0) {
      // The end of the data and a failure both arrive here; the caller tells them apart by
      // LastCode.
      end = ScreenEnd::Finished;
      break;
    }
    // Without a return address the record is taken from the request buffer.
    const BYTE *record =
        reinterpret_cast<const BYTE *>(run.Calls.ReturnAddress ? run.Calls.ReturnAddress : run.RequestBuffer);
    const size_t n = DisplayRecordText(run, window, record, run.Calls.ReturnLength, &record_);
    // A record whose text would not fit the buffer is cut at its end.
    const size_t room = kDisplayBufferSize - 1 - length_;
    std::memcpy(buffer_.get() + length_, record_.data(), n < room ? n : room);
    length_ += n < room ? n : room;
    // A record cut on the screen still counts in full in both totals.
    ++run.RecordsTransferred;
    run.BytesTransferred += run.Calls.ReturnLength;
  }
  buffer_[length_] = '\0';
  // Converted once, after the loop, because a second pass would convert characters that are
  // already ANSI. Every way out of the loop leads here, so a partial screen is terminated and
  // converted too.
  OemToAnsiBytes(reinterpret_cast<uint8_t *>(buffer_.get()), length_);
  return end;
}

}  // namespace tarn::program
