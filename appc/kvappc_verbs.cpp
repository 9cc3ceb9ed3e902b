// The APPC verbs and service functions: each builds its control block in
// the request area below 1 MB, raises the router's interrupt through DPMI
// service 0300h and copies the router's answers back.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "appc_verbs.h"
#include "dos_machine.h"
#include "kvappc_internal.h"

using kvappc::State;

namespace {

// Passed in AX: kVerb for conversation verbs, kService for service requests.
constexpr WORD kVerb = 0x0200, kService = 0x0100;
constexpr WORD kAllocateBlock = 8;  // the allocate prefix comes first
constexpr WORD kMinBufferSize = 271;

// Lets callers pass null for an answer they do not want.
template <typename T>
void Set(T *out, T value) {
  if (out) *out = value;
}

// Low byte first, as the x86 router reads words: 0x1234 is stored as 34 12. The return codes are
// the exception, see Finish.
void Put16(BYTE *p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE *p, DWORD v) {
  Put16(p, LOWORD(v));
  Put16(p + 2, HIWORD(v));
}
WORD Get16(const BYTE *p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// The common start: 101 without a usable router, 111 without the areas.
WORD Start(State *&s, BYTE *&request, BYTE *&data) {
  s = kvappc::Shared();
  // Checked before the memory, so a machine without a router does not start KVGHOST.
  if (!s || !s->RouterInterrupt) return FAPPC_NO_ROUTER;
  if (!kvappc::EnsureMemory(*s)) return FAPPC_NO_MEMORY;
  request = DosSelectorPointer(s->Request.Selector, 0, kvappc::kRequestSize);
  data = DosSelectorPointer(s->Data.Selector, 0, kvappc::kDataSize);
  return request && data ? FAPPC_OK : FAPPC_NO_MEMORY;
}

// The router call; false when the DPMI service failed (carry set).
bool CallRouter(State &s, WORD ax, WORD dx) {
  DPMI_REALMODE_CALL r = {};
  r.eax = ax;
  r.edx = dx;
  // DS:DX addresses the control block by its real-mode segment, since a selector means nothing to
  // the router. SS:SP starts at the last word of the 1024-byte stack area, 0x3FE = 1022.
  r.ds = s.Request.Segment;
  r.ss = s.Stack.Segment;
  r.sp = 0x03FE;
  return DpmiSimulateRealModeInterrupt(s.RouterInterrupt, 0, 0, &r) == 0;
}

// A check answered without the router: primary 1 and the secondary code.
WORD Refuse(WORD *primary, DWORD *secondary, DWORD code) {
  Set(primary, WORD{1});
  Set(secondary, code);
  return FAPPC_PRIMARY_NOT_OK;
}

// The router's return codes from the block (big-endian).
WORD Finish(const BYTE *block, WORD *primary, DWORD *secondary) {
  // High byte first, unlike the other words of the block: 00 32 is primary code 50.
  const WORD p = static_cast<WORD>(block[0x14] << 8 | block[0x15]);
  const DWORD q = static_cast<DWORD>(block[0x16]) << 24 | block[0x17] << 16 | block[0x18] << 8 | block[0x19];
  Set(primary, p);
  Set(secondary, q);
  return p == 0 ? FAPPC_OK : FAPPC_PRIMARY_NOT_OK;
}

// A verb on a conversation: the block cleared to `cleared` bytes with its
// code and conversation, `fill` adding the rest or refusing the call;
// `after` reads the answers once the router has returned. A call refused
// without the router clears the `indicators` it would have given back.
template <typename Fill, typename After>
WORD ConversationVerb(DWORD conversation, BYTE code, size_t cleared, WORD *primary, DWORD *secondary,
                      std::initializer_list<BYTE *> indicators, Fill fill, After after) {
  State *s;
  BYTE *block, *data;
  // Comes before the conversation check, so a missing router or missing memory is reported even
  // for conversation 0.
  if (WORD rc = Start(s, block, data)) return rc;
  WORD rc = conversation == 0 ? Refuse(primary, secondary, FAPPC_SEC_NO_CONVERSATION) : WORD{0};
  if (!rc) {
    std::memset(block, 0, cleared);
    block[0x0C] = code;
    Put32(block + 0x22, conversation);
    // Runs after the clearing, so what it writes survives; a nonzero result ends the call before
    // the router sees the block.
    rc = fill(block, data, *s);
  }
  // Other refusals, such as FAPPC_LENGTH_TOO_LONG, leave the caller's indicators as they were.
  if (rc == FAPPC_PRIMARY_NOT_OK)
    for (BYTE *indicator : indicators) Set(indicator, BYTE{0});
  if (rc) return rc;
  // On this path neither the answers nor the return codes are written, so the caller must look at
  // the result first.
  if (!CallRouter(*s, kVerb, 0)) return FAPPC_DPMI_ERROR;
  // Runs whatever primary code the router gave, so indicators and lengths are also copied for a
  // verb the router refused.
  after(block, data, *s);
  return Finish(block, primary, secondary);
}

const auto kNothing = [](BYTE *, BYTE *, State &) { return WORD{0}; };
const auto kNoAnswers = [](const BYTE *, const BYTE *, State &) {};

WORD PlainVerb(DWORD conversation, BYTE code, WORD *primary, DWORD *secondary) {
  // 38 bytes (0x26) end just after the four-byte conversation at 0x22.
  return ConversationVerb(conversation, code, 38, primary, secondary, {}, kNothing, kNoAnswers);
}

WORD RequestToSendVerb(DWORD conversation, BYTE code, BYTE *requestToSend, WORD *primary, DWORD *secondary) {
  // One byte more than a plain verb, for the indicator at 0x26.
  return ConversationVerb(conversation, code, 39, primary, secondary, {requestToSend}, kNothing,
                          [&](const BYTE *block, const BYTE *, State &) { Set(requestToSend, block[0x26]); });
}

WORD ReceiveVerb(BYTE code, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, WORD *receivedLength,
                 BYTE *requestToSend, BYTE *whatReceived, WORD *primary, DWORD *secondary) {
  return ConversationVerb(
      conversation, code, 49, primary, secondary, {requestToSend, whatReceived},
      [&](BYTE *b, BYTE *, State &st) -> WORD {
        if (maxLength == 0 || !buffer) return Refuse(primary, secondary, FAPPC_SEC_NO_DATA);
        // The router writes into the shared data area, so the caller's limit may not exceed what
        // that area is meant to carry.
        if (maxLength > FAPPC_MAX_DATA) return FAPPC_LENGTH_TOO_LONG;
        b[0x27] = static_cast<BYTE>(fill);
        Put16(b + 0x29, maxLength);
        // Offset 0 and the real-mode segment form a far pointer to the data area; the caller's own
        // buffer may lie where the router cannot reach it.
        Put16(b + 0x2D, 0);
        Put16(b + 0x2F, st.Data.Segment);
        return WORD{0};
      },
      [&](const BYTE *b, const BYTE *d, State &) {
        Set(requestToSend, b[0x26]);
        Set(whatReceived, b[0x28]);
        // The router's length is capped by the caller's: an answer of 300 with maxLength 256
        // copies 256 bytes, so the buffer is not overrun.
        const WORD length = Get16(b + 0x2B) < maxLength ? Get16(b + 0x2B) : maxLength;
        Set(receivedLength, length);
        // The data area is shared by all verbs, so its contents must be taken before the next
        // call.
        std::memcpy(buffer, d, length);
      });
}

// A service request: the block cleared to `cleared` bytes with its code,
// `fill` adding the rest or refusing the call.
template <typename Fill>
WORD ServiceRequest(BYTE code, size_t cleared, BYTE *&block, Fill fill) {
  State *s;
  BYTE *data;
  if (WORD rc = Start(s, block, data)) return rc;
  std::memset(block, 0, cleared);
  // Service requests carry their code in byte 1, verbs in byte 0x0C. `block` is a reference, so
  // the caller can read the router's answers through it afterwards.
  block[1] = code;
  if (WORD rc = fill(block)) return rc;
  return CallRouter(*s, kService, 0) ? FAPPC_OK : FAPPC_DPMI_ERROR;
}

// The router's table at the real-mode address in bytes 2-5 of the block.
WORD CopyRouterTable(const BYTE *block, BYTE *table) {
  // Segment 0x1234 and offset 0x0010 give base 0x12350. The selector then starts at the table
  // itself, which is why it is read from offset 0.
  const DWORD base = static_cast<DWORD>(Get16(block + 4)) * 16 + Get16(block + 2);
  WORD selector = 0;
  if (DpmiAllocateDescriptors(1, &selector) != 0) return FAPPC_DPMI_ERROR;
  WORD rc = FAPPC_DPMI_ERROR;
  // A limit is the last valid offset, so 0x110 (272) covers the 256 bytes copied.
  if (DpmiSetSegmentLimit(selector, 0x110) == 0 && DpmiSetSegmentBase(selector, base) == 0) {
    if (const BYTE *bytes = DosSelectorPointer(selector, 0, 256)) {
      std::memcpy(table, bytes, 256);
      rc = FAPPC_OK;
    }
  }
  // Reached on success and failure alike, so the descriptor does not leak. A failed release turns
  // the result into an error even though the table has been filled.
  if (DpmiFreeDescriptor(selector) != 0) rc = FAPPC_DPMI_ERROR;
  return rc;
}

}  // namespace

extern "C" {

WORD WINAPI FAPPCVER(BYTE *version) {
  State *s = kvappc::Shared();
  // KVGHOST calls with null so that the areas are allocated in its own task. The result is then 0
  // or 1, and no record is written.
  if (!version) return s ? kvappc::AllocateAreas(*s) : 1;
  std::memset(version, 0, FAPPC_VERSION_SIZE);
  Put16(version, 0x0020);
  // Five characters and the terminator, "00.20", fill bytes 2 to 7.
  std::snprintf(reinterpret_cast<char *>(version + 2), 6, "%02X.%02X", 0, 0x20);
  BYTE major = 0, minor = 0, processor = 0;
  WORD flags = 0;
  DpmiGetVersion(&major, &minor, &flags, &processor);
  // The size of 6 keeps the text within bytes 8 to 13: 0 and 90 give "00.90", and longer numbers
  // are cut instead of reaching byte 14.
  std::snprintf(reinterpret_cast<char *>(version + 8), 6, "%02d.%02d", major, minor);
  version[14] = (flags & 1) ? 0x32 : 0x16;
  version[15] = (flags & 2) ? 1 : 0;
  version[16] = (flags & 4) ? 1 : 0;
  version[17] = processor;
  // Needs only the shared state, so asking for the version does not start KVGHOST. Without a
  // router byte 18 is 0, an empty string.
  if (s && s->RouterInterrupt) {
    std::memcpy(version + 18, s->RouterVersion, 4);
    version[22] = 0;
  } else {
    version[18] = 0;
  }
  return FAPPC_OK;
}

WORD WINAPI FAPPCALLOCATE(WORD bufferSize, WORD argument2, WORD argument3, const char *partnerSystem,
                          const char *tpName, WORD initLength, const BYTE *initData, DWORD *conversation, WORD *primary,
                          DWORD *secondary) {
  State *s;
  BYTE *area, *data;
  if (WORD rc = Start(s, area, data)) return rc;
  // Counting stops one past the maximum: that is enough to recognise a name that is too long
  // without reading on to its terminator.
  const size_t tpLength = tpName ? strnlen(tpName, FAPPC_MAX_TP_NAME + 1) : 0;
  DWORD refusal = 0;
  if (argument2 > 2)
    refusal = FAPPC_SEC_BAD_ARGUMENT_2;
  else if (argument3 > 2)
    refusal = FAPPC_SEC_BAD_ARGUMENT_3;
  else if (tpLength == 0 || tpLength > FAPPC_MAX_TP_NAME)
    refusal = FAPPC_SEC_BAD_TP_NAME;
  // The first failed check decides the code; the conversation is zeroed so that the caller holds
  // no stale one.
  if (refusal) {
    Set(conversation, DWORD{0});
    return Refuse(primary, secondary, refusal);
  }
  // Small sizes are raised, not refused: 0 becomes 271.
  if (bufferSize < kMinBufferSize) bufferSize = kMinBufferSize;
  if (initLength > FAPPC_MAX_DATA) return FAPPC_LENGTH_TOO_LONG;

  // 180 is the 8-byte prefix plus 172 bytes of block, which end with the segment word at 0xAA.
  std::memset(area, 0, 180);
  DWORD hook = 0;
  // Taken only after the argument checks, so a refused argument costs no hook. From here each path
  // must either record the hook or release it.
  if (s->Kvawin && !(hook = kvappc::ObtainHook(*s))) return FAPPC_NO_MEMORY;
  area[0] = 'A';
  area[1] = 'B';
  Put32(area + 2, hook);
  Put16(area + 6, bufferSize);
  // The same kAllocateBlock goes to the router in DX, so both sides agree where the block starts.
  BYTE *block = area + kAllocateBlock;
  block[0x0C] = 1;
  block[0x26] = static_cast<BYTE>(argument2);
  block[0x27] = static_cast<BYTE>(argument3);
  // Exactly eight bytes are read, with no terminator expected; null leaves the field zero.
  if (partnerSystem) std::memcpy(block + 0x33, partnerSystem, 8);
  block[0x43] = static_cast<BYTE>(tpLength);
  std::memcpy(block + 0x44, tpName, tpLength);
  // With no length or no data the length and pointer fields stay zero. The offset word at 0xA8 is
  // not written because the data starts at offset 0.
  if (initLength && initData) {
    std::memcpy(data, initData, initLength);
    Put16(block + 0xA6, initLength);
    Put16(block + 0xAA, s->Data.Segment);
  }
  if (!CallRouter(*s, kVerb, kAllocateBlock)) {
    // No conversation came of the call, so nothing would release the hook later.
    if (hook) kvappc::ReleaseHook(*s, hook);
    return FAPPC_DPMI_ERROR;
  }
  const WORD rc = Finish(block, primary, secondary);
  DWORD id;
  // Copied bytewise because the field need not be aligned. The bytes are in the order Put32 uses,
  // so later verbs can send the number back unchanged.
  std::memcpy(&id, block + 0x22, 4);
  Set(conversation, id);
  // A refused allocation gives its hook back at once.
  if (hook && rc == FAPPC_OK)
    kvappc::RecordHook(*s, id, hook);
  else if (hook)
    kvappc::ReleaseHook(*s, hook);
  return rc;
}

WORD WINAPI FAPPCCONFIRM(DWORD conversation, BYTE *requestToSend, WORD *primary, DWORD *secondary) {
  return RequestToSendVerb(conversation, 3, requestToSend, primary, secondary);
}

WORD WINAPI FAPPCCONFIRMED(DWORD conversation, WORD *primary, DWORD *secondary) {
  return PlainVerb(conversation, 4, primary, secondary);
}

WORD WINAPI FAPPCDEALLOC(DWORD conversation, WORD type, WORD *primary, DWORD *secondary) {
  return ConversationVerb(
      conversation, 5, 46, primary, secondary, {},
      [&](BYTE *block, BYTE *, State &) {
        block[0x27] = static_cast<BYTE>(type);
        return WORD{0};
      },
      [&](const BYTE *, const BYTE *, State &s) {
        // Reached only once the router has returned, so a failed DPMI call leaves the hook
        // recorded. A conversation without a recorded hook changes nothing.
        if (s.Kvawin) kvappc::ReleaseConversationHook(s, conversation);
      });
}

WORD WINAPI FAPPCFLUSH(DWORD conversation, WORD *primary, DWORD *secondary) {
  return PlainVerb(conversation, 6, primary, secondary);
}

WORD WINAPI FAPPCGETATTR(DWORD conversation, BYTE *value, char *firstName, char *secondName, char *text, WORD *primary,
                         DWORD *secondary) {
  return ConversationVerb(conversation, 7, 110, primary, secondary, {}, kNothing,
                          [&](const BYTE *block, const BYTE *, State &) {
                            Set(value, block[0x2F]);
                            // The names are eight bytes without a terminator; only `text` gets
                            // one.
                            if (firstName) std::memcpy(firstName, block + 0x40, 8);
                            if (secondName) std::memcpy(secondName, block + 0x48, 8);
                            if (text) {
                              // Byte 0x63 is the length: 5 copies text[0] to text[4] and puts the
                              // terminator at text[5], so the caller needs room for one byte more
                              // than the length.
                              std::memcpy(text, block + 0x64, block[0x63]);
                              text[block[0x63]] = '\0';
                            }
                          });
}

WORD WINAPI FAPPCPPRCV(DWORD conversation, WORD *primary, DWORD *secondary) {
  return PlainVerb(conversation, 10, primary, secondary);
}

WORD WINAPI FAPPCRCVIMMD(DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, WORD *receivedLength,
                         BYTE *requestToSend, BYTE *whatReceived, WORD *primary, DWORD *secondary) {
  return ReceiveVerb(12, conversation, fill, maxLength, buffer, receivedLength, requestToSend, whatReceived, primary,
                     secondary);
}

WORD WINAPI FAPPCRCVWAIT(DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, WORD *receivedLength,
                         BYTE *requestToSend, BYTE *whatReceived, WORD *primary, DWORD *secondary) {
  return ReceiveVerb(11, conversation, fill, maxLength, buffer, receivedLength, requestToSend, whatReceived, primary,
                     secondary);
}

WORD WINAPI FAPPCRTS(DWORD conversation, WORD *primary, DWORD *secondary) {
  return PlainVerb(conversation, 14, primary, secondary);
}

WORD WINAPI FAPPCSENDDATA(DWORD conversation, WORD length, const BYTE *data, BYTE *requestToSend, WORD *primary,
                          DWORD *secondary) {
  return ConversationVerb(
      conversation, 15, 46, primary, secondary, {requestToSend},
      [&](BYTE *b, BYTE *d, State &st) -> WORD {
        // Null data is accepted with length 0, and then nothing is copied.
        if (length > 0 && !data) return Refuse(primary, secondary, FAPPC_SEC_NO_DATA);
        if (length > FAPPC_MAX_DATA) return FAPPC_LENGTH_TOO_LONG;
        if (length) std::memcpy(d, data, length);
        Put16(b + 0x28, length);
        Put16(b + 0x2A, 0);
        Put16(b + 0x2C, st.Data.Segment);
        return WORD{0};
      },
      [&](const BYTE *b, const BYTE *, State &) { Set(requestToSend, b[0x26]); });
}

WORD WINAPI FAPPCSENDERR(DWORD conversation, BYTE *requestToSend, WORD *primary, DWORD *secondary) {
  return RequestToSendVerb(conversation, 16, requestToSend, primary, secondary);
}

WORD WINAPI FAPPCGETXLAT(WORD tableType, BYTE *table256) {
  // The high byte is ignored: 0x1008 asks for table 8.
  const BYTE type = LOBYTE(tableType);
  BYTE *block;
  // The table type is itself the service code. It is checked after the common start, so a missing
  // router is reported before a bad type.
  if (WORD rc = ServiceRequest(type, 6, block, [type](BYTE *) -> WORD {
        return type == FAPPC_XLAT_ASCII_TO_EBCDIC || type == FAPPC_XLAT_EBCDIC_TO_ASCII ? WORD{0}
                                                                                        : FAPPC_BAD_TABLE_TYPE;
      }))
    return rc;
  // The block now holds the router's answer, the table's address, and must be read before another
  // call clears it.
  return CopyRouterTable(block, table256);
}

WORD WINAPI FAPPCSYSLIST(BYTE *systems256) {
  BYTE *block;
  // 258 bytes are the two leading bytes and the 256-byte list, the whole request area.
  if (WORD rc = ServiceRequest(7, 258, block, [](BYTE *) { return WORD{0}; })) return rc;
  std::memcpy(systems256, block + 2, 256);
  return FAPPC_OK;
}

WORD WINAPI FAPPCUSERID(BYTE *length, char *userId, const BYTE *system) {
  BYTE *block;
  // 21 bytes hold the length at byte 10 and up to ten characters at bytes 11 to 20.
  if (WORD rc = ServiceRequest(16, 21, block, [&](BYTE *b) {
        if (system) {
          // The name is padded to eight bytes with EBCDIC blanks (0x40). Copying stops at the
          // first byte not above a blank, so six letters and a zero give the six letters and two
          // blanks. Null leaves the field zero.
          std::memset(b + 2, 0x40, 8);
          for (int i = 0; i < 8 && system[i] > 0x40; ++i) b[2 + i] = system[i];
        }
        return WORD{0};
      }))
    return rc;
  const BYTE n = block[10];
  // A length outside 1 to 10 counts as no user ID: 11 gives length 0 and an empty string. The
  // caller's buffer needs 11 bytes for the longest ID and its terminator.
  const bool valid = n >= 1 && n <= 10;
  Set(length, valid ? n : BYTE{0});
  if (userId) {
    if (valid) std::memcpy(userId, block + 11, n);
    userId[valid ? n : 0] = '\0';
  }
  return FAPPC_OK;
}

}  // extern "C"
