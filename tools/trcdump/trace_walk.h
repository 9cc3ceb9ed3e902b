// Walking a call trace by the record lengths at both ends: forwards from
// the first record, or backwards from the end of the file. A walk stops at
// the first record whose lengths do not hold together, and says why.
#ifndef TARN_TOOLS_TRCDUMP_TRACE_WALK_H
#define TARN_TOOLS_TRCDUMP_TRACE_WALK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::trcdump {

struct RecordSpan {
  size_t offset;
  size_t length;
};

struct Damage {
  size_t offset;  // where the damaged record starts (forwards) or ends (backwards)
  std::string what;
};

struct Walk {
  size_t firstRecord = 0;           // kTranslationTableSize when the file starts with the table
  std::vector<RecordSpan> records;  // in the order walked
  std::optional<Damage> damage;     // the record after the last of `records`, when it is damaged
};

// True when the file starts with the translation table rather than a record.
// A record's byte 12 is its marker, 1 or 2; a table's is the translation of
// EBCDIC form feed, which is form feed. A record with a damaged marker is
// known by the lengths at its two ends.
bool StartsWithTable(const std::vector<uint8_t> &file);

Walk WalkForwards(const std::vector<uint8_t> &file);
Walk WalkBackwards(const std::vector<uint8_t> &file);

}  // namespace tarn::trcdump

#endif
