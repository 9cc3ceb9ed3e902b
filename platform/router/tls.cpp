/*
 * Turns the text of a trust setting into a Trust holding either a CA file name or a bare
 * lower-case fingerprint.
 */
#include "tls.h"

#include <cctype>

#include "ini_file.h"

namespace tarn::router::tls {

bool parse_trust(const std::string &text, Trust *trust) {
  const std::string value = ini::trim(text);
  const size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = ini::upper(value.substr(0, colon));
  const std::string rest = ini::trim(value.substr(colon + 1));
  *trust = Trust();
  if (kind == "CA") {
    trust->ca_file = rest;
    return !rest.empty();
  }
  if (kind != "SHA256") return false;
  std::string digits;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // The index counts the colons too: in AB:CD:EF they stand at 2 and 5, both 2 modulo 3. A colon
    // elsewhere fails the digit test.
    if (c == ':' && i % 3 == 2) continue;  // AB:CD:...
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (digits.size() != 64) return false;
  trust->sha256 = digits;
  return true;
}

}  // namespace tarn::router::tls
