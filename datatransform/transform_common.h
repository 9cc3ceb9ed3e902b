// Helpers shared by the data transform routines: sign nibbles, the local
// work area and 16-bit position results.
#ifndef TARN_DATATRANSFORM_TRANSFORM_COMMON_H
#define TARN_DATATRANSFORM_TRANSFORM_COMMON_H

#include <vector>

#include "tarn_wintypes.h"

namespace tarn::dtw {

// 0xB and 0xD are read as negative in every form; the other nibbles are positive.
inline bool NegativeNibble(int nibble) { return nibble == 0xB || nibble == 0xD; }

inline bool NegativeZone(BYTE b) { return NegativeNibble(b >> 4); }
inline bool NegativeSign(BYTE b) { return NegativeNibble(b & 0x0F); }

// A field is built here and copied to the target once complete, so that a
// target may be the source field itself. Every AS/400 decimal fits the
// inline bytes; longer fields take the heap.
class WorkArea {
 public:
  explicit WorkArea(int size) {
    if (size > static_cast<int>(sizeof inline_)) {
      heap_.resize(size);
      bytes_ = heap_.data();
    }
  }
  WorkArea(const WorkArea &) = delete;
  WorkArea &operator=(const WorkArea &) = delete;
  BYTE *Data() { return bytes_; }
  BYTE &operator[](int i) { return bytes_[i]; }

 private:
  BYTE inline_[72];
  std::vector<BYTE> heap_;
  BYTE *bytes_ = inline_;
};

// Positions are reported as 16-bit results; a text longer than that reports
// the greatest position, which still reads as a bad character.
inline SHORT PositionResult(long position) { return static_cast<SHORT>(position > 32767 ? 32767 : position); }

}  // namespace tarn::dtw

#endif
