// The help text's character set: the sources are UTF-8, a help file holds
// Windows ANSI (code page 1252) text.
#ifndef TARN_TOOLS_HELPC_CODE_PAGE_H
#define TARN_TOOLS_HELPC_CODE_PAGE_H

#include <string>

namespace tarn::helpc {

// UTF-8 text in code page 1252. False when the text is not well-formed
// UTF-8, holds a control character, or holds a character that code page
// lacks; `column` then gives its 1-based character position.
bool Utf8ToAnsi(const std::string &utf8, std::string &ansi, size_t &column);

// Code page 1252 text in UTF-8 (the web pages).
std::string AnsiToUtf8(const std::string &ansi);

}  // namespace tarn::helpc

#endif
