// The display dialog under Wine with the language library's template and
// the scripted host: screens fetched with More, the heading kept in step
// with the data's horizontal scrolling, "File received." only at the end of
// data, Cancel between screens, an empty result, a statement the host refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../download_fixture.h"
#include "display_screen.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "resource_ids.h"
#include "thread_dialog.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

HINSTANCE ProgramInstance = nullptr;
HINSTANCE LanguageLibrary = nullptr;
UINT ScrollNotificationMessage = 0;

namespace {

// What one screen showed when More (or OK) was ready.
struct Shown {
  std::string Heading, Data, Status, Button;
  bool CancelEnabled;
  size_t HostCalls;  // what the host had been asked so far
};

// The x position of the first character of the edit's first visible line.
int FirstCharacterX(HWND edit) {
  const LRESULT index = SendMessageA(edit, EM_LINEINDEX, SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  return static_cast<short>(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, index, 0)));
}

// Lets the dialog paint and handle what it posted.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

// The script of one display: at each screen (button 1 enabled) `step`
// reads it and acts; a timer in the dialog's own message loop runs it.
std::vector<Shown> Screens;
std::function<void(HWND, const Shown &)> Step;
int Ticks = 0;

void CALLBACK RunScript(HWND, UINT, UINT_PTR, DWORD) {
  const HWND dialog = FindThreadDialog();
  if (++Ticks > 400) {  // 20 seconds: something is stuck
    if (dialog) EndDialog(dialog, 0);
    return;
  }
  if (!dialog || !IsWindowEnabled(GetDlgItem(dialog, IDC_DISP_MORE))) return;
  Shown shown{ItemText(dialog, IDC_DISP_HEADING),
              ItemText(dialog, IDC_DISP_DATA),
              ItemText(dialog, IDC_STATUS),
              ItemText(dialog, IDC_DISP_MORE),
              IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE,
              Host().Functions.size()};
  if (!Screens.empty() && Screens.back().HostCalls == shown.HostCalls && Screens.back().Button == shown.Button &&
      Screens.back().Status == shown.Status)
    return;  // already seen
  Screens.push_back(shown);
  Step(dialog, shown);
}

void Press(HWND dialog, int button) { PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0); }

// NAME 40 characters, AMOUNT zoned 9,2, NOTE 60 characters, CODE hex 2: a
// line of 120 characters, wider than the data area; 69 lines reach 8192.
class DisplayDialogTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    PlainRecords();
    ProgramInstance = LanguageLibrary = GetModuleHandleA(nullptr);
    ScrollNotificationMessage = RegisterWindowMessageA("MyScrollNotificationMsg");
    CurrentRequest.OutputDevice = kOutputDisplay;
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 40), MakeTemplate(TF_HOST_ZONED, "AMOUNT", 9, 2),
                        MakeTemplate(TF_HOST_CHARACTER, "NOTE", 60), MakeTemplate(TF_HOST_HEX, "CODE", 2)};
    Screens.clear();
    Ticks = 0;
  }
  static std::string Record(int n) {
    std::string name = "Customer " + std::to_string(n);
    name.resize(40, ' ');
    std::string amount = "00012345";
    amount += static_cast<char>(0xD0 + n % 10);  // negative
    for (char &c : amount)
      if (c >= '0' && c <= '9') c = static_cast<char>(0xF0 + (c - '0'));
    return name + amount + std::string(59, 'n') + 'e' + "\x0A\xFF";
  }
  static std::string Line(int n) {
    std::string name = "Customer " + std::to_string(n);
    name.resize(40, ' ');
    return name + "\t   -1234.5" + std::string(1, static_cast<char>('0' + n % 10)) + "\t" + std::string(59, 'n') +
           "e\t0AFF\r\n";
  }
  void Records(int count) {
    for (int i = 1; i <= count; ++i) Host().Records.push_back(Record(i));
  }
  void Run(const std::function<void(HWND, const Shown &)> &step) {
    Step = step;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunScript);
    StartTransfer(CurrentRun, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_EQ(nullptr, FindThreadDialog());
  }
  int RecordCalls() const {
    int n = 0;
    for (BYTE f : Host().Functions) n += f == TF_GET_RECORDS;
    return n;
  }
  int Closes() const {
    int n = 0;
    for (BYTE f : Host().Functions) n += f == TF_CLOSE_TRANSFER;
    return n;
  }
};

