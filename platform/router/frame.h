// Frames of an APPC conversation carried over TCP: type, flags, big-endian
// payload length, payload. DATA frames carry the sender's logical-record
// stream; the other types carry the conversation's control events.
#ifndef TARN_PLATFORM_ROUTER_FRAME_H
#define TARN_PLATFORM_ROUTER_FRAME_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn::router {

enum FrameType : uint8_t {
  kFrameAllocate = 0x01,
  kFrameAllocated = 0x02,
  kFrameSignOnRequest = 0x03,  // host -> PC, in place of ALLOCATED: give a user id and password
  kFrameSignOn = 0x04,         // PC -> host: the user id and password asked for
  kFrameData = 0x10,
  kFrameSend = 0x11,
  kFrameRequestToSend = 0x12,
  kFrameError = 0x13,
  kFrameDeallocate = 0x14,
  kFramePurged = 0x15,
};

// DEALLOCATE types: 0 (sync level), 1 (flush) and 2 (confirm) end the
// conversation normally; any other type ends it as abnormal.
constexpr uint8_t kDeallocateAbend = 3;
inline bool NormalDeallocation(uint8_t type) { return type <= 2; }

constexpr size_t kFrameHeaderSize = 4;
constexpr size_t kMaxFramePayload = 65535;
// A logical record: 2-byte big-endian length (itself included), then data.
constexpr size_t kMinLogicalRecord = 2;
constexpr size_t kMaxLogicalRecord = 32767;
// ALLOCATE: system name (8), user id (10), transaction program name.
constexpr size_t kAllocateSystemSize = 8;
constexpr size_t kAllocateUserSize = 10;
constexpr size_t kMaxTpNameSize = 64;
// Flags of ALLOCATE: the PC can sign on with a password when the host asks.
// It sets it only on an encrypted connection.
constexpr uint8_t kAllocateCanSignOn = 0x01;
// SIGN_ON: user id (10, blank padded), then the password (1 to 128 bytes).
constexpr size_t kMaxPasswordSize = 128;

// Results the host gives in ALLOCATED.
enum AllocateResult : uint16_t {
  kAllocateAccepted = 0,
  kAllocateTpNotFound = 1,
  kAllocateSecurityError = 2,
  kAllocateSystemNotServed = 3,
  kAllocateResourceFailure = 4,
};

// Appends one frame to out.
void append_frame(std::vector<uint8_t> &out, uint8_t type, const uint8_t *payload, size_t n, uint8_t flags = 0);

bool frame_type_known(uint8_t type);
// True when a frame of this type may carry this many payload bytes.
bool frame_length_allowed(uint8_t type, size_t length);

struct AllocateFields {
  std::string system;       // blanks trimmed
  std::string user;         // blanks trimmed; empty when none
  std::vector<uint8_t> tp;  // transaction program name, as given
  uint8_t flags = 0;        // kAllocateCanSignOn
};

struct SignOnFields {
  std::string user;  // blanks trimmed
  std::string password;
};

std::vector<uint8_t> sign_on_payload(const SignOnFields &fields);
// False when the payload has no user id or no password.
bool parse_sign_on_payload(const uint8_t *payload, size_t n, SignOnFields *fields);

std::vector<uint8_t> allocate_payload(const AllocateFields &fields);
// False when the payload is too short for the fixed fields.
bool parse_allocate_payload(const uint8_t *payload, size_t n, AllocateFields *fields);

}  // namespace tarn::router

#endif
