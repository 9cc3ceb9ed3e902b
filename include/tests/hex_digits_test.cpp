#include "hex_digits.h"

#include <gtest/gtest.h>

namespace tarn {

// Every character once: the digits, both cases of the letters, the
// characters beside them in ASCII and the bytes above 127.
TEST(HexDigitValueTest, EachCharacterUnderEachRule) {
  const struct {
    char Character;
    int Upper, AnyCase;
  } cases[] = {
      {'0', 0, 0},   {'9', 9, 9},    {'A', 10, 10}, {'F', 15, 15},    {'a', -1, 10}, {'f', -1, 15},
      {'/', -1, -1}, {':', -1, -1},  {'@', -1, -1}, {'G', -1, -1},    {'`', -1, -1}, {'g', -1, -1},
      {' ', -1, -1}, {'\0', -1, -1}, {'x', -1, -1}, {'\xC1', -1, -1},  // EBCDIC 'A', a byte above 127
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.Upper, HexDigitValue(c.Character, HexLetters::Upper)) << int(c.Character);
    EXPECT_EQ(c.AnyCase, HexDigitValue(c.Character, HexLetters::AnyCase)) << int(c.Character);
  }
}

TEST(HexDigitValueTest, AllSixteenDigitsInOrder) {
  for (int value = 0; value < 16; ++value) {
    EXPECT_EQ(value, HexDigitValue("0123456789ABCDEF"[value], HexLetters::Upper));
    EXPECT_EQ(value, HexDigitValue("0123456789abcdef"[value], HexLetters::AnyCase));
  }
}

}  // namespace tarn
