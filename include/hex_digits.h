// The value of a hexadecimal digit: the one rule every reader of
// hexadecimal text follows, on the PC (PC files, the data transform, the
// workbooks' escapes) and on the host (statements, administration files).
#ifndef TARN_INCLUDE_HEX_DIGITS_H
#define TARN_INCLUDE_HEX_DIGITS_H

namespace tarn {

// Which letters a reader takes for the digits 10 to 15: the PC file types
// and the data transform take upper case only, XML and the host either.
enum class HexLetters { Upper, AnyCase };

// The value 0 to 15 of the digit `c`; -1 for any other character.
inline constexpr int HexDigitValue(char c, HexLetters letters) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (letters == HexLetters::AnyCase && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace tarn

#endif
