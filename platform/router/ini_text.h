// Small helpers for the settings files of the stand-ins (EHNAPPC.INI,
// DOSMACH.INI): names and values compare without regard to case and
// surrounding blanks.
#ifndef TARN_PLATFORM_ROUTER_INI_TEXT_H
#define TARN_PLATFORM_ROUTER_INI_TEXT_H

#include <cctype>
#include <string>

namespace tarn::router {

inline std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

inline std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace tarn::router

#endif
