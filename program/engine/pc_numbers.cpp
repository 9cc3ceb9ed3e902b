// Number texts and Microsoft Binary Format values of PC files.
#include "pc_numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarn::program {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Significant digits kept of a number text; more than any host field holds.
constexpr int kMaxDigits = 400;
// The decimal exponent is kept within this bound.
constexpr int kMaxPoint = 100000;

// A number text as 0.Digits x 10^Point, with its sign.
struct ScannedNumber {
  bool Negative = false;
  char Digits[kMaxDigits];
  int Count = 0;  // significant digits; 0 for the value 0
  int Point = 0;
};

// Reads the forms the PC files have; hexadecimal, "inf" and "nan" are not
// numbers of theirs and read as 0.
ScannedNumber Scan(const char *text, size_t n, char decimalChar) {
  ScannedNumber s;
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    s.Negative = text[i++] == '-';
    // ASCII text columns put the sign before blanks ("  - .05").
    while (i < n && text[i] == ' ') ++i;
  }
  bool point = false;
  bool digits = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (Digit(c)) {
      digits = true;
      if (s.Count == 0 && c == '0') {
        if (point) --s.Point;  // a zero between the point and the first significant digit
        continue;
      }
      if (s.Count < kMaxDigits) s.Digits[s.Count++] = c;
      if (!point) ++s.Point;
    } else if (!point && (c == decimalChar || c == '.')) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) {
    // The value 0; s itself is returned so that it is built in place.
    s.Negative = false;
    s.Count = s.Point = 0;
    return s;
  }
  // Exponent: E or D (BASIC's double precision), a sign and digits.
  if (i + 1 < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    const bool negative = text[j] == '-';
    if (text[j] == '-' || text[j] == '+') ++j;
    long exponent = 0;
    const size_t first = j;
    for (; j < n && Digit(text[j]); ++j)
      if (exponent < kMaxPoint) exponent = exponent * 10 + (text[j] - '0');
    if (j > first) s.Point += static_cast<int>(negative ? -exponent : exponent);
  }
  if (s.Point > kMaxPoint) s.Point = kMaxPoint;
  if (s.Point < -kMaxPoint) s.Point = -kMaxPoint;
  if (s.Count == 0) s.Negative = false;
  return s;
}

// Digit k of 0.Digits (k from 0), zero outside the significant digits.
char DigitAt(const ScannedNumber &s, long k) { return k >= 0 && k < s.Count ? s.Digits[k] : '0'; }

}  // namespace

long double NumberTextValue(const char *text, size_t n, char decimalChar) {
  const ScannedNumber s = Scan(text, n, decimalChar);
  if (s.Count == 0) return 0;
  // A whole number of up to 15 digits is exact in any floating-point
  // precision: taken from its digits, the value is the one strtold gives.
  if (s.Point >= s.Count && s.Point <= 15) {
    long long whole = 0;
    for (int i = 0; i < s.Point; ++i) whole = whole * 10 + (i < s.Count ? s.Digits[i] - '0' : 0);
    const long double value = static_cast<long double>(whole);
    return s.Negative ? -value : value;
  }
  char number[kMaxDigits + 32];
  int k = std::snprintf(number, sizeof number, "%s0.", s.Negative ? "-" : "");
  for (int i = 0; i < s.Count; ++i) number[k++] = s.Digits[i];
  std::snprintf(number + k, sizeof number - k, "E%d", s.Point);
  const long double value = std::strtold(number, nullptr);
  if (std::isfinite(value)) return value;
  return s.Negative ? -LDBL_MAX : LDBL_MAX;
}

int DecimalText(const char *text, size_t n, char decimalChar, int scale, char *out, size_t size) {
  const ScannedNumber s = Scan(text, n, decimalChar);
  if (scale < 0) scale = 0;
  if (scale > 255) scale = 255;
  // 0.Digits x 10^Point: digit k has the place 10^(Point - 1 - k).
  const long integers = s.Point <= 0 ? 0 : s.Point < kMaxIntegerDigits ? s.Point : kMaxIntegerDigits;
  char digits[1 + kMaxIntegerDigits + 255];
  long m = 0;
  digits[m++] = '0';  // room for a carry
  for (long k = 0; k < integers; ++k) digits[m++] = DigitAt(s, k);
  for (long j = 1; j <= scale; ++j) digits[m++] = DigitAt(s, s.Point - 1 + j);
  // Half away from zero on the first digit dropped.
  if (DigitAt(s, s.Point + scale) >= '5') {
    long k = m - 1;
    while (digits[k] == '9') digits[k--] = '0';
    ++digits[k];
  }
  bool zero = true;
  for (long k = 0; k < m; ++k) zero = zero && digits[k] == '0';
  const long fraction = 1 + integers;  // where the decimals start
  long start = 0;
  while (start < fraction - 1 && digits[start] == '0') ++start;
  size_t w = 0;
  auto put = [&](char c) {
    if (w + 1 < size) out[w++] = c;
  };
  if (s.Negative && !zero) put('-');
  for (long k = start; k < fraction; ++k) put(digits[k]);
  if (scale > 0) put('.');
  for (long k = fraction; k < m; ++k) put(digits[k]);
  out[w] = '\0';
  return static_cast<int>(w);
}

long double FromMbfSingle(const BYTE b[4]) {
  if (b[3] == 0) return 0;
  // 0.1fff... x 2^(exponent - 128), the leading 1 implied by the sign bit's place.
  const unsigned long mantissa =
      0x800000ul | (static_cast<unsigned long>(b[2] & 0x7F) << 16) | (static_cast<unsigned long>(b[1]) << 8) | b[0];
  const long double value = std::ldexp(static_cast<long double>(mantissa), b[3] - 128 - 24);
  return (b[2] & 0x80) ? -value : value;
}

long double FromMbfDouble(const BYTE b[8]) {
  if (b[7] == 0) return 0;
  unsigned long long mantissa = 0x80ull | (b[6] & 0x7F);
  for (int i = 5; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
  const long double value = std::ldexp(static_cast<long double>(mantissa), b[7] - 128 - 56);
  return (b[6] & 0x80) ? -value : value;
}

}  // namespace tarn::program
