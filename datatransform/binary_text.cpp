// ASCII text to big-endian binary integers and to bytes given in hexadecimal.
#include "data_transform.h"
#include "hex_digits.h"
#include "transform_common.h"

using tarn::HexDigitValue;
using tarn::HexLetters;
using tarn::dtw::PositionResult;

namespace {

void StoreBigEndian(BYTE *target, DWORD value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    target[i] = static_cast<BYTE>(value & 0xFF);
    value >>= 8;
  }
}

}  // namespace

extern "C" {

SHORT WINAPI EHNDT_ASCIITOHEX(HWND, BYTE *target, const char *source, SHORT count) {
  for (int i = 0; i < count; ++i) {
    const int high = HexDigitValue(source[2 * i], HexLetters::Upper);
    if (high < 0) return PositionResult(2L * i + 1);
    const int low = HexDigitValue(source[2 * i + 1], HexLetters::Upper);
    if (low < 0) return PositionResult(2L * i + 2);
    target[i] = static_cast<BYTE>(high * 16 + low);
  }
  return 0;
}

// At most the first 6 characters, read like a C integer: blanks and tabs
// skipped, an optional sign, digits up to the first other character. The low
// 16 bits are stored.
SHORT WINAPI EHNDT_ASCII6TOBIN2(HWND, BYTE *target, const char *source) {
  int i = 0;
  while (i < 6 && (source[i] == ' ' || source[i] == '\t')) ++i;
  bool negative = false;
  if (i < 6 && (source[i] == '+' || source[i] == '-')) negative = source[i++] == '-';
  DWORD value = 0;
  for (; i < 6 && source[i] >= '0' && source[i] <= '9'; ++i) value = value * 10 + (source[i] - '0');
  StoreBigEndian(target, negative ? 0u - value : value, 2);
  return 0;
}

// Up to 11 characters: digits accumulate in 32 bits, blanks and "+" are
// skipped, a "-" anywhere makes the value negative; NUL ends the text. The
// target is written only when every character was allowed.
SHORT WINAPI EHNDT_ASCII11TOBIN4(HWND, BYTE *target, const char *source) {
  DWORD value = 0;
  bool negative = false;
  for (int i = 0; i < 11 && source[i] != '\0'; ++i) {
    const char c = source[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<DWORD>(c - '0');
    } else if (c == '-') {
      negative = true;
    } else if (c != ' ' && c != '+') {
      return static_cast<SHORT>(i + 1);
    }
  }
  StoreBigEndian(target, negative ? 0u - value : value, 4);
  return 0;
}

}  // extern "C"
