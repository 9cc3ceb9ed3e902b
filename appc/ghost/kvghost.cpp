// KVGHOST.EXE: a program without a visible window whose task owns KVAPPC's
// DOS memory areas, so that they outlive the programs that use KVAPPC.
// KVAPPC asks by the registered message: wParam 1 allocates the areas here,
// any other wParam ends the program.
#include <windows.h>

#include "kvappc_state.h"

namespace {

UINT HookMessage;

LRESULT CALLBACK GhostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == HookMessage) {
    if (wParam != 1) {
      PostQuitMessage(0);
      return 0;
    }
    // KVAPPC allocates the areas in the task that calls it: this one.
    if (HMODULE kvappc = LoadLibraryA("kvappc.dll")) {
      typedef WORD(WINAPI * Version)(BYTE *);
      if (Version version = reinterpret_cast<Version>(reinterpret_cast<void *>(GetProcAddress(kvappc, "fAPPCVER"))))
        version(nullptr);
      FreeLibrary(kvappc);
    }
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // One instance for the machine.
  HANDLE once = CreateMutexA(nullptr, TRUE, "APPCGhostInstance");
  if (!once || GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  HookMessage = RegisterWindowMessageA(kvappc::kHookMessageName);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = GhostWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kvappc::kGhostClass;
  RegisterClassA(&wc);
  HWND window = CreateWindowA(kvappc::kGhostClass, "APPC memory support application", WS_OVERLAPPED, -100, -100, 30, 30,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  MSG msg = {};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(window);
  return static_cast<int>(msg.wParam);
}
