// WNDEDITCTLPROC in the test's own process: a dialog stand-in with the
// data edit (902) and a heading window (901) that record what reaches them.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "edit_scroll.h"

namespace tarn::program {

// Creates real windows, puts edit controls under watch and checks two sides of it: what is passed
// on when they scroll or paint, and that their own procedures keep working. The first test uses
// Recorder as the class of both parent and heading and reads what arrived from AtParent and
// AtHeading. The second watches two controls of different classes and ends the watches one at a
// time. This message id has to be registered before any window is watched, because sender and
// recorder must agree on it.
UINT ScrollNotificationMessage;

namespace {

struct Seen {
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
};
std::vector<Seen> AtParent, AtHeading;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // One procedure serves both windows, so the control id decides the list: 901 is the heading,
  // anything else counts as the parent.
  if (message == WM_HSCROLL || message == ScrollNotificationMessage)
    (GetDlgCtrlID(window) == 901 ? AtHeading : AtParent).push_back({message, wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(EditScrollTest, PaintAndScrollingReachTheDialogAndTheHeading) {
  ScrollNotificationMessage = RegisterWindowMessageA("MyScrollNotificationMsg");
  WNDCLASSA kind = {};
  kind.lpfnWndProc = Recorder;
  kind.hInstance = GetModuleHandleA(nullptr);
  kind.lpszClassName = "EditScrollRecorder";
  RegisterClassA(&kind);
  HWND dialog =
      CreateWindowA("EditScrollRecorder", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, kind.hInstance, nullptr);
  CreateWindowA("EditScrollRecorder", "", WS_CHILD, 0, 0, 280, 20, dialog, reinterpret_cast<HMENU>(901), kind.hInstance,
                nullptr);
  HWND edit = CreateWindowA("Edit", "data", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_HSCROLL, 0, 20, 280, 100, dialog,
                            reinterpret_cast<HMENU>(902), kind.hInstance, nullptr);
  WatchEditScrolling(edit);

  // SendMessageA returns only after the message is handled, so both lists can be checked without
  // running a message loop. The heading gets the scroll itself, the parent the registered message
  // with the same wParam.
  SendMessageA(edit, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  ASSERT_EQ(1u, AtHeading.size());
  EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), AtHeading[0].Message);
  EXPECT_EQ(MAKEWPARAM(SB_LINERIGHT, 0), AtHeading[0].WParam);
  ASSERT_EQ(1u, AtParent.size());
  EXPECT_EQ(ScrollNotificationMessage, AtParent[0].Message);
  EXPECT_EQ(MAKEWPARAM(SB_LINERIGHT, 0), AtParent[0].WParam);

  // A paint is posted to the dialog as 0xFFFF; the edit still paints.
  AtParent.clear();
  SendMessageA(edit, WM_PAINT, 0, 0);
  // The notice of a paint is posted, not sent, so it reaches the dialog only once the queue is
  // emptied.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  // Not compared with 1, as emptying the queue may bring further paints.
  ASSERT_FALSE(AtParent.empty());
  EXPECT_EQ(ScrollNotificationMessage, AtParent[0].Message);
  EXPECT_EQ(0xFFFFu, AtParent[0].WParam);
  char text[16] = "";
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ("data", text);  // the edit's own procedure still runs
  DestroyWindow(dialog);
}

// Each watched control keeps its own procedure: the subclass calls it, and
// the end of one watch gives back that control's procedure alone.
int OwnProcedureCalls = 0;
LRESULT CALLBACK OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The parent has this class too, but it is told of scrolling by the registered message, so only
  // a scroll of the control itself is counted.
  if (message == WM_HSCROLL) ++OwnProcedureCalls;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(EditScrollTest, EachWatchedControlKeepsItsOwnProcedure) {
  ScrollNotificationMessage = RegisterWindowMessageA("MyScrollNotificationMsg");
  WNDCLASSA kind = {};
  kind.lpfnWndProc = OwnProcedure;
  kind.hInstance = GetModuleHandleA(nullptr);
  kind.lpszClassName = "EditScrollOwnProcedure";
  RegisterClassA(&kind);
  HWND parent = CreateWindowA("EditScrollOwnProcedure", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                              kind.hInstance, nullptr);
  HWND edit = CreateWindowA("Edit", "data", WS_CHILD | ES_MULTILINE | WS_HSCROLL, 0, 20, 280, 100, parent,
                            reinterpret_cast<HMENU>(902), kind.hInstance, nullptr);
  HWND other = CreateWindowA("EditScrollOwnProcedure", "", WS_CHILD, 0, 0, 280, 20, parent,
                             reinterpret_cast<HMENU>(903), kind.hInstance, nullptr);
  // Read before the watch starts, as the value that must be back in place after it ends.
  const LONG_PTR editProcedure = GetWindowLongPtrA(edit, GWLP_WNDPROC);
  WatchEditScrolling(edit);
  // A second watch on a control of another class: if both shared one remembered procedure, one of
  // them would end up calling the other's.
  WatchEditScrolling(other);

  OwnProcedureCalls = 0;
  SendMessageA(other, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(1, OwnProcedureCalls);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("kept"));
  char text[16] = "";
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ("kept", text);  // the edit's own procedure answered

  StopWatchingEditScrolling(edit);
  EXPECT_EQ(editProcedure, GetWindowLongPtrA(edit, GWLP_WNDPROC));
  // Ending the watch on the edit must leave the other control watched, and its next scroll must
  // still reach its own procedure, which takes the count from 1 to 2.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(WNDEDITCTLPROC), GetWindowLongPtrA(other, GWLP_WNDPROC));
  SendMessageA(other, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(2, OwnProcedureCalls);
  StopWatchingEditScrolling(other);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(OwnProcedure), GetWindowLongPtrA(other, GWLP_WNDPROC));
  DestroyWindow(parent);
}

}  // namespace

}  // namespace tarn::program
