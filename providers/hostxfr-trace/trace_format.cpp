/*
 * Converts a record header between its struct and its 80 bytes in the file, field by field, so
 * that neither struct padding nor the machine's byte order reaches the layout. Both directions
 * walk one field list with a different action, Put or Get. The record length stays outside that
 * list.
 */
#include "trace_format.h"

#include <cstring>
#include <type_traits>

namespace tarn::trace {
namespace {

// Every header field after the length, at its offset; the width is the
// field's type. The one list serves encoding and decoding.
template <typename Record, typename Field>
void VisitFields(Record &r, Field &&field) {
  // The offsets leave no gaps: changing a field's width moves every later one, as the 17 bytes of
  // text at 40 put the next field at 57.
  field(2, r.seconds);
  field(6, r.milliseconds);
  field(8, r.minutesWest);
  field(10, r.daylightSaving);
  field(12, r.marker);
  field(13, r.window);
  field(15, r.callback);
  field(19, r.conversationAddress);
  field(23, r.conversation);
  field(27, r.function);
  field(28, r.bufferAddress);
  field(32, r.bufferLength);
  field(34, r.requestLength);
  field(36, r.systemAddress);
  field(40, r.systemText);
  field(57, r.conversion);
  field(58, r.returnAddressAddress);
  field(62, r.returnAddress);
  field(66, r.returnLengthAddress);
  field(70, r.returnLength);
  field(72, r.secondCodeAddress);
  field(76, r.secondCode);
  field(78, r.returnCode);
}
static_assert(78 + sizeof(TraceRecord::returnCode) == kHeaderSize);

template <typename T>
void Put(uint8_t *at, const T &value) {
  if constexpr (std::is_array_v<T>) {
    std::memcpy(at, value, sizeof value);
  } else {
    // Unsigned bits make negative values shift predictably: -60 in 16 bits is 0xFFC4, stored as C4
    // FF.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof value; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

template <typename T>
void Get(const uint8_t *at, T &value) {
  if constexpr (std::is_array_v<T>) {
    std::memcpy(value, at, sizeof value);
  } else {
    std::make_unsigned_t<T> bits = 0;
    // Without the cast, a high byte shifted by 24 could reach the sign bit of int.
    for (size_t i = 0; i < sizeof value; ++i) bits |= static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i);
    value = static_cast<T>(bits);
  }
}

}  // namespace

void EncodeHeader(const TraceRecord &record, size_t dataLength, uint8_t header[kHeaderSize]) {
  std::memset(header, 0, kHeaderSize);
  // The total includes the trailing length: 6 data bytes give 88. Above kMaxDataLength the cast
  // would cut it.
  EncodeLength(static_cast<uint16_t>(dataLength + kRecordOverhead), header);
  VisitFields(record, [header](size_t offset, const auto &value) { Put(header + offset, value); });
}

TraceRecord DecodeHeader(const uint8_t header[kHeaderSize]) {
  TraceRecord record;
  VisitFields(record, [header](size_t offset, auto &value) { Get(header + offset, value); });
  return record;
}

void EncodeLength(uint16_t length, uint8_t bytes[kLengthSize]) { Put(bytes, length); }

uint16_t DecodeLength(const uint8_t bytes[kLengthSize]) {
  uint16_t length;
  Get(bytes, length);
  return length;
}

}  // namespace tarn::trace
