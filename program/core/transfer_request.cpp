// Defaults and code tables of the request document and the transfer options.
#include "transfer_request.h"

#include <cctype>
#include <cstring>

namespace tarn::program {

const char kTimeSeparatorChars[] = ":., ND";
const char kDateSeparatorChars[] = "/-., ND";
const char kDecimalSeparatorChars[] = ".,D";
const char *const kTimeFormatNames[7] = {"HMS", "ISO", "USA", "EUR", "JIS", "DDS", "DFT"};
const char *const kDateFormatNames[10] = {"MDY", "DMY", "YMD", "JUL", "ISO", "USA", "EUR", "JIS", "DDS", "DFT"};

// Text and value can differ: " 80x" gives Value 80 and keeps Text as " 80x", while "0" or "abc"
// gives Value 0 and an empty Text.
void SetNumberText(NumberText &field, const std::string &text) {
  // The leading decimal number after optional blanks, as atoi reads it.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  unsigned long value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (value > 0xFFFFFFFFul) value = 0xFFFFFFFFul;
    ++i;
  }
  field.Value = static_cast<unsigned>(value);
  field.Text = field.Value == 0 ? std::string() : text;
}

void ResetRequestFields(TransferRequest &request) {
  const program::Direction direction = request.Direction;
  // A fresh TransferRequest supplies the defaults from the member initializers, so a new field
  // needs only an initializer in the header. The assignment also overwrites Direction, which is
  // why it is saved first, and sets Modified to false.
  request = TransferRequest();
  request.Direction = direction;
}

char CodeChar(const char *table, int code) {
  const int count = static_cast<int>(std::strlen(table));
  // For kDateSeparatorChars, "/-., ND", the codes run from 1 to 7: code 2 gives '-' and code 8
  // gives '?'.
  return code >= 1 && code <= count ? table[code - 1] : '?';
}

const char *TimeFormatName(int code) { return code >= 1 && code <= 7 ? kTimeFormatNames[code - 1] : ""; }

const char *DateFormatName(int code) { return code >= 1 && code <= 10 ? kDateFormatNames[code - 1] : ""; }

}  // namespace tarn::program
