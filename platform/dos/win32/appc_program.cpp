// The emulator's DOS APPC router and its Windows support module KVAWIN.
//
// The router serves verb blocks (AX 0200h, the block at DS:DX) over the
// router transport to the systems of EHNAPPC.INI, and service blocks (AX
// 0100h, at DS:0): the system list, its two translation tables (OEM code
// page 437, in its own segment) and the user id. A verb's primary return
// code is the transport's router result (0 done, 1 partner deallocated, 2
// partner error, 7 nothing yet, 41 state check, 50 unknown conversation, 51
// bad arguments, 70 conversation failed, 52/53 system unknown or none),
// with secondary code 0. Names in the blocks are EBCDIC, blank padded; the
// user id text is ASCII. The transport knows no confirmation, so CONFIRM
// and CONFIRMED answer 41. Program initialisation data go to the partner as
// the conversation's first data.
//
// With KVAWIN loaded, an ALLOCATE must carry a memory hook KVAWIN handed out
// (prefix "AB", hook, buffer size in front of the block), else it answers 51.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "appc_router.h"
#include "charset.h"
#include "resident.h"
#include "router.h"
#include "sign_on_prompt.h"
#include "system_ini.h"

namespace tarn::dos {
namespace {

using router::Conversation;

constexpr int kReceiveWaitMs = 5;
constexpr size_t kBlockSize = 258;
constexpr char kModeName[] = "TARNMODE";

WORD Get16(const BYTE *p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void Put16(BYTE *p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
DWORD Get32(const BYTE *p) { return Get16(p) | static_cast<DWORD>(Get16(p + 2)) << 16; }

// An 8-byte EBCDIC name field from ASCII, blank padded.
void PutName(BYTE *field, const std::string &name) {
  BYTE ascii[8];
  std::memset(ascii, ' ', 8);
  std::memcpy(ascii, name.data(), name.size() < 8 ? name.size() : 8);
  for (int i = 0; i < 8; ++i) field[i] = charset::kOemToEbcdic[ascii[i]];
}

std::string NameOf(const BYTE *field) {
  std::string name;
  for (int i = 0; i < 8 && field[i]; ++i) name += static_cast<char>(charset::kEbcdicToOem[field[i]]);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

struct Attributes {
  std::string system;
  BYTE syncLevel = 0;
};

struct Router {
  router::ConversationTable table;
  std::map<uint32_t, Attributes> attributes;
};

std::string UserId(Machine &machine) {
  return machine.user_id_set() ? machine.user_id() : router::current_system_table().user_id;
}

bool HookHandedOut(Machine &machine, WORD offset, WORD segment) {
  if (segment != kKvawinSegment || offset < kKvawinHooks || (offset - kKvawinHooks) % 0x40) return false;
  const unsigned index = (offset - kKvawinHooks) / 0x40;
  return index < machine.hook_count() && *machine.real(kKvawinSegment, kKvawinHookState + index, 1) == 1;
}

bool HasKvawin(Machine &machine) {
  for (unsigned n = 0; n < 256; ++n) {
    WORD segment, offset;
    machine.vector(static_cast<BYTE>(n), &segment, &offset);
    if (machine.program_at(segment, offset) == Program::Kvawin) return true;
  }
  return false;
}

WORD Allocate(Router &r, Machine &machine, BYTE *block) {
  const BYTE *prefix = block - 8;
  if (prefix[0] != 'A' || prefix[1] != 'B') return APPC_BAD_ARGUMENT;
  if (HasKvawin(machine) && !HookHandedOut(machine, Get16(prefix + 2), Get16(prefix + 4))) return APPC_BAD_ARGUMENT;
  const BYTE tpLength = block[0x43];
  if (tpLength == 0 || tpLength > 64) return APPC_BAD_ARGUMENT;
  const std::string tp(reinterpret_cast<const char *>(block + 0x44), tpLength);
  router::SystemTable systems = router::current_system_table();
  systems.user_id = UserId(machine).substr(0, router::kAllocateUserSize);
  std::string system = NameOf(block + 0x33);
  if (system.empty()) system = systems.default_name();
  uint32_t id = 0;
  r.table.set_sign_on_prompt(router::sign_on_prompt());
  WORD rc = r.table.allocate(systems, system.c_str(), tp.c_str(), &id);
  if (rc != APPC_OK) return rc;
  const WORD initLength = Get16(block + 0xA6);
  if (initLength) {
    const BYTE *data = machine.real(Get16(block + 0xAA), Get16(block + 0xA8), initLength);
    BYTE rts = 0;
    rc = data ? r.table.find(id)->send_data(data, initLength, &rts) : APPC_BAD_ARGUMENT;
    if (rc != APPC_OK) {
      r.table.deallocate(id, 255);
      return rc;
    }
  }
  r.attributes[id] = {system, block[0x26]};
  std::memcpy(block + 0x22, &id, 4);
  return APPC_OK;
}

WORD Receive(Conversation &c, Machine &machine, BYTE *block, int waitMs) {
  if (block[0x27] != 1) return APPC_BAD_ARGUMENT;  // logical-record mode only
  const WORD maxLength = Get16(block + 0x29);
  BYTE *data = machine.real(Get16(block + 0x2F), Get16(block + 0x2D), maxLength ? maxLength : 1);
  if (!data) return APPC_BAD_ARGUMENT;
  size_t length = 0;
  BYTE what = 0, rts = 0;
  const WORD rc = c.receive(data, maxLength, &what, &length, &rts, waitMs);
  block[0x26] = rts;
  block[0x28] = what;
  Put16(block + 0x2B, static_cast<WORD>(length));
  return rc;
}

WORD Verb(Router &r, Machine &machine, BYTE *block) {
  const BYTE code = block[0x0C];
  if (code == 1) return Allocate(r, machine, block);
  const uint32_t id = Get32(block + 0x22);
  Conversation *c = r.table.find(id);
  if (!c) return APPC_BAD_CONVERSATION;
  switch (code) {
    case 3:
    case 4:
      return APPC_STATE_CHECK;
    case 5:
      r.attributes.erase(id);
      return r.table.deallocate(id, block[0x27]);
    case 6:
      return c->flush();
    case 7: {
      const Attributes &a = r.attributes[id];
      block[0x2F] = a.syncLevel;
      PutName(block + 0x40, a.system);
      PutName(block + 0x48, kModeName);
      const std::string user = UserId(machine).substr(0, 10);
      block[0x63] = static_cast<BYTE>(user.size());
      std::memcpy(block + 0x64, user.data(), user.size());
      return APPC_OK;
    }
    case 10:
      return c->prepare_to_receive();
    case 11:
      return Receive(*c, machine, block, -1);
    case 12:
      return Receive(*c, machine, block, kReceiveWaitMs);
    case 14:
      return c->request_to_send();
    case 15: {
      const WORD length = Get16(block + 0x28);
      const BYTE *data = machine.real(Get16(block + 0x2C), Get16(block + 0x2A), length ? length : 1);
      return data ? c->send_data(data, length, &block[0x26]) : APPC_BAD_ARGUMENT;
    }
    case 16:
      return c->send_error(&block[0x26]);
    default:
      return APPC_BAD_ARGUMENT;
  }
}

void Service(Machine &machine, BYTE *block) {
  switch (block[1]) {
    case 7: {
      std::memset(block + 2, 0, 256);
      size_t count = 0;
      for (const auto &system : router::current_system_table().systems)
        if (count < 32) PutName(block + 2 + 8 * count++, system.name);
      break;
    }
    case 8:
    case 9:
      Put16(block + 2, block[1] == 8 ? kRouterAsciiToEbcdic : kRouterEbcdicToAscii);
      Put16(block + 4, kRouterSegment);
      break;
    case 16: {
      const std::string user = UserId(machine);
      block[10] = static_cast<BYTE>(user.size());
      std::memcpy(block + 11, user.data(), user.size());
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ServeAppcRouter(Machine &machine, DPMI_REALMODE_CALL &call) {
  static Router r;
  const WORD function = Low16(call.eax);
  if (function == 0x0100) {
    if (BYTE *block = machine.real(call.ds, 0, kBlockSize)) Service(machine, block);
    return;
  }
  if (function != 0x0200) return;
  const WORD at = Low16(call.edx);
  BYTE *block = at >= 8 ? machine.real(call.ds, at, kBlockSize - at) : machine.real(call.ds, at, kBlockSize);
  if (!block) return;
  const WORD primary = Verb(r, machine, block);
  block[0x14] = static_cast<BYTE>(primary >> 8);
  block[0x15] = static_cast<BYTE>(primary);
  std::memset(block + 0x16, 0, 4);
}

void ServeKvawin(Machine &machine, DPMI_REALMODE_CALL &call) {
  BYTE *state = machine.real(kKvawinSegment, kKvawinHookState, kMaxHooks);
  const WORD function = Low16(call.eax);
  call.eax = 0xFFFF;
  if (function == 0x0300) {
    for (unsigned i = 0; i < machine.hook_count(); ++i) {
      if (state[i]) continue;
      state[i] = 1;
      call.eax = 0;
      call.es = kKvawinSegment;
      SetLow16(call.ebx, static_cast<WORD>(kKvawinHooks + i * 0x40));
      return;
    }
  } else if (function == 0x0400) {
    const WORD offset = Low16(call.ebx);
    if (HookHandedOut(machine, offset, call.es)) {
      state[(offset - kKvawinHooks) / 0x40] = 0;
      call.eax = 0;
    }
  }
}

}  // namespace tarn::dos
