// Number texts and BASIC numbers as the upload reads them.
#include "pc_numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "number_forms.h"

namespace tarn::program {

namespace {

struct DecimalCase {
  const char *text;
  int scale;
  const char *decimal;
};

TEST(PcNumbers, DecimalTexts) {
  const std::vector<DecimalCase> cases = {
      {"12.5", 2, "12.50"},
      {" -12.345", 2, "-12.35"},  // half away from zero
      {"12.344", 2, "12.34"},
      {"  - .05", 2, "-0.05"},  // an ASCII text column
      {"-0.004", 2, "0.00"},    // no negative zero
      {"99.995", 2, "100.00"},
      {".5", 0, "1"},
      {"-.5", 0, "-1"},
      {"000123", 0, "123"},
      {"12.", 1, "12.0"},
      {"1E2", 0, "100"},
      {"1.5D-1", 2, "0.15"},  // BASIC's double exponent
      {"+7", 1, "7.0"},
      {"", 2, "0.00"},
      {"abc", 1, "0.0"},
      {"inf", 0, "0"},
      {"0x1A", 0, "0"},
      {"1 2", 0, "1"},
      // More digits than a long double holds.
      {"-1123456789012345678901234.0037", 4, "-1123456789012345678901234.0037"},
      {"9999999999999999999999999999999", 0, "9999999999999999999999999999999"},
  };
  for (const DecimalCase &c : cases) {
    char out[1024];
    const int n = DecimalText(c.text, std::strlen(c.text), '.', c.scale, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.decimal) << c.text;
  }
  char out[1024];
  DecimalText("12,5", 4, ',', 2, out, sizeof out);
  EXPECT_STREQ(out, "12.50");
  // A huge exponent gives a long text that no field holds, never more.
  const int n = DecimalText("1E99999999", 10, '.', 0, out, sizeof out);
  EXPECT_EQ(n, kMaxIntegerDigits);
  EXPECT_EQ(out[0], '1');
}

TEST(PcNumbers, Values) {
  EXPECT_EQ(NumberTextValue("  - .05", 7, '.'), -0.05L);
  EXPECT_EQ(NumberTextValue("1.5E3", 5, '.'), 1500.0L);
  EXPECT_EQ(NumberTextValue("3,25", 4, ','), 3.25L);
  EXPECT_EQ(NumberTextValue("nan", 3, '.'), 0.0L);
  EXPECT_EQ(NumberTextValue("", 0, '.'), 0.0L);
  EXPECT_EQ(NumberTextValue("12345", 3, '.'), 123.0L);  // n characters only
  EXPECT_EQ(NumberTextValue("-1E99999", 8, '.'), -LDBL_MAX);
}

TEST(PcNumbers, MicrosoftBinaryFormat) {
  const BYTE one[4] = {0x00, 0x00, 0x00, 0x81}, minusOne[4] = {0x00, 0x00, 0x80, 0x81}, zero[4] = {1, 2, 3, 0};
  EXPECT_EQ(FromMbfSingle(one), 1.0L);
  EXPECT_EQ(FromMbfSingle(minusOne), -1.0L);
  EXPECT_EQ(FromMbfSingle(zero), 0.0L);
  const BYTE doubleOne[8] = {0, 0, 0, 0, 0, 0, 0x00, 0x81}, doubleMinusOne[8] = {0, 0, 0, 0, 0, 0, 0x80, 0x81};
  EXPECT_EQ(FromMbfDouble(doubleOne), 1.0L);
  EXPECT_EQ(FromMbfDouble(doubleMinusOne), -1.0L);
  // The download's forms read back.
  for (double v : {12.34, -0.05, 3.0e30, -7.0, 0.0}) {
    BYTE single[4], dbl[8];
    ToMbfSingle(static_cast<float>(v), single);
    ToMbfDouble(v, dbl);
    EXPECT_EQ(FromMbfSingle(single), static_cast<long double>(static_cast<float>(v))) << v;
    EXPECT_NEAR(static_cast<double>(FromMbfDouble(dbl)), v, std::fabs(v) * 1e-15) << v;
  }
}

}  // namespace

}  // namespace tarn::program
