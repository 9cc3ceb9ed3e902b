#include "edit_scroll.h"

#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr int kHeadingControl = 901;
constexpr WPARAM kPainted = 0xFFFF;

// The window property of a watched edit that holds its own procedure.
const char kPreviousProcedure[] = "TarnEditProcedure";

WNDPROC PreviousProcedure(HWND edit) { return reinterpret_cast<WNDPROC>(GetPropA(edit, kPreviousProcedure)); }

}  // namespace

void WatchEditScrolling(HWND edit) {
  // The property first: the subclass needs it from its first message on.
  SetPropA(edit, kPreviousProcedure, reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WNDEDITCTLPROC));
}

void StopWatchingEditScrolling(HWND edit) {
  const WNDPROC previous = PreviousProcedure(edit);
  if (!previous) return;
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  RemovePropA(edit, kPreviousProcedure);
}

LRESULT CALLBACK WNDEDITCTLPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(window);
  if (message == WM_PAINT) {
    PostMessageA(parent, ScrollNotificationMessage, kPainted, lParam);
  } else if (message == WM_HSCROLL) {
    SendDlgItemMessageA(parent, kHeadingControl, WM_HSCROLL, wParam, lParam);
    SendMessageA(parent, ScrollNotificationMessage, wParam, lParam);
  }
  return CallWindowProcA(PreviousProcedure(window), window, message, wParam, lParam);
}

}  // namespace tarn::program
