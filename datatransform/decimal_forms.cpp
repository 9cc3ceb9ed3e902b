// Zoned and packed decimal between the host forms and the DOS forms.
//
// A length of 0 or below names an empty field: nothing is read or written.
// Digits are copied as they are; only the sign is translated.
#include <cstring>

#include "data_transform.h"
#include "transform_common.h"

using tarn::dtw::NegativeSign;
using tarn::dtw::NegativeZone;

namespace {

// Both packed forms share the digit layout: copy the field, then put the sign
// nibble of the other form into the last byte.
void CopyPackedWithSign(BYTE *target, const BYTE *source, int n, BYTE negativeSign, BYTE positiveSign) {
  const BYTE last = source[n - 1];
  std::memmove(target, source, n);
  target[n - 1] = static_cast<BYTE>((last & 0xF0) | (NegativeSign(last) ? negativeSign : positiveSign));
}

}  // namespace

extern "C" {

SHORT WINAPI EHNDT_ZONEDTODOS(HWND, BYTE *target, const BYTE *source, SHORT length) {
  if (length <= 0) return 0;
  const int n = length;
  const BYTE last = source[n - 1];
  for (int i = 0; i < n - 1; ++i) target[i] = source[i] & 0x3F;
  target[n - 1] = static_cast<BYTE>((last & 0x0F) | (NegativeZone(last) ? 0xB0 : 0x30));
  return 0;
}

SHORT WINAPI EHNDT_DOSTOZONED(HWND, BYTE *target, const BYTE *source, SHORT length) {
  if (length <= 0) return 0;
  const int n = length;
  const BYTE last = source[n - 1];
  const int zone = last >> 4;
  const bool negative = zone == 0x7 || zone == 0xB;
  for (int i = 0; i < n - 1; ++i) target[i] = source[i] | 0xF0;
  target[n - 1] = static_cast<BYTE>((last & 0x0F) | (negative ? 0xD0 : 0xF0));
  return 0;
}

SHORT WINAPI EHNDT_PACKEDTODOS(HWND, BYTE *target, const BYTE *source, SHORT length) {
  if (length > 0) CopyPackedWithSign(target, source, length, 0x0B, 0x03);
  return 0;
}

SHORT WINAPI EHNDT_DOSTOPACKED(HWND, BYTE *target, const BYTE *source, SHORT length) {
  if (length > 0) CopyPackedWithSign(target, source, length, 0x0D, 0x0F);
  return 0;
}

}  // extern "C"
