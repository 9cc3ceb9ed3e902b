/*
 * Builds the bytes of a reply and cuts them into messages. open_reply puts the status and the
 * field count in front of one description per field, while code_runs packs a record into counted
 * runs of literals, blanks and repeats. ReplyWriter::put collects such bytes behind a reserved
 * 4-byte header and sends a message whenever its buffer fills; finish must come last to send the
 * remainder. Once the channel refuses a message, the writer stays interrupted and drops what
 * follows.
 */
#include "reply_stream.h"

#include <algorithm>
#include <cstring>

#include "charset.h"

namespace tarn::host::db {

ReplyWriter::ReplyWriter(ReplyChannel &channel) : channel_(channel) {
  buffer_.reserve(kMaxMessage);
  buffer_.resize(4);
}

bool ReplyWriter::put(const uint8_t *bytes, size_t n) {
  while (n > 0 && !interrupted_) {
    const size_t room = kMaxMessage - buffer_.size();
    const size_t take = std::min(room, n);
    buffer_.insert(buffer_.end(), bytes, bytes + take);
    bytes += take;
    n -= take;
    if (buffer_.size() == kMaxMessage) flush();
  }
  return !interrupted_;
}

bool ReplyWriter::flush() {
  if (interrupted_) return false;
  // The length includes the header itself, high byte first: 300 bytes give 01 2C.
  buffer_[0] = static_cast<uint8_t>(buffer_.size() >> 8);
  buffer_[1] = static_cast<uint8_t>(buffer_.size());
  buffer_[2] = 0x14;
  buffer_[3] = 0x08;
  sent_ = true;
  if (!channel_.send(buffer_.data(), buffer_.size())) interrupted_ = true;
  buffer_.resize(4);
  return !interrupted_;
}

bool ReplyWriter::finish() {
  // A reply without any bytes still sends one bare header; one that ended exactly on a full
  // message sends nothing more.
  if (buffer_.size() > 4 || !sent_) return flush();
  return !interrupted_;
}

int wire_length(const FieldDef &f, const DateTimeForms &forms) {
  switch (f.type) {
    case kZoned:
      return f.digits;
    case kPacked:
      return packed_bytes(f.digits);
    case kDate:
      return date_length(forms);
    case kTime:
      return time_length(forms);
    case kTimestamp:
      return kTimestampLength;
    default:
      return f.length + (f.varying ? 2 : 0);
  }
}

size_t record_length(const std::vector<FieldDef> &fields, const DateTimeForms &forms, bool null_map) {
  size_t n = null_map ? fields.size() : 0;
  for (const FieldDef &f : fields) n += static_cast<size_t>(wire_length(f, forms));
  return n;
}

void append_description(const FieldDef &f, const DateTimeForms &forms, std::vector<uint8_t> *out) {
  // The name is cut at 63 bytes because its length shares a byte with the flags.
  const size_t name_length = std::min(f.name.size(), size_t{63});
  const int length = wire_length(f, forms);
  out->push_back(0);
  // Counts the 7 fixed bytes and the name: a name of 5 gives 12.
  out->push_back(static_cast<uint8_t>(7 + name_length));
  out->push_back(f.type);
  if (f.type == kChar || f.type == kHex) {
    out->push_back(static_cast<uint8_t>(length >> 8));
    out->push_back(static_cast<uint8_t>(length));
  } else {
    out->push_back(is_numeric(f.type) ? static_cast<uint8_t>(f.scale) : 0);
    out->push_back(static_cast<uint8_t>(length));
  }
  out->push_back(is_numeric(f.type) ? static_cast<uint8_t>(f.digits) : 0);
  out->push_back(
      static_cast<uint8_t>((f.varying ? kFlagVarying : 0) | (f.nullable ? kFlagNullCapable : 0) | name_length));
  const size_t at = out->size();
  out->insert(out->end(), f.name.begin(), f.name.begin() + name_length);
  charset::ansi_to_ebcdic(out->data() + at, out->data() + at, name_length);
}

std::vector<uint8_t> open_reply(uint8_t status, const std::vector<FieldDef> &fields, const DateTimeForms &forms) {
  std::vector<uint8_t> out{status, 0, static_cast<uint8_t>(fields.size())};
  for (const FieldDef &f : fields) append_description(f, forms, &out);
  return out;
}

namespace {

// True when some byte of the 8 at p equals the byte after it: only there
// can a run start.
inline bool pair_among_eight(const uint8_t *p) {
  // Reads 9 bytes, p[0] to p[8], so the caller must have that many left.
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 1, 8);
  const uint64_t x = a ^ b;  // a zero byte where two neighbours are equal
  // A zero byte shows up as a set top bit: 00 less 1 is FF and leaves 80, while 05 less 1 is 04
  // and leaves 0.
  return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
}

}  // namespace

// For example, C1 C1 C1 C1 40 40 E7 becomes C4 C1 82 01 E7: four times C1, two blanks, one literal
// byte.
size_t code_runs(const uint8_t *r, size_t n, uint8_t *out) {
  uint8_t *o = out;
  size_t literal = 0;  // bytes of the pending literal run, ending at i
  auto flush_literal = [&](size_t end) {
    const uint8_t *from = r + end - literal;
    while (literal > 0) {
      const size_t k = std::min(literal, size_t{63});
      *o++ = static_cast<uint8_t>(k);
      std::memcpy(o, from, k);
      o += k;
      from += k;
      literal -= k;
    }
  };
  size_t i = 0;
  while (i < n) {
    // Eight bytes none of which equals the next are literal: skipped whole.
    while (i + 9 <= n && !pair_among_eight(r + i)) {
      literal += 8;
      i += 8;
    }
    if (i >= n) break;
    const uint8_t c = r[i];
    size_t k = 1;
    while (i + k < n && r[i + k] == c) ++k;
    const bool blank = c == 0x40;
    // A run of blanks costs one byte, so two already gain. Other runs cost two, so a pair of them
    // stays literal.
    if ((blank && k >= 2) || k >= 3) {
      flush_literal(i);
      // A count goes up to 63, so a run of 130 is written as 63, 63 and 4.
      for (size_t left = k; left > 0;) {
        const size_t m = std::min(left, size_t{63});
        if (blank) {
          *o++ = static_cast<uint8_t>(0x80 | m);
        } else {
          *o++ = static_cast<uint8_t>(0xC0 | m);
          *o++ = c;
        }
        left -= m;
      }
    } else {
      literal += k;
    }
    i += k;
  }
  flush_literal(n);
  return static_cast<size_t>(o - out);
}

void append_runs(const uint8_t *r, size_t n, std::vector<uint8_t> *out) {
  // r must not point into out, whose storage the resize may move.
  const size_t at = out->size();
  out->resize(at + max_runs_length(n));
  out->resize(at + code_runs(r, n, out->data() + at));
}

}  // namespace tarn::host::db
