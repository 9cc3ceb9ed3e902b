/*
 * Converts text between UTF-8 and Windows code page 1252, one character at a time. Inward,
 * NextCharacter decodes and validates a character and AnsiCode finds its single byte; outward,
 * AnsiToUtf8 looks up the code and AppendUtf8 encodes it. Both directions share kHighCodes, since
 * only codes 0x80 to 0x9F differ from the Unicode numbers.
 */
#include "code_page.h"

#include <cstdint>

namespace tarn::helpc {

namespace {

// The characters of codes 0x80 to 0x9F; 0 where the code page has none.
constexpr uint16_t kHighCodes[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code of a character, or -1 when code page 1252 lacks it.
int AnsiCode(uint32_t character) {
  if (character == '\t') return ' ';
  if (character < 0x20 || character == 0x7F) return -1;
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<int>(character);
  // Empty slots hold 0 and cannot match, because the character is at least 0x80 by now. U+20AC is
  // found at index 0 and becomes 0x80.
  for (int i = 0; i < 32; ++i)
    if (kHighCodes[i] == character) return 0x80 + i;
  return -1;
}

// The next character of a UTF-8 text; false when malformed.
bool NextCharacter(const std::string &text, size_t &at, uint32_t &character) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t first = byte(at);
  // The lead byte gives the length; a stray continuation byte matches no pattern and gets 0.
  size_t length = first < 0x80             ? 1
                  : (first & 0xE0) == 0xC0 ? 2
                  : (first & 0xF0) == 0xE0 ? 3
                  : (first & 0xF8) == 0xF0 ? 4
                                           : 0;
  if (length == 0 || at + length > text.size()) return false;
  // The mask drops the length bits of the lead byte. E2 82 AC has length 3: E2 & 0x0F = 2, then
  // 0x82, then 0x20AC.
  character = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    character = character << 6 | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, such as C0 80 for 0, as well as surrogates and numbers past the
  // Unicode range.
  if (character < kSmallest[length] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return false;
  // The position moves only on success.
  at += length;
  return true;
}

// Three bytes are enough, as the largest character in kHighCodes is 0x2122.
void AppendUtf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool Utf8ToAnsi(const std::string &utf8, std::string &ansi, size_t &column) {
  ansi.clear();
  column = 0;
  for (size_t at = 0; at < utf8.size();) {
    // Counts characters, not bytes, and before decoding, so a failure leaves the 1-based position
    // of the faulty character.
    ++column;
    uint32_t character = 0;
    if (!NextCharacter(utf8, at, character)) return false;
    const int code = AnsiCode(character);
    if (code < 0) return false;
    ansi += static_cast<char>(code);
  }
  return true;
}

std::string AnsiToUtf8(const std::string &ansi) {
  std::string out;
  for (char c : ansi) {
    const auto code = static_cast<uint8_t>(c);
    AppendUtf8(out, code >= 0x80 && code < 0xA0 ? kHighCodes[code - 0x80] : code);
  }
  return out;
}

}  // namespace tarn::helpc
