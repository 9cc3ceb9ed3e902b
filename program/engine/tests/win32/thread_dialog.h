// The dialog a test's own thread shows (a modal dialog run in the test's
// process), and the text of its controls.
#ifndef TARN_PROGRAM_ENGINE_TESTS_WIN32_THREAD_DIALOG_H
#define TARN_PROGRAM_ENGINE_TESTS_WIN32_THREAD_DIALOG_H

#include <windows.h>

#include <string>
#include <vector>

namespace tarn::program {

inline BOOL CALLBACK TakeDialog(HWND window, LPARAM found) {
  char name[16];
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "#32770") return TRUE;
  *reinterpret_cast<HWND *>(found) = window;
  return FALSE;
}

// The thread's dialog, or nullptr.
inline HWND FindThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), TakeDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

inline std::string ItemText(HWND dialog, int control) {
  std::vector<char> text(20000);
  GetDlgItemTextA(dialog, control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

}  // namespace tarn::program

#endif
