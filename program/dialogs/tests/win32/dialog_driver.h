// Driving TARNXFR's windows under Wine as a user would: the program runs in
// its own process, the test finds its dialogs by caption, types into their
// controls, presses their buttons, reads them back and answers their
// message boxes. Every wait is bounded. A window of the help viewer's class
// in the test's process takes the program's help requests.
#ifndef TARN_PROGRAM_DIALOGS_TESTS_WIN32_DIALOG_DRIVER_H
#define TARN_PROGRAM_DIALOGS_TESTS_WIN32_DIALOG_DRIVER_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tarnxfr_harness.h"

namespace tarnxfr_test {

constexpr DWORD kWaitLimit = 15000;  // milliseconds for any one window to appear or go

// Lets sent messages in (the help requests) while the test waits.
inline void PumpFor(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Waits until `done` holds; false after the limit.
inline bool WaitFor(const std::function<bool()> &done, DWORD limit = kWaitLimit) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit) return false;
    PumpFor(20);
  }
  return true;
}

// One dialog of the program, by its window.
class Dialog {
 public:
  explicit Dialog(HWND window = nullptr) : window_(window) {}
  HWND Window() const { return window_; }
  bool Open() const { return window_ && IsWindow(window_) && IsWindowVisible(window_); }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  std::string Caption() const { return Text(window_); }
  std::string Text(int id) const { return Text(Control(id)); }
  bool Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
  bool Checked(int id) const { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  int DefaultButton() const {
    const LRESULT id = SendMessageA(window_, DM_GETDEFID, 0, 0);
    return HIWORD(id) == DC_HASDEFID ? LOWORD(id) : 0;
  }
  // The window that has the keyboard focus in the dialog's thread.
  HWND FocusWindow() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info)) return nullptr;
    return info.hwndFocus;
  }
  // The id of the control that has the focus (a combo box for its edit).
  int Focus() const {
    HWND focus = FocusWindow();
    if (!focus) return 0;
    if (GetParent(focus) != window_ && GetParent(GetParent(focus)) == window_) focus = GetParent(focus);
    return GetDlgCtrlID(focus);
  }
  // A key pressed and released on the control that has the focus, as the
  // keyboard sends it: through the dialog's message loop.
  void Key(WORD key) const {
    // Windows of other programs (tests running beside) may have taken the
    // foreground; the dialog gets it back with the focus it had.
    if (GetForegroundWindow() != window_) {
      SetForegroundWindow(window_);
      Settle();
    }
    HWND focus = FocusWindow();
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
  }
  // Characters typed on the control that has the focus.
  void TypeKeys(const std::string &text) const {
    HWND focus = FocusWindow();
    for (char c : text) PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  int ListCount(int id) const { return static_cast<int>(SendMessageA(Control(id), CB_GETCOUNT, 0, 0)); }

  // Moves the focus to a control, as a tab or a click would.
  void FocusOn(int id) const { SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE); }
  // Types a text over the whole text of an edit, or of a combo box's edit.
  void Type(int id, const std::string &text) const {
    FocusOn(id);
    HWND control = Control(id);
    if (HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr)) control = edit;
    SendMessageA(control, EM_SETSEL, 0, -1);
    SendMessageA(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (control != Control(id))  // a combo box tells its dialog of the typing itself
      SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(Control(id)));
  }
  // Clicks a button that only changes the dialog (a check box, a radio
  // button); returns when the dialog has handled it.
  void Click(int id) const { SendMessageA(Control(id), BM_CLICK, 0, 0); }
  // Presses a button that may open another window or end the dialog.
  void Press(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }
  // Waits until everything sent or posted before has been handled.
  void Settle() const {
    for (int i = 0; i < 3; ++i) {
      PumpFor(30);
      DWORD_PTR ignored;
      SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_NORMAL, kWaitLimit, &ignored);
    }
  }

  static std::string Text(HWND window) {
    char text[8192] = "";
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
  }

 private:
  HWND window_;
};

// Help requests the program made: command and data of each WinHelp call.
struct HelpRequest {
  unsigned Command;
  DWORD Data;
};

// TARNXFR.EXE started without a request file, its main window found.
class DrivenTarnxfr : public Tarnxfr {
 protected:
  void TearDown() override {
    if (process_.hProcess) Stop();
    if (helpWindow_) DestroyWindow(helpWindow_);
    Tarnxfr::TearDown();
  }

  // Starts the program and waits for its main window.
  void Launch(const std::string &arguments = "") {
    process_ = Start(arguments);
    ASSERT_TRUE(WaitFor([&] { return (main_ = FindWindowOf("TARNXFR", nullptr)) != nullptr; })) << "no main window";
  }

