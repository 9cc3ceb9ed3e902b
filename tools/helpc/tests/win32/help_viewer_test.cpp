// TARNXFRH.US in Wine's help viewer, asked for as a user asks: F1 in each
// window and each Help button of TARNXFR.EXE open the viewer (winhlp32, which
// WinHelp starts) on the topic of that window, read back from the viewer's
// text; the Help menu's items do what they say; closing the program closes
// the viewer.
#include <algorithm>

#include "help_viewer.h"
#include "resource_ids.h"

namespace {

using namespace tarnxfr_test;

const char kDownloadCaption[] = "AS/400 To Personal Computer (Download)";
const char kUploadCaption[] = "Personal Computer To AS/400 (Upload)";

class HelpViewer : public DrivenTarnxfr {
 protected:
  void SetUp() override {
    DrivenTarnxfr::SetUp();
    ProvideLibraries(Libraries::Mode1);
    ASSERT_TRUE(Exists(App("TARNXFRH.US"))) << "the help file is not built";
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=No\r\n");
    // A viewer left by another test would look for the file where it started.
    ASSERT_TRUE(CloseViewers()) << "a help viewer stayed open";
  }
  void TearDown() override {
    if (process_.hProcess) Stop();
    // HELP_QUIT when the main window goes ends the viewer.
    EXPECT_TRUE(WaitFor([] { return Viewers().empty(); })) << "the help viewer stayed after the program ended";
    CloseViewers();
    DrivenTarnxfr::TearDown();
  }

  void ExpectTopic(const std::string &title, const std::string &asked) { EXPECT_TRUE(ShowsTopic(title)) << asked; }

  // Puts the viewer on another topic, so that the next request is seen.
  void LeaveTopic() {
    ASSERT_TRUE(WinHelpA(main_, App("TARNXFRH.US").c_str(), HELP_CONTEXT, 600));
    ExpectTopic("File Transfer Options", "the test's own request");
  }

  // F1 in the dialog, then (when it has one) its Help button.
  void ExpectDialogHelp(const Dialog &dialog, const std::string &title, bool helpButton = true) {
    ASSERT_TRUE(dialog.Open());
    PostMessageA(dialog.Control(IDCANCEL) ? dialog.Control(IDCANCEL) : dialog.Control(IDC_CLOSE), WM_KEYDOWN, VK_F1, 0);
    ExpectTopic(title, "F1 in \"" + dialog.Caption() + "\"");
    if (!helpButton) return;
    LeaveTopic();
    dialog.Press(IDC_HELP_BUTTON);
    ExpectTopic(title, "Help in \"" + dialog.Caption() + "\"");
  }

