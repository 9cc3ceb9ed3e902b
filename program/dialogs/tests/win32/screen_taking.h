// One picture for tools/screens/make-screens.sh: the window's screen
// rectangle "left top width height" goes into FOLDER\NAME.ready, and the
// script answers with NAME.taken once it has cropped the screen to it.
#ifndef TARN_PROGRAM_DIALOGS_TESTS_WIN32_SCREEN_TAKING_H
#define TARN_PROGRAM_DIALOGS_TESTS_WIN32_SCREEN_TAKING_H

#include <string>

#include "dialog_driver.h"

namespace tarnxfr_test {

inline void TakeScreen(const std::string &folder, const char *name, const RECT &r) {
  Sleep(400);  // let the frames and controls paint
  const std::string ready = folder + "\\" + name + ".ready", taken = folder + "\\" + name + ".taken";
  DeleteFileA(taken.c_str());
  WriteAll(ready, std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
                      std::to_string(r.bottom - r.top) + "\n");
  EXPECT_TRUE(WaitFor([&] { return Exists(taken); }, 30000)) << name;
  DeleteFileA(ready.c_str());
}

inline void TakeScreen(const std::string &folder, const char *name, HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  TakeScreen(folder, name, r);
}

}  // namespace tarnxfr_test

#endif
