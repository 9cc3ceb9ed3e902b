// Data transform routines: one field per call, in place or into a caller buffer.
#include "data_transform.h"

extern "C" {

SHORT WINAPI EHNDT_ZONEDTODOS(HWND, BYTE *target, const BYTE *source, SHORT length) {
  // SHORT is signed, so this also stops negative lengths before n - 1 is used as an index.
  if (length <= 0) return 0;
  const int n = length;
  // The sign sits in the zone of the last byte: B and D mean negative, any other zone positive.
  const int zone = source[n - 1] >> 4;
  const bool negative = zone == 0xB || zone == 0xD;
  // Clearing the top two bits turns F1 into 31. The last byte is left out because its zone carries
  // the sign.
  for (int i = 0; i < n - 1; ++i) target[i] = source[i] & 0x3F;
  // The digit nibble is kept and the zone replaced: D3 gives 03 | B0 = B3, and C3 gives 33.
  target[n - 1] = static_cast<BYTE>((source[n - 1] & 0x0F) | (negative ? 0xB0 : 0x30));
  return 0;
}

}
extern "C" {
SHORT WINAPI EHNDT_DOSTOZONED(HWND, BYTE *, const BYTE *, SHORT) { return 0; }
SHORT WINAPI EHNDT_PACKEDTODOS(HWND, BYTE *, const BYTE *, SHORT) { return 0; }
SHORT WINAPI EHNDT_PACKEDTOASCII(HWND, char *, const BYTE *, SHORT, SHORT) { return 0; }
SHORT WINAPI EHNDT_ASCIITOHEX(HWND, BYTE *, const char *, SHORT) { return 0; }
SHORT WINAPI EHNDT_ASCIITOPACKED(HWND, BYTE *, const char *, SHORT, SHORT) { return 0; }
SHORT WINAPI EHNDT_ASCII6TOBIN2(HWND, BYTE *, const char *) { return 0; }
SHORT WINAPI EHNDT_ASCII11TOBIN4(HWND, BYTE *, const char *) { return 0; }
SHORT WINAPI EHNDT_DOSTOPACKED(HWND, BYTE *, const BYTE *, SHORT) { return 0; }
SHORT WINAPI EHNDT_ZONEDTOASCII(HWND, char *, const BYTE *, SHORT, SHORT) { return 0; }
SHORT WINAPI EHNDT_ASCIITOZONED(HWND, BYTE *, const char *, SHORT, SHORT) { return 0; }
}