TEST_F(DisplayDialogTest, ScreensWithMoreUntilTheEndOfData) {
  Records(150);
  std::vector<std::pair<int, int>> alignment;  // heading and data x after each scroll
  int unscrolled = 0;
  Run([&](HWND dialog, const Shown &shown) {
    if (shown.Button == "&More" && Screens.size() == 1) {
      // The heading follows the data as it scrolls: lines, pages, the thumb.
      const HWND heading = GetDlgItem(dialog, IDC_DISP_HEADING), data = GetDlgItem(dialog, IDC_DISP_DATA);
      unscrolled = FirstCharacterX(data);
      const WPARAM scrolls[] = {SB_LINERIGHT, SB_LINERIGHT,
                                SB_LINERIGHT, SB_PAGERIGHT,
                                SB_LINELEFT,  MAKEWPARAM(SB_THUMBPOSITION, 200),
                                SB_PAGELEFT,  MAKEWPARAM(SB_THUMBPOSITION, 0)};
      for (WPARAM scroll : scrolls) {
        SendMessageA(data, WM_HSCROLL, scroll, 0);
        SendMessageA(data, WM_HSCROLL, SB_ENDSCROLL, 0);
        UpdateWindow(data);
        Settle();
        alignment.emplace_back(FirstCharacterX(heading), FirstCharacterX(data));
      }
    }
    Press(dialog, IDC_DISP_MORE);  // the next screen, or OK at the end
  });
  // Two screens with More, the last one with OK.
  ASSERT_EQ(3u, Screens.size());
  std::string expected;
  for (int i = 1; i <= 69; ++i) expected += Line(i);
  EXPECT_EQ(expected, Screens[0].Data);
  EXPECT_EQ("NAME" + std::string(36, ' ') + "\t     AMOUNT\tNOTE" + std::string(56, ' ') + "\tCODE\r\n",
            Screens[0].Heading);
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_EQ("&More", Screens[s].Button) << s;
    EXPECT_EQ("", Screens[s].Status) << s;
    EXPECT_TRUE(Screens[s].CancelEnabled) << s;
  }
  expected.clear();
  for (int i = 70; i <= 138; ++i) expected += Line(i);
  EXPECT_EQ(expected, Screens[1].Data);
  expected.clear();
  for (int i = 139; i <= 150; ++i) expected += Line(i);
  EXPECT_EQ(expected, Screens[2].Data);
  EXPECT_EQ("&OK", Screens[2].Button);
  EXPECT_EQ("File received.", Screens[2].Status);
  EXPECT_FALSE(Screens[2].CancelEnabled);
  EXPECT_EQ(150, RecordCalls() - 1);  // and the one that said end of data
  EXPECT_EQ(1, Closes());

  ASSERT_EQ(8u, alignment.size());
  bool scrolled = false;
  for (size_t i = 0; i < alignment.size(); ++i) {
    EXPECT_NEAR(alignment[i].first, alignment[i].second, 5) << "scroll " << i;
    scrolled = scrolled || alignment[i].second < unscrolled - 20;
  }
  EXPECT_TRUE(scrolled) << "the data area scrolled";
}

// A large result: More three times, then Cancel between screens ends the
// display at once; the host was asked only for the records shown.
TEST_F(DisplayDialogTest, CancelBetweenScreens) {
  Records(1);
  Host().RepeatFirstRecord = 1000000;
  Program().Answers = {IDYES};
  Run([&](HWND dialog, const Shown &shown) {
    if (shown.Button != "&More") {
      Press(dialog, IDC_DISP_MORE);  // OK
      return;
    }
    Press(dialog, Screens.size() < 4 ? IDC_DISP_MORE : IDCANCEL);
  });
  ASSERT_EQ(5u, Screens.size());
  EXPECT_EQ("File transfer cancelled.", Screens[4].Status);
  EXPECT_EQ("&OK", Screens[4].Button);
  EXPECT_FALSE(Screens[4].CancelEnabled);
  EXPECT_EQ(Screens[3].Data, Screens[4].Data) << "the last screen stays";
  EXPECT_EQ(4 * 69, RecordCalls());
  EXPECT_EQ(1, Closes());
  ASSERT_EQ(1u, Program().Messages.size());
  EXPECT_EQ("Cancel file transfer?", Program().Messages[0].Text);
}

// Nothing to show: the notice, "File received.", and the dialog closes by itself.
TEST_F(DisplayDialogTest, NoRecordsClosesAfterTheNotice) {
  Run([](HWND, const Shown &) {});
  ASSERT_EQ(1u, Program().Messages.size());
  EXPECT_EQ(FakeText(IDS_NO_RECORDS), Program().Messages[0].Text);
  EXPECT_EQ(unsigned(MB_OK | MB_ICONINFORMATION), Program().Messages[0].Type);
  EXPECT_EQ(1, Closes());
}

// The host refuses the statement: no text, the dialog closes by itself and
// the closed statement is not closed again.
TEST_F(DisplayDialogTest, RefusedStatementClosesTheDialog) {
  Host().OpenRc = TF_RC_HOST_ERROR;
  Run([](HWND, const Shown &) {});
  EXPECT_EQ(0, RecordCalls());
  EXPECT_EQ(1, Closes());
}

}  // namespace

}  // namespace tarn::program
