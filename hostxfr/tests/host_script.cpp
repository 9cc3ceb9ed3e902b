/*
 * Builds, byte by byte, what a scripted host sends in the tests. Replies and status messages are
 * framed by Message, while record data is first coded as runs and then framed, whole or cut up by
 * Messages. Lengths and statuses go high byte first, the level in the start-up reply low byte
 * first.
 */
#include "host_script.h"

#include <algorithm>

#include "charset.h"
#include "host_request.h"

namespace tarn::hostxfr::testing {

Bytes Ebcdic(const std::string &ansi) {
  Bytes out(ansi.size());
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(ansi.data()), out.data(), out.size());
  return out;
}

std::string Ansi(const Bytes &ebcdic) {
  std::string out(ebcdic.size(), '\0');
  charset::ebcdic_to_ansi(ebcdic.data(), reinterpret_cast<uint8_t *>(out.data()), out.size());
  return out;
}

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The length includes the four header bytes, so a body of 6 bytes starts with 00 0A. A body above
// 65531 bytes would wrap it.
Bytes Message(const Bytes &body) {
  const size_t length = body.size() + 4;
  return Bytes{BYTE(length >> 8), BYTE(length), 0x14, 0x08} + body;
}

Bytes StartUpReply(WORD level, bool verdictAtClose) {
  if (verdictAtClose) return Message({0x00, 0x00, BYTE(level), BYTE(level >> 8), kHostMark, kHostVerdictAtClose});
  return Message({0xFF, 0x03, BYTE(level), BYTE(level >> 8), 0x00, 0x10});
}

Bytes OpenReply(BYTE form, BYTE fieldCount, const Bytes &rest) { return Message(Bytes{form, 0x00, fieldCount} + rest); }

Bytes StatusMessage(WORD status, const std::string &text) {
  const Bytes body{BYTE(status >> 8), BYTE(status), 0, 0, 0, 0, BYTE(text.size() >> 8), BYTE(text.size())};
  return Message(body + Ebcdic(text));
}

// The name's length shares the last byte with the flags and has six bits there, so names must stay
// within 63 characters. Numeric types send the decimals in place of the high length byte, which
// limits their length to 255.
Bytes Description(const Field &f) {
  const bool numeric = f.type == 1 || f.type == 3 || f.type == 4;
  const Bytes name = Ebcdic(f.name);
  const size_t length = 7 + name.size();
  Bytes d{BYTE(length >> 8),
          BYTE(length),
          f.type,
          numeric ? f.decimals : BYTE(f.length >> 8),
          BYTE(f.length),
          f.digits,
          BYTE(f.flags | (name.size() & 0x3F))};
  return d + name;
}

Bytes Descriptions(const std::vector<Field> &fields) {
  Bytes out;
  for (const Field &f : fields) out = out + Description(f);
  return out;
}

// 130 bytes become runs of 63, 63 and 4. Empty input gives no run, so Encode can flush an empty
// literal.
Bytes Literal(const Bytes &bytes) {
  Bytes out;
  for (size_t i = 0; i < bytes.size(); i += 63) {
    const size_t n = std::min<size_t>(63, bytes.size() - i);
    out.push_back(BYTE(n));
    out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + n));
  }
  return out;
}

Bytes Blanks(unsigned n) { return {BYTE(0x80 | n)}; }

Bytes Repeat(unsigned n, BYTE value) { return {BYTE(0xC0 | n), value}; }

Bytes Encode(const Bytes &bytes) {
  Bytes out, literal;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 63) ++run;
    // A repeat run takes two bytes, so it saves space only from three equal bytes on. The pending
    // literal must go out first to keep the byte order.
    if (run >= 3) {
      out = out + Literal(literal);
      literal.clear();
      out = out + (bytes[i] == 0x40 ? Blanks(unsigned(run)) : Repeat(unsigned(run), bytes[i]));
      i += run;
    } else {
      literal.push_back(bytes[i++]);
    }
  }
  return out + Literal(literal);
}

// The cuts ignore run boundaries. bodySize must be at least 1, because the loop advances by it.
std::vector<Bytes> Messages(const Bytes &stream, size_t bodySize) {
  std::vector<Bytes> out;
  for (size_t i = 0; i < stream.size(); i += bodySize) {
    const size_t n = std::min(bodySize, stream.size() - i);
    out.push_back(Message(Bytes(stream.begin() + long(i), stream.begin() + long(i + n))));
  }
  return out;
}

}  // namespace tarn::hostxfr::testing
