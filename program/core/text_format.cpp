#include "text_format.h"

#include <cstring>

namespace tarn::program {

namespace {

// The length of the printf conversion at `p` (a '%' that is not "%%"): flags,
// width, precision, length and the conversion character, as far as they go.
size_t ConversionLength(const char *p) {
  const char *q = p + 1;
  q += std::strspn(q, "-+ #0");
  if (*q == '*')
    ++q;
  else
    q += std::strspn(q, "0123456789");
  if (*q == '.') {
    ++q;
    if (*q == '*')
      ++q;
    else
      q += std::strspn(q, "0123456789");
  }
  for (const char *length : {"hh", "ll", "I64", "I32", "h", "l", "L", "j", "z", "t", "q"}) {
    const size_t n = std::strlen(length);
    if (std::strncmp(q, length, n) == 0) {
      q += n;
      break;
    }
  }
  if (*q && std::strchr("diouxXeEfFgGaAcspn", *q)) ++q;
  return static_cast<size_t>(q - p);
}

}  // namespace

std::string TextConversions(const char *text) {
  std::string conversions;
  for (const char *p = std::strchr(text, '%'); p; p = std::strchr(p, '%')) {
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    const size_t n = ConversionLength(p);
    if (!conversions.empty()) conversions += ' ';
    conversions.append(p, n);
    p += n;
  }
  return conversions;
}

int WriteUncheckedText(char *out, size_t size, unsigned number, const char *text, const char *values) {
  char missing[8];
  std::snprintf(missing, sizeof missing, "%04X", number);
  if (!*values || std::strcmp(text, missing) == 0) return std::snprintf(out, size, "%s", text);
  return std::snprintf(out, size, "%s %s", text, values);
}

}  // namespace tarn::program
