// The digit writer and the number texts built on it, against snprintf.
#include "digit_writer.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "number_forms.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Values at every digit count's edges, and the ends of each width.
std::vector<uint64_t> EdgeMagnitudes() {
  std::vector<uint64_t> values = {0, 1, 7, 9};
  for (uint64_t p = 10; p <= 1000000000000000000u; p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1, p / 2 * 3});
  }
  values.insert(values.end(), {10000000000000000000u, 32767, 32768, 65535, 2147483647u, 2147483648u, 4294967295u,
                               std::numeric_limits<uint64_t>::max()});
  return values;
}

TEST(DigitWriter, DigitsMatchSnprintf) {
  for (uint64_t value : EdgeMagnitudes()) {
    for (int minimum : {0, 1, 2, 5, 20, 25}) {
      SCOPED_TRACE(std::to_string(value) + " at least " + std::to_string(minimum));
      char expected[64], text[64];
      const int want = std::snprintf(expected, sizeof expected, "%0*" PRIu64, minimum, value);
      const int n = WriteDigits(text, value, minimum);
      EXPECT_EQ(std::string(text, n), std::string(expected, want));
      EXPECT_EQ(DigitCount(value), std::snprintf(expected, sizeof expected, "%" PRIu64, value));
    }
  }
}

TEST(DigitWriter, SignedValuesMatchSnprintf) {
  std::vector<int64_t> values = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int32_t>::min(), -1};
  for (uint64_t m : EdgeMagnitudes()) {
    if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) continue;
    values.push_back(static_cast<int64_t>(m));
    values.push_back(-static_cast<int64_t>(m));
  }
  for (int64_t value : values) {
    char expected[32], text[kIntegerTextMax];
    const int want = std::snprintf(expected, sizeof expected, "%" PRId64, value);
    EXPECT_EQ(std::string(text, WriteInteger(text, value)), std::string(expected, want)) << value;
  }
}

// integer * 10^-scale as snprintf writes it with `scale` decimals.
std::string FixedText(int32_t integer, int scale) {
  const uint64_t magnitude = integer < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(integer)) : integer;
  const char *sign = integer < 0 ? "-" : "";
  char text[320];
  if (scale == 0) {
    std::snprintf(text, sizeof text, "%s%" PRIu64, sign, magnitude);
  } else if (scale <= 18) {
    uint64_t unit = 1;
    for (int i = 0; i < scale; ++i) unit *= 10;
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%0*" PRIu64, sign, magnitude / unit, scale, magnitude % unit);
  } else {
    std::snprintf(text, sizeof text, "%s0.%0*" PRIu64, sign, scale, magnitude);
  }
  return text;
}

std::string WithPoint(std::string text, char decimalChar) {
  const size_t point = text.find('.');
  if (point != std::string::npos) text[point] = decimalChar;
  return text;
}

const std::vector<int32_t> kBinaryValues = {0,          1,          -1,        9,         -9,        10,
                                            -10,        99,         12345,     -12345,    32767,     -32768,
                                            1000000000, 2147483647, INT32_MIN, -99999999, 100000000, 5};

// ASCII text: right-aligned in the column, the 0 before the point of a value
// between -1 and 1 blanked; the other text types: the shortest form.
TEST(DigitWriter, BinaryTextsAtEveryDecimalPosition) {
  for (int32_t integer : kBinaryValues) {
    for (int scale = 0; scale <= 20; ++scale) {
      for (char decimalChar : {'.', ','}) {
        SCOPED_TRACE(std::to_string(integer) + " scale " + std::to_string(scale) + " point " + decimalChar);
        const std::string fixed = FixedText(integer, scale);
        // The column.
        const int width = 14;
        char padded[340];
        std::snprintf(padded, sizeof padded, "%*s", width, fixed.c_str());
        std::string column = padded;
        const size_t zero = column.find_first_not_of(" -");
        if (scale > 0 && column.compare(zero, 2, "0.") == 0) column[zero] = ' ';
        char text[kNumberTextMax];
        EXPECT_EQ(std::string(text, FormatBinaryValue(text, integer, scale, width, kPcFileAsciiText, decimalChar)),
                  WithPoint(column, decimalChar));
        // The shortest form: no trailing fraction zeros, no 0 before the point.
        std::string shortest = fixed;
        if (integer == 0) {
          shortest = "0";
        } else {
          if (scale > 0) shortest.erase(shortest.find_last_not_of('0') + 1);
          const size_t first = shortest.find_first_not_of("-0");
          shortest = (integer < 0 ? "-" : "") + shortest.substr(first);
        }
        for (char type : {kPcFileBasicSequential, kPcFileDif}) {
          EXPECT_EQ(std::string(text, FormatBinaryValue(text, integer, scale, 0, type, decimalChar)),
                    WithPoint(shortest, decimalChar));
        }
      }
    }
  }
}

// Zoned digits of `value` in `count` digit bytes, negative by the sign nibble.
std::vector<BYTE> ZonedDigits(uint64_t value, int count, bool negative) {
  std::vector<BYTE> digits(count);
  for (int i = count - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<BYTE>(0xF0 | (value % 10));
  if (negative) digits.back() = static_cast<BYTE>(0xD0 | (digits.back() & 0x0F));
  return digits;
}

// The column of ASCII text: the sign slot, blanks for leading zeros and for
// the 0 before the point; a negative sign is kept on a zero value as the
// host sent it. Up to 18 digits, every scale.
TEST(DigitWriter, ZonedColumnsAtEveryDecimalPosition) {
  const std::vector<uint64_t> magnitudes = {0, 1, 5, 10, 120, 999999999999999999u, 100000000000000000u, 123456789};
  for (int count = 1; count <= 18; ++count) {
    uint64_t limit = 1;
    for (int i = 0; i < count; ++i) limit *= 10;
    for (int scale = 0; scale <= count; ++scale) {
      for (uint64_t m : magnitudes) {
        for (bool negative : {false, true}) {
          for (char decimalChar : {'.', ','}) {
            const uint64_t value = m % limit;
            SCOPED_TRACE(std::to_string(value) + " in " + std::to_string(count) + " digits, scale " +
                         std::to_string(scale) + (negative ? " negative" : "") + " point " + decimalChar);
            uint64_t unit = 1;
            for (int i = 0; i < scale; ++i) unit *= 10;
            char expected[64];
            if (scale == 0)
              std::snprintf(expected, sizeof expected, "%s%" PRIu64, negative ? "-" : "", value);
            else
              std::snprintf(expected, sizeof expected, "%s%" PRIu64 ".%0*" PRIu64, negative ? "-" : "", value / unit,
                            scale, value % unit);
            std::string column = expected;
            // A column as wide as the field with its sign slot and point.
            const size_t width = static_cast<size_t>(count + 1 + (scale > 0 ? 1 : 0));
            // A value below 1 shows no 0 before the point.
            if (scale > 0 && value / unit == 0) column.erase(column.find('0'), 1);
            column.insert(0, width - column.size(), ' ');
            const std::vector<BYTE> digits = ZonedDigits(value, count, negative);
            char text[kNumberTextMax];
            const int n = FormatZonedPacked(text, digits.data(), count, scale, kPcFileAsciiText, decimalChar);
            EXPECT_EQ(std::string(text, n), WithPoint(column, decimalChar));
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace tarn::program
