// Wine's help viewer (winhlp32) seen from a test: its windows, the topic it
// shows, its message boxes.
#ifndef TARN_TOOLS_HELPC_TESTS_WIN32_HELP_VIEWER_H
#define TARN_TOOLS_HELPC_TESTS_WIN32_HELP_VIEWER_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace tarnxfr_test {

// The viewer's visible main windows (class MS_WINHELP), in any process.
inline BOOL CALLBACK CollectViewer(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && ClassOf(window) == "MS_WINHELP")
    reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
  return TRUE;
}
inline std::vector<HWND> Viewers() {
  std::vector<HWND> found;
  EnumWindows(CollectViewer, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The text of the topic the viewer shows (its rich edit), empty without one.
inline std::string ShownTopic() {
  for (HWND viewer : Viewers())
    if (HWND text = FindWindowExA(viewer, nullptr, "RichEdit20A", nullptr)) return Dialog::Text(text);
  return "";
}

// A message box of another process than the test's (the viewer's).
inline HWND ViewerBox() {
  for (HWND viewer : Viewers()) {
    DWORD process = 0;
    GetWindowThreadProcessId(viewer, &process);
    WindowsOf of{process, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
    for (HWND window : of.Windows)
      if (IsMessageBox(window)) return window;
  }
  return nullptr;
}

// Waits until the viewer shows the topic with that title (a topic begins
// with its title) under the help's caption; says what it shows otherwise.
inline ::testing::AssertionResult ShowsTopic(const std::string &title) {
  if (WaitFor([&] { return ShownTopic().rfind(title, 0) == 0; })) {
    const std::string caption = TextOf(Viewers().front());
    if (caption == "Tarnview Transfer Help") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the viewer's caption is \"" << caption << "\"";
  }
  std::string box;
  if (HWND window = ViewerBox()) box = ", box: " + Dialog::Text(GetDlgItem(window, 0xFFFF));
  return ::testing::AssertionFailure() << "not \"" << title << "\": the viewer shows \"" << ShownTopic().substr(0, 60)
                                       << "\"" << box;
}

// A visible child window of that class (case aside) and text (mnemonics
// aside), unless the text is nullptr.
struct ChildSearch {
  const char *Kind, *Text;
  HWND Found;
};
inline BOOL CALLBACK MatchChild(HWND child, LPARAM data) {
  auto *search = reinterpret_cast<ChildSearch *>(data);
  std::string text = TextOf(child);
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  if (IsWindowVisible(child) && lstrcmpiA(ClassOf(child).c_str(), search->Kind) == 0 &&
      (!search->Text || text == search->Text))
    search->Found = child;
  return search->Found == nullptr;
}
inline HWND ChildOf(HWND parent, const char *kind, const char *text = nullptr) {
  ChildSearch search{kind, text, nullptr};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Closes every viewer (one left by another test would look for its help
// file where it was started); false when one stays.
inline bool CloseViewers() {
  for (HWND viewer : Viewers()) PostMessageA(viewer, WM_CLOSE, 0, 0);
  return WaitFor([] { return Viewers().empty(); });
}

}  // namespace tarnxfr_test

#endif
