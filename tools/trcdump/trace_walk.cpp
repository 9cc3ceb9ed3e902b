#include "trace_walk.h"

#include "trace_format.h"

namespace tarn::trcdump {
namespace {

using trace::DecodeLength;
using trace::kLengthSize;
using trace::kRecordOverhead;

std::string Number(size_t value) { return std::to_string(value); }

size_t FirstRecord(const std::vector<uint8_t> &file) {
  return StartsWithTable(file) ? trace::kTranslationTableSize : 0;
}

}  // namespace

bool StartsWithTable(const std::vector<uint8_t> &file) {
  if (file.size() < trace::kTranslationTableSize) return false;
  // A table holds form feed where a record has its marker, so a marker says
  // a record, whatever its length; without one, a record whose lengths at
  // both ends agree is still a record, its marker damaged.
  if (file[12] == trace::kBeforeCall || file[12] == trace::kAfterCall) return false;
  const size_t length = DecodeLength(file.data());
  const bool wholeRecord =
      length >= kRecordOverhead && length <= file.size() && DecodeLength(&file[length - kLengthSize]) == length;
  return !wholeRecord;
}

Walk WalkForwards(const std::vector<uint8_t> &file) {
  Walk walk;
  walk.firstRecord = FirstRecord(file);
  for (size_t at = walk.firstRecord; at < file.size();) {
    const size_t left = file.size() - at;
    if (left < kLengthSize) {
      walk.damage = Damage{at, "the file ends inside the record length (1 byte left)"};
      break;
    }
    const size_t length = DecodeLength(&file[at]);
    // This also guarantees progress: a length of 0 would leave `at` unchanged and the loop would
    // never end.
    if (length < kRecordOverhead) {
      walk.damage = Damage{at, "record length " + Number(length) + " is less than the " + Number(kRecordOverhead) +
                                   " bytes of a record without data"};
      break;
    }
    if (length > left) {
      walk.damage = Damage{at, "record length " + Number(length) + " goes beyond the end of the file (" + Number(left) +
                                   " bytes left): the file ends inside this record"};
      break;
    }
    // Needs the check against `left` above, which keeps this read inside the file.
    const size_t atEnd = DecodeLength(&file[at + length - kLengthSize]);
    if (atEnd != length) {
      walk.damage =
          Damage{at, "record lengths disagree: " + Number(length) + " at its start, " + Number(atEnd) + " at its end"};
      break;
    }
    walk.records.push_back({at, length});
    at += length;
  }
  return walk;
}

Walk WalkBackwards(const std::vector<uint8_t> &file) {
  Walk walk;
  walk.firstRecord = FirstRecord(file);
  for (size_t end = file.size(); end > walk.firstRecord;) {
    const size_t before = end - walk.firstRecord;
    if (before < kLengthSize) {
      walk.damage = Damage{end, "1 byte before this point is no whole record"};
      break;
    }
    const size_t length = DecodeLength(&file[end - kLengthSize]);
    if (length < kRecordOverhead) {
      walk.damage = Damage{end, "record length " + Number(length) + " at its end is less than the " +
                                    Number(kRecordOverhead) + " bytes of a record without data"};
      break;
    }
    // `before` leaves out the table, so no record can reach into it. It also keeps the unsigned
    // `end - length` from wrapping, as 50 - 60 would.
    if (length > before) {
      walk.damage = Damage{end, "record length " + Number(length) + " at its end reaches before the first record (" +
                                    Number(before) + " bytes there)"};
      break;
    }
    const size_t atStart = DecodeLength(&file[end - length]);
    if (atStart != length) {
      walk.damage = Damage{
          end, "record lengths disagree: " + Number(length) + " at its end, " + Number(atStart) + " at its start"};
      break;
    }
    // Spans come out last record first, but each offset is still the record's start: end 120 with
    // length 20 gives offset 100.
    walk.records.push_back({end - length, length});
    end -= length;
  }
  return walk;
}

}  // namespace tarn::trcdump
