#include "host_text.h"

#include <algorithm>
#include <array>

#include "charset.h"

namespace tarn::host::db {
namespace {

// Windows 1252 codes 0x80-0x9F; the five undefined codes keep their C1 value.
constexpr uint16_t kAnsiHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80-0x9F an ANSI code equals its code point; 0x80 itself gives 0x20AC.
uint32_t ansi_code_point(uint8_t c) { return (c >= 0x80 && c < 0xA0) ? kAnsiHigh[c - 0x80] : c; }

// Code points of the ANSI set: those below 256 by table, the others (the
// 1252 characters of 0x80-0x9F) by the short list above.
// The UTF-8 bytes of a character, at most three.
struct Utf8 {
  uint8_t length = 0;
  char bytes[3] = {};
};

Utf8 utf8_of(uint32_t cp) {
  Utf8 u;
  if (cp < 0x80) {
    u.bytes[u.length++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    u.bytes[u.length++] = static_cast<char>(0xC0 | (cp >> 6));
    u.bytes[u.length++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    u.bytes[u.length++] = static_cast<char>(0xE0 | (cp >> 12));
    u.bytes[u.length++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u.bytes[u.length++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return u;
}

struct Tables {
  std::array<int16_t, 256> latin_ansi;  // ANSI code of a code point below 256, -1 when none
  std::array<Utf8, 256> ebcdic_utf8{};  // the UTF-8 text of each EBCDIC byte
  Tables() {
    latin_ansi.fill(-1);
    for (int c = 0; c < 256; ++c) {
      const uint32_t cp = ansi_code_point(static_cast<uint8_t>(c));
      if (cp < 256) latin_ansi[cp] = static_cast<int16_t>(c);
    }
    for (int e = 0; e < 256; ++e) ebcdic_utf8[e] = utf8_of(ansi_code_point(charset::kEbcdicToAnsi[e]));
  }
};

const Tables &tables() {
  // Built once, on the first call; C++ makes this initialization safe between threads.
  static const Tables t;
  return t;
}

void put_utf8(uint32_t cp, std::string *out) {
  const Utf8 u = utf8_of(cp);
  out->append(u.bytes, u.length);
}

// Decodes one UTF-8 character at *i; malformed bytes decode as themselves.
uint32_t next_code_point(const char *s, size_t n, size_t *i) {
  const uint8_t c = static_cast<uint8_t>(s[*i]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // A stray continuation byte or a sequence cut off by the end of the text uses up one byte, so
  // callers' loops keep advancing and nothing past n is read.
  if (extra == 0 || *i + extra >= n) {
    ++*i;
    return c;
  }
  // The mask strips the length bits of the lead byte: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[*i + k]) & 0x3F);
  *i += extra + 1;
  return cp;
}

// Sets *ok only to false, so one flag can cover a whole text.
uint8_t ansi_of(uint32_t cp, bool *ok) {
  if (cp < 256) {
    const int16_t a = tables().latin_ansi[cp];
    if (a >= 0) return static_cast<uint8_t>(a);
  } else {
    for (int i = 0; i < 32; ++i)
      if (kAnsiHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  *ok = false;
  return '?';
}

}  // namespace

std::string ebcdic_to_utf8(const uint8_t *bytes, size_t n) {
  std::string out;
  ebcdic_to_utf8(bytes, n, &out);
  return out;
}

// Each byte writes its three table bytes and moves on by its length, into
// room for the longest text.
void ebcdic_to_utf8(const uint8_t *bytes, size_t n, std::string *out) {
  const auto &utf8 = tables().ebcdic_utf8;
  out->resize(3 * n);
  char *const start = out->data();
  char *w = start;
  for (size_t i = 0; i < n; ++i) {
    const Utf8 &u = utf8[bytes[i]];
    w[0] = u.bytes[0];
    w[1] = u.bytes[1];
    w[2] = u.bytes[2];
    w += u.length;
  }
  out->resize(static_cast<size_t>(w - start));
}

size_t utf8_to_ebcdic(const char *text, size_t n, uint8_t *out, bool *ok) {
  return utf8_to_ebcdic(text, n, out, n, ok);
}

size_t utf8_to_ebcdic(const char *text, size_t n, uint8_t *out, size_t room, bool *ok) {
  uint8_t *const start = out;
  uint8_t *const end = out + room;
  // ASCII takes one byte each way: it runs without the checks of the rest.
  const size_t plain = std::min(n, room);
  size_t i = 0;
  for (; i < plain && static_cast<uint8_t>(text[i]) < 0x80; ++i)
    out[i] = charset::kAnsiToEbcdic[static_cast<uint8_t>(text[i])];
  out += i;
  while (i < n && out < end) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      *out++ = charset::kAnsiToEbcdic[c];
      ++i;
    } else {
      *out++ = charset::kAnsiToEbcdic[ansi_of(next_code_point(text, n, &i), ok)];
    }
  }
  return static_cast<size_t>(out - start);
}

bool utf8_to_ebcdic(const std::string &text, std::string *out) {
  bool ok = true;
  const size_t at = out->size();
  // Makes room for the longest possible result, writes in place and then trims: a two-character
  // text of 3 UTF-8 bytes leaves 2. The offset is kept because resizing may move the storage.
  out->resize(at + text.size());
  const size_t n = utf8_to_ebcdic(text.data(), text.size(), reinterpret_cast<uint8_t *>(&(*out)[at]), &ok);
  out->resize(at + n);
  return ok;
}

std::string ansi_to_utf8(const std::string &ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) put_utf8(ansi_code_point(c), &out);
  return out;
}

// Appends to *out without clearing it.
bool utf8_to_ansi(const std::string &text, std::string *out) {
  bool ok = true;
  for (size_t i = 0; i < text.size();)
    out->push_back(static_cast<char>(ansi_of(next_code_point(text.data(), text.size(), &i), &ok)));
  return ok;
}

size_t utf8_length(const std::string &text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx; counting the others counts characters.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

int host_compare(const char *a, size_t na, const char *b, size_t nb) {
  size_t i = 0, j = 0;
  bool ok = true;
  while (i < na || j < nb) {
    // 0x40 is the EBCDIC blank, so "AB" equals "AB  " without building a padded copy. The flag is
    // ignored: a character outside the set simply compares as '?'. Letters sort before digits
    // here, unlike in ASCII.
    const uint8_t ea = i < na ? charset::kAnsiToEbcdic[ansi_of(next_code_point(a, na, &i), &ok)] : 0x40;
    const uint8_t eb = j < nb ? charset::kAnsiToEbcdic[ansi_of(next_code_point(b, nb, &j), &ok)] : 0x40;
    if (ea != eb) return ea < eb ? -1 : 1;
  }
  return 0;
}

}  // namespace tarn::host::db
