// Code page 437 <-> UTF-8 and the other character sets of CSV files.
#include "table_text.h"

#include <cstdint>
#include <cstring>

#include "pc_charset.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// The Unicode characters of code page 437's codes 128 to 255; codes below
// 128 are ASCII.
const uint16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Both UTF-8 codes count alike here, so the conversions below neither write nor strip a byte order
// mark.
bool Utf8(char encoding) { return encoding == kCsvUtf8 || encoding == kCsvUtf8Bom; }

// The code page 437 code of a Unicode character, or 0.
char OemOf(unsigned code) {
  if (code < 0x80) return static_cast<char>(code);
  // A linear search, reached only by characters beyond ASCII. Example: U+00E9 stands at index 2,
  // so its code is 0x82.
  for (unsigned i = 0; i < 128; ++i)
    if (kOemHigh[i] == code) return static_cast<char>(0x80 + i);
  // U+0000 also gives this result, so a caller cannot tell it from a character the set lacks.
  return '\0';
}

// The next UTF-8 character at text[*at]; 0xFFFD for a malformed sequence.
unsigned NextUtf8(const unsigned char *text, size_t n, size_t *at) {
  // Needs *at < n. At least this one byte is taken whatever follows, so a caller's loop moves
  // forward even through malformed text.
  const unsigned lead = text[(*at)++];
  if (lead < 0x80) return lead;
  // Counts the continuation bytes to follow; -1 marks a byte that cannot begin a character, such
  // as a stray continuation byte or 0xC0.
  const int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes.
  unsigned code = lead & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    // The byte that breaks the sequence is not consumed but read next as a lead of its own: C3 41
    // gives 0xFFFD, then 'A'.
    if (*at >= n || (text[*at] & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (text[(*at)++] & 0x3F);
  }
  return code;
}

}  // namespace

void AppendUtf8(std::string &out, unsigned long code) {
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, code));
}

// Writes no terminating zero.
size_t PutUtf8(char *out, unsigned long code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  // Example: 0x2592 splits into 2, 0x16 and 0x12, giving E2 96 92.
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  if (code < 0x110000) {
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
  }
  // Beyond the last Unicode character nothing is written, so AppendUtf8 leaves its string as it
  // was.
  return 0;
}

// `out` and `oem` must not overlap: UTF-8 output can grow past the input still to be read.
size_t EncodeText(char *out, const char *oem, size_t n, char encoding) {
  if (Utf8(encoding)) {
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(oem[i]);
      if (c < 0x80)
        out[w++] = static_cast<char>(c);
      else
        w += PutUtf8(out + w, kOemHigh[c - 0x80]);
    }
    return w;
  }
  // Outside UTF-8 each character stays one byte, so the copy is converted in place; an encoding
  // other than kCsvAnsi keeps the code page 437 bytes.
  std::memcpy(out, oem, n);
  if (encoding == kCsvAnsi) OemToAnsiBytes(reinterpret_cast<uint8_t *>(out), n);
  return n;
}

void AppendEncoded(std::string &out, const char *oem, size_t n, char encoding) {
  const size_t start = out.size();
  // Grows to the worst case first, then cuts to what was written. This may move the buffer, so
  // `oem` must not point into `out`.
  out.resize(start + kEncodedMax * n);
  out.resize(start + EncodeText(&out[start], oem, n, encoding));
}

void DecodeToOem(const char *text, size_t n, char encoding, std::string *out) {
  if (!Utf8(encoding)) {
    out->assign(text, n);
    if (encoding == kCsvAnsi && n > 0) AnsiToOemBytes(reinterpret_cast<uint8_t *>(&(*out)[0]), n);
    return;
  }
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
  // ASCII, the bulk of most texts, is the same in both.
  size_t at = 0;
  while (at < n && bytes[at] < 0x80) ++at;
  // Replaces what `out` held; the remaining characters are then appended one byte each, so the
  // result is never longer than the input.
  out->assign(text, at);
  while (at < n) *out += OemOf(NextUtf8(bytes, n, &at));
}

std::string DecodeToOem(const char *text, size_t n, char encoding) {
  std::string out;
  DecodeToOem(text, n, encoding, &out);
  return out;
}

}  // namespace tarn::program
