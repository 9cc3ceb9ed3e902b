// Router detection at load, the three DOS memory areas, KVGHOST, the memory
// hooks of KVAWIN and the exit routine.
#include <cstring>

#include "dos_machine.h"
#include "kvappc_internal.h"

namespace kvappc {

namespace {

// Compares `n` bytes at segment:offset, reached through `selector`.
bool SignatureAt(WORD selector, WORD segment, DWORD offset, const char *signature, size_t n, bool *failed) {
  // A real-mode segment starts at sixteen times its number, so segment 0x1234 gives base 0x12340.
  // A failed call sets *failed, which lets callers tell a DPMI failure from a plain mismatch.
  if (DpmiSetSegmentBase(selector, static_cast<DWORD>(segment) * 16) != 0) {
    *failed = true;
    return false;
  }
  const BYTE *bytes = DosSelectorPointer(selector, offset, static_cast<DWORD>(n));
  return bytes && std::memcmp(bytes, signature, n) == 0;
}

// Tries the places in turn: beside the router, behind vector 0x69, then vectors 0x6F down to 0x60.
// Only a match in the last group sets Kvawin, which makes allocations take memory hooks.
bool FindSupportModule(State &s, WORD selector, WORD routerSegment) {
  bool failed = false;
  if (SignatureAt(selector, routerSegment, 0x103, "PCSWIN", 6, &failed) ||
      SignatureAt(selector, routerSegment, 0x003, "PCSWIN", 6, &failed))
    return !failed;
  WORD segment, offset;
  if (failed || DpmiGetRealModeVector(0x69, &segment, &offset) != 0) return false;
  if (SignatureAt(selector, segment, 0x007, "PCSWIN", 6, &failed) ||
      SignatureAt(selector, segment, 0x00F, "PCSWIN", 6, &failed))
    return !failed;
  for (int interrupt = 0x6F; interrupt >= 0x60 && !failed; --interrupt) {
    if (DpmiGetRealModeVector(static_cast<BYTE>(interrupt), &segment, &offset) != 0) return false;
    if (SignatureAt(selector, segment, offset + 0x129u, "KVAWIN", 6, &failed)) {
      s.SupportInterrupt = static_cast<BYTE>(interrupt);
      s.Kvawin = 1;
      return true;
    }
  }
  return false;
}

bool AllocateArea(DosBlock &area, DWORD bytes) {
  area = tarn::dos::AllocateDosBlock(bytes);
  return area.Held();
}

// KVAWIN's service: AX in, the registers back.
bool CallKvawin(State &s, DPMI_REALMODE_CALL &r) {
  return DpmiSimulateRealModeInterrupt(s.SupportInterrupt, 0, 0, &r) == 0;
}

}  // namespace

void Detect(State &s) {
  std::memset(s.RouterVersion, ' ', sizeof s.RouterVersion);
  // Index 0 is a real slot, so the empty list needs its own mark, set before detection can return
  // early.
  s.HookHead = kNoEntry;
  const DWORD flags = GetWinFlags();
  if (!(flags & (WF_STANDARD | WF_ENHANCED))) return;
  s.HookMessage = RegisterWindowMessageA(kHookMessageName);
  s.RouterInterrupt = 0;
  WORD selector = 0;
  if (DpmiAllocateDescriptors(1, &selector) != 0) return;
  if (DpmiSetSegmentLimit(selector, 0xFFFF) == 0) {
    bool failed = false;
    WORD routerSegment = 0;
    for (int interrupt = 0x68; interrupt >= 0x60 && !failed; --interrupt) {
      WORD segment, offset;
      if (DpmiGetRealModeVector(static_cast<BYTE>(interrupt), &segment, &offset) != 0) break;
      if (SignatureAt(selector, segment, offset + 5u, "APPC", 4, &failed)) {
        s.RouterInterrupt = static_cast<BYTE>(interrupt);
        // The version follows the four signature bytes directly: 5 + 4 = 9.
        if (const BYTE *version = DosSelectorPointer(selector, offset + 9u, 4))
          std::memcpy(s.RouterVersion, version, 4);
        routerSegment = segment;
        break;
      }
    }
    if (s.RouterInterrupt && !FindSupportModule(s, selector, routerSegment)) s.RouterInterrupt = 0;
  }
  DpmiFreeDescriptor(selector);
}

WORD AllocateAreas(State &s) {
  if (AllocateArea(s.Stack, kStackSize) && AllocateArea(s.Request, kRequestSize) && AllocateArea(s.Data, kDataSize)) {
    s.AreaTask = GetCurrentProcessId();
    return 0;
  }
  tarn::dos::FreeDosBlock(s.Stack);
  tarn::dos::FreeDosBlock(s.Request);
  tarn::dos::FreeDosBlock(s.Data);
  return 1;
}

namespace {

bool TaskRunning(DWORD task) {
  if (task == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, task);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// The areas exist while their owner (KVGHOST) runs. Once it has ended the
// machine has taken them back, and their selectors and memory may by now be
// another program's: they count as absent.
bool AreasExist(State &s) {
  return s.Stack.Selector && TaskRunning(s.AreaTask) && DosSelectorPointer(s.Stack.Selector, 0, kStackSize) &&
         DosSelectorPointer(s.Request.Selector, 0, kRequestSize) && DosSelectorPointer(s.Data.Selector, 0, kDataSize);
}

}  // namespace

bool EnsureMemory(State &s) {
  if (AreasExist(s)) return true;
  s.Stack = s.Request = s.Data = DosBlock{};
  s.AreaTask = 0;
  WinExec("kvghost.exe", SW_HIDE);
  HWND ghost = nullptr;
  // WinExec returns once KVGHOST waits for messages, or after its time-out.
  for (int tries = 0; tries < 100 && !(ghost = FindWindowA(kGhostClass, nullptr)); ++tries) Sleep(50);
  if (!ghost) return false;
  SendMessageA(ghost, s.HookMessage, 1, 0);
  return AreasExist(s);
}

DWORD ObtainHook(State &s) {
  DPMI_REALMODE_CALL r = {};
  r.eax = 0x0300;
  if (!CallKvawin(s, r) || r.eax == 0xFFFF) return 0;
  // ES 0x1234 and BX 0x0010 become 0x12340010.
  return static_cast<DWORD>(r.es) << 16 | LOWORD(r.ebx);
}

void ReleaseHook(State &s, DWORD hook) {
  DPMI_REALMODE_CALL r = {};
  r.eax = 0x0400;
  r.ebx = LOWORD(hook);
  r.es = HIWORD(hook);
  CallKvawin(s, r);
}

void RecordHook(State &s, DWORD conversation, DWORD hook) {
  for (WORD i = 0; i < kMaxHooks; ++i) {
    HookEntry &e = s.Hooks[i];
    if (e.Used) continue;
    // Pushed at the front: in an empty table the first hook takes slot 0 with Next kNoEntry, the
    // second slot 1 with Next 0.
    e = {conversation, hook, s.HookHead, 1};
    s.HookHead = i;
    return;
  }
  ReleaseHook(s, hook);  // no room to remember it: not kept
}

void ReleaseConversationHook(State &s, DWORD conversation) {
  // `link` is the index that leads to the entry, either HookHead or the previous entry's Next, so
  // unlinking is the same for the first entry and later ones.
  for (WORD *link = &s.HookHead; *link != kNoEntry; link = &s.Hooks[*link].Next) {
    HookEntry &e = s.Hooks[*link];
    if (e.Conversation != conversation) continue;
    *link = e.Next;
    ReleaseHook(s, e.Hook);
    e = HookEntry{};
    return;
  }
}

// KVGHOST is told to end also when it could not make the areas: it would
// otherwise outlive every program that uses the library.
void ExitRoutine(State &s) {
  if (HWND ghost = FindWindowA(kGhostClass, nullptr)) PostMessageA(ghost, s.HookMessage, 0, 0);
}

}  // namespace kvappc
