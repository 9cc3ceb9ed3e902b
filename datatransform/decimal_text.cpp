// Zoned and packed decimal to and from ASCII decimal text.
//
// Lengths of 0 or below name an empty field: nothing is written. The text
// routines then leave the target as it is; the routines from text still
// check the text against a field of no digits and report the result (a
// nonzero integer digit gives -2). Negative decimal positions count as 0.
//
// Packed fields are not limited to 16 bytes: the digits are taken from the
// field directly and the work area grows with the field, so a packed field of
// any length converts like a short one and writes only its own bytes.
#include <cstring>

#include "data_transform.h"
#include "transform_common.h"

using tarn::dtw::NegativeSign;
using tarn::dtw::NegativeZone;
using tarn::dtw::PositionResult;
using tarn::dtw::WorkArea;

namespace {

// Writes the digits right-aligned behind a blank kept for the sign: zeros of
// the integer part stay blank until the first significant digit, a point
// stands before the last `decimals` digits, and an all-zero value ends in
// "0". A negative value puts "-" on the last blank.
template <class DigitAt>
void DigitsToText(char *target, int digits, int decimals, bool negative, DigitAt digitAt) {
  WorkArea text(digits + 3);
  int at = 0;
  text[at++] = ' ';
  bool begun = false;
  for (int j = 0; j < digits; ++j) {
    const int remaining = digits - j;
    if (remaining == decimals) text[at++] = '.';
    const int digit = digitAt(j);
    if (digit != 0) {
      text[at++] = static_cast<BYTE>('0' + digit);
      begun = true;
    } else {
      text[at++] = (remaining <= decimals || begun) ? '0' : ' ';
    }
  }
  if (!begun) text[at - 1] = '0';
  text[at] = '\0';
  if (negative) {
    int blank = at - 1;
    while (text[blank] != ' ') --blank;  // position 0 is always blank
    text[blank] = '-';
  }
  std::memcpy(target, text.Data(), at + 1);
}

struct ZonedOutcome {
  SHORT Result;
  int FirstWritten;  // target positions FirstWritten .. digits-1 hold digits
  bool Complete;     // the whole field was built (result 0 or -2)
};

// Text to host zoned digits in `area` (digits >= 0, decimals >= 0).
// The fraction is taken as it stands after the first "."; the integer part
// is read backwards from in front of it. A "-" anywhere in the integer part
// makes the value negative, also once the field is full, so that a value too
// great for the field keeps its sign.
ZonedOutcome TextToZoned(BYTE *area, const char *text, int digits, int decimals) {
  if (decimals > digits) return {EHNDT_TOO_MANY_DIGITS, digits, false};
  bool negative = text[0] == '-';
  const char *point = std::strchr(text, '.');

  const char *fraction = point ? point + 1 : nullptr;
  for (int pos = digits - decimals; pos < digits; ++pos) {
    if (fraction && *fraction) {
      area[pos] = static_cast<BYTE>(*fraction++ | 0xF0);
    } else {
      fraction = nullptr;
      area[pos] = 0xF0;
    }
  }

  const long end = point ? static_cast<long>(point - text) : static_cast<long>(std::strlen(text));
  int pos = digits - decimals - 1;
  SHORT result = 0;
  for (long i = end - 1; i >= 0; --i) {
    const char c = text[i];
    if (c == '0' || c == ' ' || c == '+' || c == '-') {
      if (c == '-') negative = true;
      if (pos >= 0) area[pos--] = 0xF0;
    } else if (c >= '1' && c <= '9') {
      if (pos >= 0) {
        area[pos--] = static_cast<BYTE>(0xF0 | (c - '0'));
      } else {
        result = EHNDT_TOO_MANY_DIGITS;
      }
    } else {
      return {PositionResult(i + 1), pos + 1, false};
    }
  }
  while (pos >= 0) area[pos--] = 0xF0;

  if (result == EHNDT_TOO_MANY_DIGITS && digits > 0) std::memset(area, 0xF9, digits);
  if (negative && digits > 0) area[digits - 1] = static_cast<BYTE>((area[digits - 1] & 0x0F) | 0xD0);
  return {result, 0, true};
}

int NotNegative(SHORT value) { return value < 0 ? 0 : value; }

}  // namespace

extern "C" {

SHORT WINAPI EHNDT_ZONEDTOASCII(HWND, char *target, const BYTE *source, SHORT digits, SHORT decimals) {
  if (digits <= 0) return 0;
  DigitsToText(target, digits, decimals, NegativeZone(source[digits - 1]),
               [source](int j) { return source[j] & 0x0F; });
  return 0;
}

// The packed digits are read as the zoned digits they unpack to: digit 2i is
// the high nibble of byte i, digit 2i+1 its low nibble, and the last byte's
// low nibble is the sign.
SHORT WINAPI EHNDT_PACKEDTOASCII(HWND, char *target, const BYTE *source, SHORT length, SHORT decimals) {
  if (length <= 0) return 0;
  const int digits = 2 * length - 1;
  DigitsToText(target, digits, decimals, NegativeSign(source[length - 1]), [source](int j) {
    const BYTE b = source[j / 2];
    return (j % 2) ? (b & 0x0F) : (b >> 4);
  });
  return 0;
}

// A bad character leaves the digits written up to it (from the right) and no
// sign, as the field would hold them.
SHORT WINAPI EHNDT_ASCIITOZONED(HWND, BYTE *target, const char *source, SHORT digits, SHORT decimals) {
  const int n = NotNegative(digits);
  WorkArea area(n);
  const ZonedOutcome outcome = TextToZoned(area.Data(), source, n, NotNegative(decimals));
  if (outcome.FirstWritten < n)
    std::memcpy(target + outcome.FirstWritten, area.Data() + outcome.FirstWritten, n - outcome.FirstWritten);
  return outcome.Result;
}

// The packed field is written only when its zoned digits were built whole
// (result 0 or -2); on a bad character, or more decimal positions than
// digits, the target is left as it was.
SHORT WINAPI EHNDT_ASCIITOPACKED(HWND, BYTE *target, const char *source, SHORT length, SHORT decimals) {
  const int digits = length > 0 ? 2 * length - 1 : 0;
  WorkArea zoned(digits);
  const ZonedOutcome outcome = TextToZoned(zoned.Data(), source, digits, NotNegative(decimals));
  if (!outcome.Complete || length <= 0) return outcome.Result;
  for (int i = 0; i < length - 1; ++i)
    target[i] = static_cast<BYTE>(((zoned[2 * i] & 0x0F) << 4) | (zoned[2 * i + 1] & 0x0F));
  const BYTE last = zoned[digits - 1];
  target[length - 1] = static_cast<BYTE>(((last & 0x0F) << 4) | (last >> 4));
  return outcome.Result;
}

}  // extern "C"
