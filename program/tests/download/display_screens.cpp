// The pictures of a download to the display: 250 records of DEMO/BIG of the
// demonstration database from the host server SCREENS, its first screen,
// the next one after More and the last one with "File received.". Not a
// test: tools/screens/make-screens.sh runs it under Xvfb (scenes of
// tools/screens/download-scenes.sh). For each picture it names the dialog's
// rectangle in NAME.ready in TARN_SCREENS_DIR and waits for NAME.taken.
#include <cstdlib>

#include "display_reading.h"
#include "resource_ids.h"
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

class DisplayScreens : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    const char *folder = std::getenv("TARN_SCREENS_DIR");
    if (!folder) GTEST_SKIP() << "TARN_SCREENS_DIR is not set";
    folder_ = folder;
    ASSERT_TRUE(UseFixtureHost("SCREENS"));
  }

  // Waits until the script has taken the picture of `window`.
  void Take(const char *name, HWND window) {
    Sleep(400);  // let the dialog paint
    RECT r = {};
    GetWindowRect(window, &r);
    const std::string ready = folder_ + "\\" + name + ".ready", taken = folder_ + "\\" + name + ".taken";
    DeleteFileA(taken.c_str());
    WriteAll(ready, std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
                        " " + std::to_string(r.bottom - r.top) + "\n");
    EXPECT_TRUE(WaitUntil([&] { return Exists(taken); })) << name;
    DeleteFileA(ready.c_str());
  }

  std::string folder_;
};

TEST_F(DisplayScreens, RecordsOnTheDisplay) {
  CreateDirectoryA("C:\\TARNSHOT", nullptr);
  const std::string request = "C:\\TARNSHOT\\BIG.TTO";
  WriteAll(request,
           "TRTOPC\r\nRecords on the display\r\nFROM        DEMO/BIG\r\nSELECT      *\r\nWHERE       ID <= 250\r\n"
           "ORDER BY    ID\r\n1\r\n\r\n1311\r\n 8011 661\r\n\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n"
           "SYSTEM      SCREENS\r\nOPTIONS     2:-.HMSISO\r\n\x1A");
  PROCESS_INFORMATION process = Start(request);
  HWND dialog = nullptr;
  auto more = [&] { return dialog && IsWindowEnabled(GetDlgItem(dialog, IDC_DISP_MORE)); };
  ASSERT_TRUE(WaitUntil([&] { return (dialog = FindWindowA("#32770", "Transferred Data")) && more(); }));
  Take("display-first", dialog);
  std::string shown = ItemText(dialog, IDC_DISP_DATA);
  // More until the button says OK; the second screen and the last are taken.
  for (int screen = 2; ItemText(dialog, IDC_DISP_MORE) != "&OK" && screen < 10; ++screen) {
    PostMessageA(GetDlgItem(dialog, IDC_DISP_MORE), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return more() && ItemText(dialog, IDC_DISP_DATA) != shown; }));
    shown = ItemText(dialog, IDC_DISP_DATA);
    Sleep(300);  // the end of data arrives after the screen
    if (screen == 2 && ItemText(dialog, IDC_DISP_MORE) != "&OK") Take("display-more", dialog);
  }
  Take("display-end", dialog);
  PostMessageA(GetDlgItem(dialog, IDC_DISP_MORE), BM_CLICK, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
