// Byte-level helpers shared by the conversation and record steps.
#ifndef TARN_HOSTXFR_WIRE_H
#define TARN_HOSTXFR_WIRE_H

#include "host_request.h"

namespace tarn::hostxfr {

inline unsigned GetBE16(const BYTE *p) { return unsigned(p[0]) << 8 | p[1]; }
inline void PutBE16(BYTE *p, unsigned v) {
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}
inline void PutLE16(BYTE *p, unsigned v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

// Binary, zoned and packed fields give their length in bytes in one byte and
// their decimal positions in the other; every other type has a 16-bit
// length. Types 11-13 are taken with their 16-bit length throughout (record
// lengths, templates and conversions alike), as character fields are.
inline bool IsNumericType(BYTE type) {
  return type == TF_HOST_BINARY || type == TF_HOST_ZONED || type == TF_HOST_PACKED;
}
inline unsigned FieldLength(BYTE type, BYTE high, BYTE low) {
  return IsNumericType(type) ? low : unsigned(high) << 8 | low;
}
inline unsigned FieldLength(const FieldNode &f) { return FieldLength(f.type, f.lengthHigh, f.lengthLow); }
using conversation::IsCharacterType;

inline bool LevelAtLeastNullMap(const HostRequest &r) { return static_cast<int16_t>(r.HostLevel) >= kLevelNullMap; }
// Only SELECT answers of a level 0x1414 host end each record with a null map.
inline bool HostSendsNullMap(const HostRequest &r) { return r.kind == kSelect && LevelAtLeastNullMap(r); }

}  // namespace tarn::hostxfr

#endif
