// The call trace "hostxfr.trc": an optional 256-byte EBCDIC-to-ASCII table,
// then one record before and one after each Transfer Function call. A record
// is an 80-byte header, the data, and the record length again, so that a
// reader can walk the file in either direction. All numbers little-endian,
// pointers as their 32-bit values. The tracing build of HOSTXFR writes this
// layout and trcdump reads it; both take it from here.
#ifndef TARN_PROVIDERS_HOSTXFR_TRACE_TRACE_FORMAT_H
#define TARN_PROVIDERS_HOSTXFR_TRACE_TRACE_FORMAT_H

#include <cstddef>
#include <cstdint>

namespace tarn::trace {

constexpr char kTraceFileName[] = "hostxfr.trc";
constexpr size_t kTranslationTableSize = 256;
constexpr size_t kHeaderSize = 80;  // record length and call fields
constexpr size_t kLengthSize = 2;   // the record length at either end
constexpr size_t kRecordOverhead = kHeaderSize + kLengthSize;
constexpr size_t kSystemTextSize = 17;
// The most data a record can carry: its length must fit 16 bits.
constexpr size_t kMaxDataLength = 0xFFFF - kRecordOverhead;

constexpr uint8_t kBeforeCall = 1;
constexpr uint8_t kAfterCall = 2;

// The fields of a record header after its length, in file order.
struct TraceRecord {
  uint32_t seconds = 0;  // since 1 January 1970
  uint16_t milliseconds = 0;
  int16_t minutesWest = 0;  // time zone
  int16_t daylightSaving = 0;
  uint8_t marker = 0;  // kBeforeCall or kAfterCall
  uint16_t window = 0;
  uint32_t callback = 0;
  uint32_t conversationAddress = 0;
  uint32_t conversation = 0;  // the values behind the pointers: 0 for a null pointer
  uint8_t function = 0;
  uint32_t bufferAddress = 0;
  uint16_t bufferLength = 0;
  uint16_t requestLength = 0;
  uint32_t systemAddress = 0;
  char systemText[kSystemTextSize] = {};
  uint8_t conversion = 0;
  uint32_t returnAddressAddress = 0;
  uint32_t returnAddress = 0;
  uint32_t returnLengthAddress = 0;
  uint16_t returnLength = 0;
  uint32_t secondCodeAddress = 0;
  uint16_t secondCode = 0;
  uint16_t returnCode = 0;  // 0 before the call
};

// The 80-byte header of a record that carries dataLength bytes of data
// (at most kMaxDataLength).
void EncodeHeader(const TraceRecord &record, size_t dataLength, uint8_t header[kHeaderSize]);
// The fields of an 80-byte header; its length is read with DecodeLength.
TraceRecord DecodeHeader(const uint8_t header[kHeaderSize]);

void EncodeLength(uint16_t length, uint8_t bytes[kLengthSize]);
uint16_t DecodeLength(const uint8_t bytes[kLengthSize]);

}  // namespace tarn::trace

#endif
