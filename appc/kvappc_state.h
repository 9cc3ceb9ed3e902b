// KVAPPC's library state: one instance for every program that uses the
// library, as a Windows 3.1 library has one data segment. It lives in a
// named file mapping made by the first program that loads the library,
// which also runs the router detection.
#ifndef TARN_APPC_KVAPPC_STATE_H
#define TARN_APPC_KVAPPC_STATE_H

#include <windows.h>

#include "dos_block.h"

namespace kvappc {

constexpr size_t kMaxHooks = 64;
constexpr WORD kNoEntry = 0xFFFF;

using tarn::dos::DosBlock;

// An allocated conversation and the memory hook it holds.
struct HookEntry {
  DWORD Conversation;
  DWORD Hook;  // real-mode offset (low word) and segment (high word)
  WORD Next;   // index of the next entry, kNoEntry at the end
  BYTE Used;
};

struct State {
  LONG Users;             // programs that have the library loaded
  BYTE RouterInterrupt;   // 0: no usable router
  char RouterVersion[4];  // blanks until a router is found
  BYTE SupportInterrupt;  // KVAWIN's
  BYTE Kvawin;
  UINT HookMessage;               // "KVAPPC memory hook unique message"
  DosBlock Stack, Request, Data;  // the DOS memory areas
  DWORD AreaTask;                 // the task the areas belong to (KVGHOST's)
  WORD HookHead;
  HookEntry Hooks[kMaxHooks];
};

// The shared state; null only when the mapping cannot be made.
State *Shared();

constexpr DWORD kStackSize = 1024, kRequestSize = 258, kDataSize = 8192;
// KVGHOST's window class and the registered message KVAPPC asks it by.
inline constexpr char kGhostClass[] = "APPCGhostClass";
inline constexpr char kHookMessageName[] = "KVAPPC memory hook unique message";

}  // namespace kvappc

#endif
