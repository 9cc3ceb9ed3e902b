/*
 * Splits a statement into tokens in one pass from left to right, choosing the kind by the first
 * character and closing the list with an end token. Offsets count bytes of the ANSI input, while
 * the text of a string token is already UTF-8, so a token's extent must be taken from its offsets
 * and not from the size of its text. The first error ends the pass with a HostError, whose message
 * gives the position 1-based and whose offset is 0-based.
 */
#include "lexer.h"

#include <cctype>

#include "hex_digits.h"
#include "host_error.h"
#include "host_text.h"

namespace tarn::host::db {
namespace {

// Digits count as name characters, so tokenize has to test for a number before it tests for a
// name.
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '@';
}

// Reads a quoted constant starting at the quote; '' stands for one quote.
std::string quoted(const std::string &s, size_t *i) {
  const int start = static_cast<int>(*i);
  std::string out;
  // On return the index is just past the closing quote, which tokenize records as the token's end.
  for (++*i;; ++*i) {
    if (*i >= s.size())
      throw HostError("IWS9802 String constant starting at position " + std::to_string(start + 1) + " is not ended.",
                      start);
    if (s[*i] == '\'') {
      // This step moves to the second quote and the loop's own step moves past it: 'A''B' gives
      // A'B.
      if (*i + 1 < s.size() && s[*i + 1] == '\'') {
        out += '\'';
        ++*i;
        continue;
      }
      ++*i;
      return out;
    }
    out += s[*i];
  }
}

}  // namespace

std::vector<Token> tokenize(const std::string &s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const int at = static_cast<int>(i);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
      ++i;
      continue;
    }
    // Tested before names because X is a name character too; an X without a quote right behind it
    // starts a name.
    if ((c == 'X' || c == 'x') && i + 1 < s.size() && s[i + 1] == '\'') {
      ++i;
      const std::string digits = quoted(s, &i);
      if (digits.size() % 2 != 0)
        throw HostError(
            "IWS9802 Hexadecimal constant at position " + std::to_string(at + 1) + " needs an even number of digits.",
            at);
      std::string bytes;
      for (size_t k = 0; k < digits.size(); k += 2) {
        const int hi = HexDigitValue(digits[k], HexLetters::AnyCase),
                  lo = HexDigitValue(digits[k + 1], HexLetters::AnyCase);
        if (hi < 0 || lo < 0)
          throw HostError("IWS9802 Hexadecimal constant at position " + std::to_string(at + 1) + " is not valid.", at);
        // X'C1f0' gives the two bytes C1 F0, kept raw, unlike a string constant.
        bytes += static_cast<char>(hi << 4 | lo);
      }
      out.push_back({Token::kHex, bytes, at, static_cast<int>(i)});
    } else if (c == '\'') {
      const std::string value = quoted(s, &i);
      out.push_back({Token::kString, ansi_to_utf8(value), at, static_cast<int>(i)});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      std::string n;
      bool point = false;
      // Stops at a second point: 1.5.2 gives the number 1.5 and then the number .2.
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == '.' && !point))) {
        point = point || s[i] == '.';
        n += s[i++];
      }
      // Refuses 12AB as a whole instead of splitting it into a number and a name.
      if (i < s.size() && name_char(s[i]))
        throw HostError("IWS9802 Number at position " + std::to_string(at + 1) + " is not valid.", at);
      out.push_back({Token::kNumber, n, at, static_cast<int>(i)});
    } else if (name_char(c)) {
      std::string n;
      while (i < s.size() && name_char(s[i])) n += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
      out.push_back({Token::kName, n, at, static_cast<int>(i)});
    } else {
      static const char *kTwo[] = {"<>", "<=", ">=", "!=", "||"};
      std::string sym(1, c);
      for (const char *t : kTwo)
        if (i + 1 < s.size() && s[i] == t[0] && s[i + 1] == t[1]) sym = t;
      if (sym.size() == 1 && std::string("(),.*/+-=<>").find(c) == std::string::npos)
        throw HostError(
            std::string("IWS9802 Character ") +
                (c >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? std::string("'") + c + "' " : std::string()) +
                "at position " + std::to_string(at + 1) + " is not allowed in a statement.",
            at);
      // These pairs are in the table only to be refused by name; a lone ! or | has already failed
      // the check above.
      if (sym == "!=" || sym == "||")
        throw HostError("IWS9802 Operator " + sym + " at position " + std::to_string(at + 1) + " is not supported.",
                        at);
      i += sym.size();
      out.push_back({Token::kSymbol, sym, at, static_cast<int>(i)});
    }
  }
  out.push_back({Token::kEnd, "", static_cast<int>(s.size()), static_cast<int>(s.size())});
  return out;
}

}  // namespace tarn::host::db