  // Ends the program: closes the main window, answering any box with
  // `answer`; terminated when it has not ended in time.
  void Stop(int answer = IDNO) {
    if (main_ && IsWindow(main_)) PostMessageA(main_, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process_.hProcess, 20) == WAIT_TIMEOUT) {
      if (GetTickCount() - start > kWaitLimit) {
        TerminateProcess(process_.hProcess, 99);
        ADD_FAILURE() << "TARNXFR did not end in time";
        break;
      }
      if (HWND box = FindBox()) PostMessageA(box, WM_COMMAND, GetDlgItem(box, answer) ? answer : IDCANCEL, 0);
      PumpFor(20);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = PROCESS_INFORMATION();
    main_ = nullptr;
  }

  bool Ended(DWORD limit = kWaitLimit) const {
    return WaitFor([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }, limit);
  }

  // A menu command of the main window, as the menu sends it.
  void Command(WORD command) const { PostMessageA(main_, WM_COMMAND, command, 0); }

  // A visible top-level window of the program with that class and caption
  // (nullptr: any caption).
  HWND FindWindowOf(const char *kind, const char *caption) const {
    WindowsOf of{process_.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
    for (HWND window : of.Windows)
      if (ClassOf(window) == kind && (!caption || TextOf(window) == caption)) return window;
    return nullptr;
  }

  // A message box of the program.
  HWND FindBox() const {
    WindowsOf of{process_.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
    for (HWND window : of.Windows)
      if (IsMessageBox(window)) return window;
    return nullptr;
  }

  // Waits for the dialog with that caption.
  Dialog WaitDialog(const std::string &caption) const {
    HWND window = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (window = FindWindowOf("#32770", caption.c_str())) != nullptr; }))
        << "no dialog \"" << caption << "\"";
    Dialog dialog(window);
    if (window) dialog.Settle();
    return dialog;
  }

  // Waits for a message box, answers it with `answer` (or the button it
  // has) and waits until it has gone. Caption and text; empty when none came.
  Box AnswerBox(int answer = IDOK) const {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindBox()) != nullptr; })) {
      ADD_FAILURE() << "no message box";
      return {};
    }
    Box seen{TextOf(box), Dialog::Text(GetDlgItem(box, 0xFFFF))};
    PostMessageA(box, WM_COMMAND, GetDlgItem(box, answer) ? answer : (GetDlgItem(box, IDOK) ? IDOK : IDCANCEL), 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); })) << "the box stayed: " << seen.Text;
    return seen;
  }

  // Fills in a common file dialog with a path and presses its OK button.
  void ChooseFile(const std::string &caption, const std::string &path) const {
    Dialog files = WaitDialog(caption);
    ASSERT_TRUE(files.Open());
    // The name field: combo box cmb13 of the Explorer-style dialog, or edt1.
    HWND name = files.Control(0x47C) ? files.Control(0x47C) : files.Control(0x480);
    ASSERT_TRUE(name) << "no file name field";
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(files.Window(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(files.Window()); })) << "the file dialog stayed";
  }
  void CancelFile(const std::string &caption) const {
    Dialog files = WaitDialog(caption);
    PostMessageA(files.Window(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(files.Window()); })) << "the file dialog stayed";
  }

  // From now on the program's WinHelp calls come to the test.
  void CatchHelp() {
    WNDCLASSA kind = {};
    kind.lpfnWndProc = HelpViewer;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "MS_WINHELP";
    RegisterClassA(&kind);
    helpWindow_ = CreateWindowA("MS_WINHELP", "", 0, 0, 0, 0, 0, nullptr, nullptr, kind.hInstance, nullptr);
    HelpRequests().clear();
  }
  static std::vector<HelpRequest> &HelpRequests() {
    static std::vector<HelpRequest> requests;
    return requests;
  }
  // The help requests other than HELP_QUIT.
  static std::vector<HelpRequest> HelpShown() {
    std::vector<HelpRequest> shown;
    for (const HelpRequest &request : HelpRequests())
      if (request.Command != HELP_QUIT) shown.push_back(request);
    return shown;
  }

  PROCESS_INFORMATION process_ = {};
  HWND main_ = nullptr;

 private:
  // The block WinHelp hands its viewer.
  struct WinHelpBlock {
    WORD Size, Command;
    LONG Data, Reserved;
    WORD FileNameOffset, DataOffset;
  };
  static LRESULT CALLBACK HelpViewer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
      const auto *copy = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
      if (copy->cbData >= sizeof(WinHelpBlock)) {
        const auto *block = static_cast<const WinHelpBlock *>(copy->lpData);
        HelpRequests().push_back({block->Command, static_cast<DWORD>(block->Data)});
      }
      return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND helpWindow_ = nullptr;
};

}  // namespace tarnxfr_test

#endif
