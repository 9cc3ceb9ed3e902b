/*
 * Subclasses one edit control so that its parent dialog hears of its painting and sideways
 * scrolling. WatchEditScrolling saves the edit's procedure, WNDEDITCTLPROC notifies the parent and
 * passes every message on to it, and StopWatchingEditScrolling restores it.
 */
#include "edit_scroll.h"

#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr int kHeadingControl = 901;
constexpr WPARAM kPainted = 0xFFFF;

// One display dialog is open at a time: one edit is watched.
WNDPROC PreviousEditProc;

}  // namespace

void WatchEditScrolling(HWND edit) {
  PreviousEditProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WNDEDITCTLPROC)));
}

void StopWatchingEditScrolling(HWND edit) {
  if (!PreviousEditProc) return;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousEditProc));
  PreviousEditProc = nullptr;
}

LRESULT CALLBACK WNDEDITCTLPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(window);
  if (message == WM_PAINT) {
    // Posted, so the parent acts after this paint; kPainted in wParam marks it as a paint.
    PostMessageA(parent, ScrollNotificationMessage, kPainted, lParam);
  } else if (message == WM_HSCROLL) {
    SendDlgItemMessageA(parent, kHeadingControl, WM_HSCROLL, wParam, lParam);
    SendMessageA(parent, ScrollNotificationMessage, wParam, lParam);
  }
  return CallWindowProcA(PreviousEditProc, window, message, wParam, lParam);
}

}  // namespace tarn::program
