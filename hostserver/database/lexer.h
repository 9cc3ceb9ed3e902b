// Tokens of a host statement. The text is ANSI (decoded from EBCDIC);
// names are folded to upper case, string constants are kept as written.
#ifndef TARN_HOSTSERVER_DATABASE_LEXER_H
#define TARN_HOSTSERVER_DATABASE_LEXER_H

#include <string>
#include <vector>

namespace tarn::host::db {

struct Token {
  enum Kind { kName, kNumber, kString, kHex, kSymbol, kEnd } kind;
  std::string text;  // name (upper case), number, string (UTF-8), hex bytes, symbol
  int offset = 0;
  int end = 0;  // offset just past the token
};

// Throws HostError for unbalanced quotes and characters outside the language.
std::vector<Token> tokenize(const std::string &ansi);

}  // namespace tarn::host::db

#endif
