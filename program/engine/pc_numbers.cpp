// Number texts and Microsoft Binary Format values of PC files.
#include "pc_numbers.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

long double NumberTextValue(const char *text, size_t n, char decimalChar) {
  // The accepted characters are copied into a plain C number, so that
  // forms the PC files do not have (hexadecimal, "inf", "nan") read as 0.
  char number[128];
  size_t k = 0;
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    number[k++] = text[i++];
    // ASCII text columns put the sign before blanks ("  - .05").
    while (i < n && text[i] == ' ') ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < n && k < sizeof number - 8; ++i) {
    const char c = text[i];
    if (Digit(c)) {
      number[k++] = c;
      digits = true;
    } else if (!point && (c == decimalChar || c == '.')) {
      number[k++] = '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // Exponent: E or D (BASIC's double precision), a sign and digits.
  if (i + 1 < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    char exponent[8];
    size_t e = 0;
    if (j < n && (text[j] == '-' || text[j] == '+')) exponent[e++] = text[j++];
    const size_t first = j;
    while (j < n && Digit(text[j]) && e < 6) exponent[e++] = text[j++];
    if (j > first) {
      number[k++] = 'E';
      for (size_t m = 0; m < e; ++m) number[k++] = exponent[m];
    }
  }
  number[k] = '\0';
  const long double value = std::strtold(number, nullptr);
  return std::isfinite(value) ? value : 0;
}

long double FromMbfSingle(const BYTE b[4]) {
  if (b[3] == 0) return 0;
  // 0.1fff... x 2^(exponent - 128), the leading 1 implied by the sign bit's place.
  const unsigned long mantissa = 0x800000ul | (static_cast<unsigned long>(b[2] & 0x7F) << 16) |
                                 (static_cast<unsigned long>(b[1]) << 8) | b[0];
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
