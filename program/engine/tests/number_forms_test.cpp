// Decimal texts of zoned, packed and binary values, and the Microsoft Binary Format.
#include "number_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarn::program {

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

std::string Zoned(const std::vector<BYTE> &digits, int scale, char type, char decimalChar = '.') {
  char text[kNumberTextMax];
  const int n = FormatZonedPacked(text, digits.data(), static_cast<int>(digits.size()), scale, type, decimalChar);
  return std::string(text, n);
}

std::string Packed(const std::vector<BYTE> &packed, int scale, char type) {
  BYTE digits[512];
  const int count = UnpackDigits(digits, packed.data(), static_cast<int>(packed.size()));
  return Zoned(std::vector<BYTE>(digits, digits + count), scale, type);
}

std::string Binary(int32_t integer, int scale, int width, char type, char decimalChar = '.') {
  char text[kNumberTextMax];
  return std::string(text, FormatBinaryValue(text, integer, scale, width, type, decimalChar));
}

std::vector<BYTE> Single(float value) {
  BYTE out[4];
  ToMbfSingle(value, out);
  return std::vector<BYTE>(out, out + 4);
}

std::vector<BYTE> Double(long double value) {
  BYTE out[8];
  ToMbfDouble(value, out);
  return std::vector<BYTE>(out, out + 8);
}

struct ZonedCase {
  std::vector<BYTE> digits;
  int scale;
  char type;
  char decimalChar;
  const char *expected;
};

TEST(ZonedPackedText, ColumnAndShortestForms) {
  const std::vector<ZonedCase> cases = {
      // -12.30: a sign slot and two decimals in a column; trailing zeros go elsewhere.
      {Bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xD0}), 2, '1', '.', " -12.30"},
      {Bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xD0}), 2, '3', '.', "-12.3"},
      {Bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xD0}), 2, '5', '.', "-12.3"},
      {Bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xD0}), 2, '1', ',', " -12,30"},
      {Bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xD0}), 2, '4', ',', "-12.3"},  // BASIC random reads a point
      // 0.50, zero and negative zero with two decimals.
      {Bytes({0xF0, 0xF5, 0xF0}), 2, '1', '.', "  .50"},
      {Bytes({0xF0, 0xF5, 0xF0}), 2, '3', '.', ".5"},
      {Bytes({0xF0, 0xF0, 0xF0}), 2, '1', '.', "  .00"},
      {Bytes({0xF0, 0xF0, 0xF0}), 2, '3', '.', "0"},
      {Bytes({0xF0, 0xF0, 0xD0}), 2, '1', '.', " -.00"},
      {Bytes({0xF0, 0xF0, 0xD0}), 2, '3', '.', "0"},
      // Whole numbers: zeros inside the integer part stay, fraction zeros go.
      {Bytes({0xF1, 0xF2, 0xF0, 0xF0}), 2, '3', '.', "12."},
      {Bytes({0xF1, 0xF2, 0xF0, 0xF0}), 0, '3', '.', "1200"},
      {Bytes({0xF1, 0xF2, 0xF0, 0xF0}), 0, '1', '.', " 1200"},
      {Bytes({0xF0, 0xF0, 0xF0}), 0, '1', '.', "   0"},
      {Bytes({0xF1, 0xF0, 0xF0, 0xF0, 0xF5}), 2, '3', '.', "100.05"},
      // Sign zone 0xB is negative too; 0xC and 0xF are positive.
      {Bytes({0xF4, 0xB2}), 0, '3', '.', "-42"},
      {Bytes({0xF4, 0xC2}), 0, '3', '.', "42"},
      // Nibbles above 9 are written as themselves plus 0x30, no check.
      {Bytes({0xF1, 0xFA, 0xFC}), 0, '3', '.', "1:<"},
  };
  for (const ZonedCase &c : cases) {
    EXPECT_EQ(Zoned(c.digits, c.scale, c.type, c.decimalChar), c.expected)
        << "type " << c.type << " scale " << c.scale << " expected " << c.expected;
  }
}

TEST(ZonedPackedText, PackedExpandsToZonedDigits) {
  BYTE digits[8];
  const std::vector<BYTE> packed = Bytes({0x12, 0x3D});
  ASSERT_EQ(UnpackDigits(digits, packed.data(), 2), 3);
  EXPECT_EQ(digits[0] & 0x0F, 1);
  EXPECT_EQ(digits[1] & 0x0F, 2);
  EXPECT_EQ(digits[2], 0xD3);  // last digit 3 with the sign in the high nibble

  // 7 in 3 bytes: five digits and the sign slot.
  EXPECT_EQ(Packed(Bytes({0x00, 0x00, 0x7F}), 0, '1'), "     7");
  EXPECT_EQ(Packed(Bytes({0x00, 0x12, 0x3D}), 2, '1'), "  -1.23");
  EXPECT_EQ(Packed(Bytes({0x00, 0x12, 0x3D}), 2, '3'), "-1.23");
  EXPECT_EQ(Packed(Bytes({0x00, 0x00, 0x0C}), 0, '5'), "0");
}

