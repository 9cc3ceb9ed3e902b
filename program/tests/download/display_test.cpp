// Downloads to the display with TARNXFR.EXE under Wine, from the
// demonstration database of the host server DLDEMO (demo-fixture.sh), run
// from the command line. The tests read the display dialog as a user sees
// it: the heading, each screen's records, More until the end of data, and
// the heading in step with the data as it scrolls.
#include <cstdio>

#include "display_reading.h"
#include "resource_ids.h"
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The x position of the first character of an edit's first visible line.
int FirstCharacterX(HWND edit) {
  const LRESULT index = SendMessageA(edit, EM_LINEINDEX, SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  return static_cast<short>(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, index, 0)));
}

// What one display showed: the heading, each screen's lines, the status
// line and button 1 at the end, and the heading's and the data's first
// character x after each scroll of the first screen.
struct Displayed {
  std::string Heading, FinalStatus, FinalButton;
  std::vector<std::vector<std::string>> Screens;
  int Unscrolled = 0;
  std::vector<std::pair<int, int>> Alignment;
};

class Display : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(UseFixtureHost("DLDEMO"));
  }

  // Runs a download of `from` (with `where`) to the display from the
  // command line, pressing More until OK, and OK; the first screen is
  // scrolled horizontally by `scrolls`.
  Displayed Show(const std::string &from, const std::string &where, const std::vector<WPARAM> &scrolls) {
    const std::string request = Request("SHOWN.TTO");
    WriteAll(request, "TRTOPC\r\nRecords on the display\r\nFROM        " + from + "\r\nSELECT      *\r\nWHERE" +
                          (where.empty() ? "" : "       " + where) +
                          "\r\nORDER BY\r\n1\r\n\r\n1311\r\n 8011 661\r\n\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\n"
                          "SYSTEM      DLDEMO\r\nOPTIONS     2:-.HMSISO\r\n\x1A");
    PROCESS_INFORMATION process = Start(request);
    Displayed shown;
    HWND dialog = nullptr;
    auto ready = [&] { return dialog && IsWindowEnabled(GetDlgItem(dialog, IDC_DISP_MORE)); };
    const bool opened = WaitUntil([&] { return (dialog = FindWindowA("#32770", "Transferred Data")) && ready(); });
    EXPECT_TRUE(opened) << "no display dialog";
    while (opened && shown.Screens.size() < 5) {
      const std::string data = ItemText(dialog, IDC_DISP_DATA);
      shown.Screens.push_back(LinesOf(data));
      Sleep(300);  // the end of data follows the last screen
      if (shown.Screens.size() == 1) {
        shown.Heading = ItemText(dialog, IDC_DISP_HEADING);
        const HWND area = GetDlgItem(dialog, IDC_DISP_DATA), heading = GetDlgItem(dialog, IDC_DISP_HEADING);
        shown.Unscrolled = FirstCharacterX(area);
        for (WPARAM scroll : scrolls) {
          SendMessageA(area, WM_HSCROLL, scroll, 0);
          SendMessageA(area, WM_HSCROLL, SB_ENDSCROLL, 0);
          Sleep(300);  // the repaint and its notification
          shown.Alignment.emplace_back(FirstCharacterX(heading), FirstCharacterX(area));
        }
      }
      if (ItemText(dialog, IDC_DISP_MORE) == "&OK") break;
      EXPECT_EQ("", ItemText(dialog, IDC_STATUS)) << "between screens";
      PostMessageA(GetDlgItem(dialog, IDC_DISP_MORE), BM_CLICK, 0, 0);
      if (!WaitUntil([&] { return ready() && ItemText(dialog, IDC_DISP_DATA) != data; })) break;
    }
    if (opened) {
      shown.FinalStatus = ItemText(dialog, IDC_STATUS);
      shown.FinalButton = ItemText(dialog, IDC_DISP_MORE);
      PostMessageA(GetDlgItem(dialog, IDC_DISP_MORE), BM_CLICK, 0, 0);  // OK
    }
    const ProgramRun run = Watch(process, false, IDOK);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(run.Exited);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box " << box.Caption << ": " << box.Text;
    EXPECT_EQ("File received.", shown.FinalStatus);
    EXPECT_EQ("&OK", shown.FinalButton);
    EXPECT_NE(std::string::npos, LogText().find("File received.")) << LogText();
    return shown;
  }
};

// ID (packed 9), NAME (30), AMOUNT (packed 11,2), CODE (4), DAY (date),
// COUNT (binary 4): 85 characters a line, so 97 lines reach 8192 and the
// records come as screens of 97, 97 and 56.
TEST_F(Display, ScreensOfDemoRecordsWithMore) {
  const Displayed shown = Show("DEMO/BIG", "ID <= 250", {});
  EXPECT_EQ("        ID\tNAME" + std::string(26, ' ') + "\t       AMOUNT\tCODE\tDAY       \t      COUNT\r\n",
            shown.Heading);
  ASSERT_EQ(3u, shown.Screens.size());
  EXPECT_EQ(97u, shown.Screens[0].size());
  EXPECT_EQ(97u, shown.Screens[1].size());
  EXPECT_EQ(56u, shown.Screens[2].size());
  // The records in order, each in its columns; the first of the demonstration data exactly.
  EXPECT_EQ("         1\t\xC5ke G\xF6teborg" + std::string(18, ' ') + "\t      7996.81\tXYZ \t2027-05-06\t       4162",
            shown.Screens[0][0]);
  int id = 0;
  for (const auto &screen : shown.Screens) {
    for (const std::string &line : screen) {
      char number[16];
      std::snprintf(number, sizeof number, "%10d\t", ++id);
      ASSERT_EQ(0u, line.find(number)) << line;
      ASSERT_EQ(85u - 2u, line.size()) << line;
    }
  }
}

// DEMO/TYPES, a field of every host type, is much wider than the data area:
// as the data scrolls by pages, lines and the thumb, the heading follows.
TEST_F(Display, TheHeadingScrollsWithTheData) {
  const Displayed shown = Show("DEMO/TYPES", "",
                               {SB_PAGERIGHT, SB_LINERIGHT, SB_PAGERIGHT, SB_LINELEFT,
                                MAKEWPARAM(SB_THUMBPOSITION, 150), SB_PAGELEFT, SB_PAGELEFT});
  ASSERT_EQ(1u, shown.Screens.size());
  EXPECT_EQ(24u, shown.Screens[0].size());
  ASSERT_EQ(7u, shown.Alignment.size());
  bool scrolled = false;
  for (size_t i = 0; i < shown.Alignment.size(); ++i) {
    EXPECT_NEAR(shown.Alignment[i].first, shown.Alignment[i].second, 5) << "scroll " << i;
    scrolled = scrolled || shown.Alignment[i].second < shown.Unscrolled - 100;
  }
  EXPECT_TRUE(scrolled) << "the data area scrolled";
}

}  // namespace
