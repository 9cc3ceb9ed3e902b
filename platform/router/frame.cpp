/*
 * Builds and checks the bytes of conversation frames. The payload builders lay out fixed-width,
 * blank-padded fields followed by one variable part, which append_frame puts behind a four-byte
 * header. In the other direction the type and length checks judge a header, and the parsers split
 * a payload and trim its fixed fields. Nothing here keeps state between calls.
 */
#include "frame.h"

namespace tarn::router {
namespace {

// Longer text is cut at width, so the fields behind it keep their offsets: "ABC" in width 8
// becomes ABC and five blanks.
void put_padded(std::vector<uint8_t> &out, const std::string &text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : ' ');
}

// A field of nothing but blanks or NULs comes back empty.
std::string trimmed(const uint8_t *p, size_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  return std::string(reinterpret_cast<const char *>(p), n);
}

}  // namespace

// The length field has 16 bits, so n must not exceed kMaxFramePayload. A payload of 300 bytes is
// written as 0x01 0x2C.
void append_frame(std::vector<uint8_t> &out, uint8_t type, const uint8_t *payload, size_t n, uint8_t flags) {
  out.push_back(type);
  out.push_back(flags);
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), payload, payload + n);
}

bool frame_type_known(uint8_t type) {
  // Two ranges, because the values 0x05 to 0x0F between them are unassigned.
  return (type >= kFrameAllocate && type <= kFrameSignOn) || (type >= kFrameData && type <= kFramePurged);
}

bool frame_length_allowed(uint8_t type, size_t length) {
  switch (type) {
    case kFrameAllocate:
      // With the current sizes 18 to 82 bytes; an empty program name passes.
      return length >= kAllocateSystemSize + kAllocateUserSize &&
             length <= kAllocateSystemSize + kAllocateUserSize + kMaxTpNameSize;
    case kFrameAllocated:
      return length == 2;
    case kFrameSignOnRequest:
      return length == 0;
    case kFrameSignOn:
      // Strictly greater, so at least one password byte follows the user id: 11 to 138 bytes.
      return length > kAllocateUserSize && length <= kAllocateUserSize + kMaxPasswordSize;
    case kFrameData:
      return length <= kMaxFramePayload;
    case kFrameSend:
    case kFrameRequestToSend:
    case kFramePurged:
      return length == 0;
    case kFrameError:
    case kFrameDeallocate:
      return length == 1;
    default:
      return false;
  }
}

std::vector<uint8_t> allocate_payload(const AllocateFields &fields) {
  std::vector<uint8_t> out;
  put_padded(out, fields.system, kAllocateSystemSize);
  put_padded(out, fields.user, kAllocateUserSize);
  out.insert(out.end(), fields.tp.begin(), fields.tp.end());
  return out;
}

bool parse_allocate_payload(const uint8_t *payload, size_t n, AllocateFields *fields) {
  if (n < kAllocateSystemSize + kAllocateUserSize) return false;
  fields->system = trimmed(payload, kAllocateSystemSize);
  fields->user = trimmed(payload + kAllocateSystemSize, kAllocateUserSize);
  fields->tp.assign(payload + kAllocateSystemSize + kAllocateUserSize, payload + n);
  return true;
}

std::vector<uint8_t> sign_on_payload(const SignOnFields &fields) {
  std::vector<uint8_t> out;
  put_padded(out, fields.user, kAllocateUserSize);
  out.insert(out.end(), fields.password.begin(), fields.password.end());
  return out;
}

bool parse_sign_on_payload(const uint8_t *payload, size_t n, SignOnFields *fields) {
  if (n <= kAllocateUserSize) return false;
  fields->user = trimmed(payload, kAllocateUserSize);
  // Not trimmed, since trailing blanks may belong to the password.
  fields->password.assign(reinterpret_cast<const char *>(payload) + kAllocateUserSize, n - kAllocateUserSize);
  // A blank user id fails here, after fields has already been filled.
  return !fields->user.empty();
}

}  // namespace tarn::router
