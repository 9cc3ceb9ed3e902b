// Reading the display dialog of TARNXFR, a window of another process, as
// the display tests and the display pictures do.
#ifndef TARN_PROGRAM_TESTS_DOWNLOAD_DISPLAY_READING_H
#define TARN_PROGRAM_TESTS_DOWNLOAD_DISPLAY_READING_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tarnxfr_test {

// Waits until `done` holds, at most 15 seconds.
inline bool WaitUntil(const std::function<bool()> &done) {
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    Sleep(50);
  }
  return false;
}

// The text of a control, a screen of the data area included.
inline std::string ItemText(HWND dialog, int control) {
  std::vector<char> text(20000);
  GetDlgItemTextA(dialog, control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

}  // namespace tarnxfr_test

#endif
