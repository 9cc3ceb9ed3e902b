// A block of DOS memory as GlobalDosAlloc hands it out: the real-mode
// segment programs below 1 MB reach it by, and the protected-mode selector
// Windows programs reach it through. The machine keeps one for every block
// it gives out; DOSXFR and KVAPPC keep theirs.
#ifndef TARN_PLATFORM_DOS_DOS_BLOCK_H
#define TARN_PLATFORM_DOS_DOS_BLOCK_H

#include <cstdint>

namespace tarn::dos {

struct DosBlock {
  uint16_t Segment, Selector;

  // GlobalDosAlloc's result: the segment in the high word, the selector in
  // the low word; 0 is no block.
  static constexpr DosBlock FromAllocation(uint32_t allocation) {
    return {static_cast<uint16_t>(allocation >> 16), static_cast<uint16_t>(allocation & 0xFFFF)};
  }
  constexpr uint32_t Allocation() const { return static_cast<uint32_t>(Segment) << 16 | Selector; }
  constexpr bool Held() const { return Selector != 0; }
};

}  // namespace tarn::dos

#endif
