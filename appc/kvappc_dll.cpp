// KVAPPC.DLL: the shared library state and the library's load and exit.
#include <windows.h>

#include "kvappc_internal.h"

namespace kvappc {
namespace {

HANDLE g_mapping;
State *g_state;

}  // namespace

State *Shared() { return g_state; }

}  // namespace kvappc

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  using namespace kvappc;
  if (reason != DLL_PROCESS_ATTACH && reason != DLL_PROCESS_DETACH) return TRUE;
  HANDLE lock = CreateMutexA(nullptr, FALSE, "KVAPPC.Lock");
  WaitForSingleObject(lock, INFINITE);
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    g_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(State), "KVAPPC.Data");
    const bool first = g_mapping && GetLastError() != ERROR_ALREADY_EXISTS;
    if (g_mapping) g_state = static_cast<State *>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(State)));
    if (g_state) {
      // The load routine runs once, for the first program.
      if (first) Detect(*g_state);
      ++g_state->Users;
    }
  } else if (g_state) {
    if (--g_state->Users == 0) ExitRoutine(*g_state);
    UnmapViewOfFile(g_state);
    CloseHandle(g_mapping);
    g_state = nullptr;
  }
  ReleaseMutex(lock);
  CloseHandle(lock);
  return TRUE;
}
