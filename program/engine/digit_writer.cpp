// Decimal digits two at a time, from a table of the hundred pairs.
#include "digit_writer.h"

#include <cstring>

namespace tarn::program {

namespace {

// Turns integers into decimal text without a division per digit. The digits of a pair p stand at
// 2p and 2p + 1, so 47 is at 94 and 95. DigitCount gives WriteDigits the end position, from which
// it fills backwards, and WriteInteger adds the sign.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

int DigitCount(uint64_t value) {
  int count = 1;
  // For 1234567 one round leaves 123 and count 5, and the tests below add 2 for 7 digits.
  for (; value >= 10000; value /= 10000) count += 4;
  if (value >= 1000) return count + 3;
  if (value >= 100) return count + 2;
  return value >= 10 ? count + 1 : count;
}

int WriteDigits(char *out, uint64_t value, int minimum) {
  const int digits = DigitCount(value);
  int count = digits;
  if (minimum > digits) {
    std::memset(out, '0', static_cast<size_t>(minimum - digits));
    out += minimum - digits;
    count = minimum;
  }
  // 12345 is stored as 45, 23 and then the single 1.
  char *at = out + digits;
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (value >= 10) {
    *--at = kPairs[value * 2 + 1];
    *--at = kPairs[value * 2];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return count;
}

int WriteInteger(char *out, int64_t value) {
  if (value >= 0) return WriteDigits(out, static_cast<uint64_t>(value));
  *out = '-';
  // Negating as unsigned also holds for the smallest int64_t, whose magnitude has no signed form.
  return 1 + WriteDigits(out + 1, 0u - static_cast<uint64_t>(value));
}

}  // namespace tarn::program
