// The pictures of the help for docs/screens/: Wine's help viewer beside the
// download dialog after F1 (the whole screen), and the viewer on the
// contents. Not a test: tools/screens/make-screens.sh runs it under Xvfb.
#include <cstdlib>

#include "help_viewer.h"
#include "resource_ids.h"
#include "screen_taking.h"

namespace {

using namespace tarnxfr_test;

// SetUp and TearDown clear viewer windows on both sides of a test, so the picture holds only the
// viewer that the test itself opened.
class HelpScreens : public DrivenTarnxfr {
 protected:
  void SetUp() override {
    DrivenTarnxfr::SetUp();
    const char *folder = std::getenv("TARN_SCREENS_DIR");
    // GTEST_SKIP returns from SetUp at once, yet TearDown still runs, so TearDown has to cope with
    // a program that was never started.
    if (!folder) GTEST_SKIP() << "TARN_SCREENS_DIR is not set";
    folder_ = folder;
    ProvideLibraries(Libraries::Mode1);
    ASSERT_TRUE(Exists(App("TARNXFRH.US"))) << "the help file is not built";
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=No\r\nWindow=8 8 520 400 1\r\n");
    ASSERT_TRUE(CloseViewers());
  }
  void TearDown() override {
    if (process_.hProcess) Stop();
    CloseViewers();
    DrivenTarnxfr::TearDown();
  }
  std::string folder_;
};

TEST_F(HelpScreens, HelpOverTheDownloadDialog) {
  Launch();
  Command(IDM_FILE_NEW);
  Dialog download = WaitDialog("AS/400 To Personal Computer (Download)");
  ASSERT_TRUE(download.Open());
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER");
  download.Type(IDC_DL_WHERE, "BALANCE > 1000");
  download.Type(IDC_PCFILE, "C:\\SALES\\CUSTOMER.TXT");
  // SWP_NOSIZE and SWP_NOZORDER make the zeros and the nullptr ignored: only the position changes.
  SetWindowPos(download.Window(), nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Posted, not sent, so that the key passes through the program's message loop like a typed one.
  PostMessageA(download.Control(IDC_CLOSE), WM_KEYDOWN, VK_F1, 0);
  ASSERT_TRUE(ShowsTopic("The download request dialog"));
  // front() needs a viewer to exist, which the ShowsTopic assertion before it has established. The
  // handle serves both pictures.
  HWND viewer = Viewers().front();
  SetWindowPos(viewer, HWND_TOP, 300, 150, 492, 440, SWP_SHOWWINDOW);
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TakeScreen(folder_, "help-download", screen);

  ASSERT_TRUE(WinHelpA(main_, App("TARNXFRH.US").c_str(), HELP_CONTENTS, 0));
  ASSERT_TRUE(ShowsTopic("Contents"));
  SetWindowPos(viewer, HWND_TOP, 40, 20, 560, 560, SWP_SHOWWINDOW);
  TakeScreen(folder_, "help-contents", viewer);
  download.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !download.Open(); }));
}

}  // namespace