  void Close(const Dialog &dialog, int button) {
    dialog.Press(button);
    EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  }
};

TEST_F(HelpViewer, F1InTheMainWindowAndItsMenus) {
  Launch();
  PostMessageA(main_, WM_KEYDOWN, VK_F1, 0);
  ExpectTopic("Contents", "F1 in the main window");
  PostMessageA(main_, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  ASSERT_TRUE(WaitFor([&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(process_.dwThreadId, &info) && (info.flags & GUI_INMENUMODE);
  })) << "the File menu did not open";
  PostMessageA(main_, WM_KEYDOWN, VK_F1, 0);
  ExpectTopic("The main window", "F1 in the File menu");
  SendMessageA(main_, WM_CANCELMODE, 0, 0);
}

TEST_F(HelpViewer, EachDownloadDialogShowsItsTopic) {
  Launch();
  Command(IDM_OPTIONS_DOWNLOAD);
  Command(IDM_EDIT);
  Dialog download = WaitDialog(kDownloadCaption);
  ExpectDialogHelp(download, "The download request dialog");

  download.Click(IDC_DL_DISK);
  download.Press(IDC_DL_OPTIONS);
  Dialog disk = WaitDialog("Disk Output Options");
  ExpectDialogHelp(disk, "Disk Output Options");
  disk.Click(IDC_PCFT_CSV);
  disk.Press(IDC_TABLE_OPTIONS);
  Dialog table = WaitDialog("Spreadsheet File Options");
  ExpectDialogHelp(table, "Spreadsheet File Options", false);
  Close(table, IDCANCEL);
  Close(disk, IDCANCEL);

  download.Click(IDC_DL_PRINTER);
  download.Press(IDC_DL_OPTIONS);
  Dialog print = WaitDialog("Print Output Options");
  ExpectDialogHelp(print, "Print Output Options");
  Close(print, IDCANCEL);
  // Back in the request dialog its own context counts again.
  LeaveTopic();
  PostMessageA(download.Control(IDC_CLOSE), WM_KEYDOWN, VK_F1, 0);
  ExpectTopic("The download request dialog", "F1 after the options");
  // Closing a request dialog closes the viewer.
  Close(download, IDC_CLOSE);
  EXPECT_TRUE(WaitFor([] { return Viewers().empty(); })) << "the viewer stayed after the dialog closed";
}

TEST_F(HelpViewer, UploadAndTransferOptionsShowTheirTopics) {
  Launch();
  Command(IDM_OPTIONS_UPLOAD);
  Command(IDM_EDIT);
  Dialog upload = WaitDialog(kUploadCaption);
  ExpectDialogHelp(upload, "The upload request dialog");
  Close(upload, IDC_CLOSE);

  Command(IDM_OPTIONS_OPTIONS);
  Dialog options = WaitDialog("File Transfer Options");
  ASSERT_TRUE(options.Open());
  PostMessageA(options.Control(IDCANCEL), WM_KEYDOWN, VK_F1, 0);
  ExpectTopic("File Transfer Options", "F1 in File Transfer Options");
  ASSERT_TRUE(WinHelpA(main_, App("TARNXFRH.US").c_str(), HELP_CONTENTS, 0));
  ExpectTopic("Contents", "the test's own request");
  options.Press(IDC_HELP_BUTTON);
  ExpectTopic("File Transfer Options", "Help in File Transfer Options");
  Close(options, IDCANCEL);
}

// Contents shows the contents; How to Use Help asks the viewer for Windows'
// help on help, WINHELP.HLP (which Wine does not ship: the viewer says so);
// About shows the About box.
TEST_F(HelpViewer, TheHelpMenu) {
  Launch();
  Command(IDM_HELP_CONTENTS);
  ExpectTopic("Contents", "Help, Contents");
  LeaveTopic();
  Command(IDM_HELP_CONTENTS);
  ExpectTopic("Contents", "Help, Contents again");
  Command(IDM_HELP_HOW_TO_USE);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = ViewerBox()) != nullptr; })) << "How to Use Help showed nothing";
  EXPECT_NE(std::string::npos, Dialog::Text(GetDlgItem(box, 0xFFFF)).find("winhelp.hlp"))
      << Dialog::Text(GetDlgItem(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, GetDlgItem(box, IDNO) ? IDNO : IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  // The About box has no topic of its own: F1 there tells of the main window.
  Command(IDM_HELP_ABOUT);
  Dialog about = WaitDialog("About Tarnview Transfer");
  ASSERT_TRUE(about.Open());
  PostMessageA(about.Control(IDOK), WM_KEYDOWN, VK_F1, 0);
  ExpectTopic("The main window", "F1 in the About box");
  Close(about, IDOK);
}

// The viewer's Index button lists the help's keywords (the index that
// Search for Help On asks for; Wine's viewer takes that request only from
// its own button), and choosing one opens its topic.
TEST_F(HelpViewer, TheKeywordIndexLeadsToTheTopics) {
  Launch();
  Command(IDM_HELP_CONTENTS);
  ExpectTopic("Contents", "Help, Contents");
  HWND index = ChildOf(Viewers().front(), "Button", "Index");
  ASSERT_TRUE(index) << "the viewer has no Index button";
  PostMessageA(index, BM_CLICK, 0, 0);
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    DWORD process = 0;
    GetWindowThreadProcessId(Viewers().front(), &process);
    WindowsOf of{process, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
    for (HWND window : of.Windows)
      if (ClassOf(window) == "#32770" && (list = ChildOf(window, "ListBox")) != nullptr) break;
    return list && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0;
  })) << "no keyword list";
  std::vector<std::string> keywords;
  for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    wchar_t text[256] = L"";
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    char narrow[256] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    keywords.push_back(narrow);
  }
  for (const char *keyword : {"FROM", "JOIN BY", "PC file type", "batch mode", "Spreadsheet File Options"})
    EXPECT_NE(keywords.end(), std::find(keywords.begin(), keywords.end(), keyword)) << keyword;
  const auto join = std::find(keywords.begin(), keywords.end(), "JOIN BY");
  ASSERT_NE(keywords.end(), join);
  HWND sheet = GetAncestor(list, GA_ROOT);
  SendMessageW(list, LB_SETCURSEL, join - keywords.begin(), 0);
  PostMessageA(sheet, WM_COMMAND, IDOK, 0);
  ExpectTopic("JOIN BY: files joined by their fields", "the index entry JOIN BY");
}

}  // namespace