struct BinaryCase {
  int32_t integer;
  int scale;
  int width;
  char type;
  char decimalChar;
  const char *expected;
};

TEST(BinaryValueText, ColumnAndShortestForms) {
  const std::vector<BinaryCase> cases = {
      {-5, 2, 7, '1', '.', "  - .05"},  // -0.05: no 0 before the point
      {-5, 2, 0, '3', '.', "-.05"},
      {1200, 2, 0, '3', '.', "12."},
      {1200, 2, 7, '1', ',', "  12,00"},
      {1250, 2, 0, '5', ',', "12,5"},
      {0, 2, 7, '1', '.', "    .00"},
      {0, 2, 0, '3', '.', "0"},
      {0, 0, 6, '1', '.', "     0"},
      {32767, 0, 6, '1', '.', " 32767"},
      {-32768, 0, 6, '1', '.', "-32768"},
      {-32768, 0, 0, '3', '.', "-32768"},
      {2147483647, 0, 11, '1', '.', " 2147483647"},
      {INT32_MIN, 0, 11, '1', '.', "-2147483648"},
      {123456, 3, 12, '1', '.', "     123.456"},
      {5, 4, 0, '3', '.', ".0005"},
      {100, 0, 0, '3', '.', "100"},
  };
  for (const BinaryCase &c : cases) {
    EXPECT_EQ(Binary(c.integer, c.scale, c.width, c.type, c.decimalChar), c.expected)
        << c.integer << " scale " << c.scale << " type " << c.type;
  }
}

TEST(BinaryValueText, BigEndianIntegers) {
  const std::vector<BYTE> two = Bytes({0xFF, 0xFB});
  const std::vector<BYTE> four = Bytes({0x80, 0x00, 0x00, 0x00});
  const std::vector<BYTE> three = Bytes({0x01, 0x02, 0x03});
  EXPECT_EQ(BinaryFieldValue(two.data(), 2), -5);
  EXPECT_EQ(BinaryFieldValue(four.data(), 4), INT32_MIN);
  EXPECT_EQ(BinaryFieldValue(three.data(), 3), 0);  // neither 2 nor 4 bytes
}

TEST(HexTextForm, UpperCaseDigitPairs) {
  const std::vector<BYTE> bytes = Bytes({0x0A, 0xFF, 0x00, 0xC1});
  char text[8];
  ASSERT_EQ(HexText(text, bytes.data(), 4), 8);
  EXPECT_EQ(std::string(text, 8), "0AFF00C1");
}

TEST(MicrosoftBinaryFormat, Single) {
  EXPECT_EQ(Single(1.0f), Bytes({0x00, 0x00, 0x00, 0x81}));
  EXPECT_EQ(Single(-1.0f), Bytes({0x00, 0x00, 0x80, 0x81}));
  EXPECT_EQ(Single(10.0f), Bytes({0x00, 0x00, 0x20, 0x84}));
  EXPECT_EQ(Single(0.1f), Bytes({0xCD, 0xCC, 0x4C, 0x7D}));
  EXPECT_EQ(Single(0.0f), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(Single(1e-40f), Bytes({0, 0, 0, 0}));  // IEEE exponent field 0
  // Beyond the format's exponent range: its largest value, with the sign.
  EXPECT_EQ(Single(3e38f), Bytes({0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(Single(-INFINITY), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(MicrosoftBinaryFormat, Double) {
  EXPECT_EQ(Double(1.0L), Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x81}));
  EXPECT_EQ(Double(-1.0L), Bytes({0, 0, 0, 0, 0, 0, 0x80, 0x81}));
  EXPECT_EQ(Double(10.0L), Bytes({0, 0, 0, 0, 0, 0, 0x20, 0x84}));
  EXPECT_EQ(Double(0.5L), Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x80}));
  EXPECT_EQ(Double(0.0L), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  // Half of the last kept bit rounds away from zero.
  const long double half = std::ldexp(1.0L, -56);
  EXPECT_EQ(Double(1.0L + half), Bytes({0x01, 0, 0, 0, 0, 0, 0x00, 0x81}));
  EXPECT_EQ(Double(-(1.0L + half)), Bytes({0x01, 0, 0, 0, 0, 0, 0x80, 0x81}));
  // Rounding up at the top of a binade carries into the exponent.
  EXPECT_EQ(Double(1.0L - std::ldexp(1.0L, -58)), Bytes({0, 0, 0, 0, 0, 0, 0x00, 0x81}));
}

}  // namespace

}  // namespace tarn::program
