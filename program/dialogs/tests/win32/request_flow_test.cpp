// A user's whole job in TARNXFR.EXE under Wine, with the suite's own
// providers against the host server the test fixture started: a download
// request made from nothing in the dialogs, saved, reopened from the recent
// files after a restart and run with the progress dialog; the same file
// then run unattended. And the document commands around it: unsaved
// changes, the direction, a bad request file, a folder that cannot be
// written, a second instance.
#include "host_session.h"
#include "resource_ids.h"

namespace {

using namespace tarnxfr_test;

const char kSaveCaption[] = "Save Transfer Request File";
const char kOpenCaption[] = "Open Transfer Request File";

class UserSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    for (const char *name : {"CUST.TTO", "CUST.TXT", "CUST.FDF"}) DeleteFileA(Path(name).c_str());
  }

  // A download of SALES/CUSTOMER to CUST.TXT typed into a new request.
  void MakeRequest() {
    Command(IDM_FILE_NEW);
    Dialog dialog = WaitDialog(kDownloadCaption);
    ASSERT_TRUE(dialog.Open());
    dialog.Type(IDC_DESCRIPTION, "Customers for the mailing");
    dialog.Type(IDC_HOSTFILE, "SALES/CUSTOMER");
    dialog.Type(IDC_DL_WHERE, "CUSTNO < 1006");
    dialog.Type(IDC_DL_ORDERBY, "CUSTNO");
    dialog.Click(IDC_DL_DISK);
    dialog.Type(IDC_PCFILE, Path("CUST.TXT"));
    dialog.Press(IDC_CLOSE);
    ASSERT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  }
};

TEST_F(UserSession, RequestMadeSavedReopenedAndRun) {
  Launch();
  MakeRequest();
  Command(IDM_FILE_SAVE);  // untitled: asks for a name
  ChooseFile(kSaveCaption, Path("CUST.TTO"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(main_) == "Tarnview Transfer - CUST.TTO"; })) << TextOf(main_);
  Command(IDM_FILE_EXIT);  // saved: no question
  ASSERT_TRUE(Ended());
  Stop();
  EXPECT_EQ(Path("CUST.TTO"), ProfileNow("FTS", "File1"));
  const std::string saved = ReadAll(Path("CUST.TTO"));
  EXPECT_EQ(0u, saved.find("TRTOPC\r\nCustomers for the mailing\r\nFROM        SALES/CUSTOMER\r\n")) << saved;

  // A new start: the recent file brings the request back into its dialog.
  Launch();
  Command(IDM_RECENT_FIRST);
  Dialog dialog = WaitDialog(kDownloadCaption);
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ("Tarnview Transfer - CUST.TTO", TextOf(main_));
  EXPECT_EQ("SALES/CUSTOMER", dialog.Text(IDC_HOSTFILE));
  EXPECT_EQ("CUSTNO < 1006", dialog.Text(IDC_DL_WHERE));
  EXPECT_EQ(Path("CUST.TXT"), dialog.Text(IDC_PCFILE));
  EXPECT_EQ("S1", dialog.Text(IDC_SYSTEM_NAME));
  RunToFileReceived(dialog);
  const std::string data = ReadAll(Path("CUST.TXT"));
  EXPECT_EQ(0u, data.find("   1001")) << data.substr(0, 200);
  EXPECT_NE(std::string::npos, data.find("   1005")) << data;
  EXPECT_EQ(std::string::npos, data.find("   1006")) << data;
  EXPECT_TRUE(Exists(Path("CUST.FDF")));  // the description beside it
  dialog.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  Stop();

  // The file the dialogs saved runs unattended as it stands.
  DeleteFileA(Path("CUST.TXT").c_str());
  const ProgramRun batch = RunProgram(Path("CUST.TTO"), false);
  EXPECT_TRUE(batch.Exited);
  for (const Box &box : batch.Boxes) ADD_FAILURE() << "box: " << box.Text;
  EXPECT_EQ(data, ReadAll(Path("CUST.TXT"))) << LogText();
}

// Closing with unsaved changes: Cancel keeps the program, Save asks for a
// name (cancelled: the program stays), Discard ends it.
TEST_F(UserSession, ClosingWithUnsavedChanges) {
  Launch();
  MakeRequest();
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ("Save current changes?", AnswerBox(IDCANCEL).Text);
  EXPECT_FALSE(Ended(500));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ("Save current changes?", AnswerBox(IDYES).Text);
  CancelFile(kSaveCaption);
  EXPECT_FALSE(Ended(500));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ("Save current changes?", AnswerBox(IDNO).Text);
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(Exists(Path("CUST.TTO")));
}

// Switching the direction with unsaved changes and Cancel keeps the
// download; the same direction again does nothing.
TEST_F(UserSession, DirectionSwitchKeepsTheDocumentOnCancel) {
  Launch();
  MakeRequest();
  Command(IDM_OPTIONS_DOWNLOAD);  // already: no question
  Command(IDM_OPTIONS_UPLOAD);
  EXPECT_EQ("Save current changes?", AnswerBox(IDCANCEL).Text);
  Command(IDM_EDIT);
  Dialog dialog = WaitDialog(kDownloadCaption);
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ("SALES/CUSTOMER", dialog.Text(IDC_HOSTFILE));
  dialog.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  EXPECT_EQ(MF_CHECKED, GetMenuState(GetMenu(main_), IDM_OPTIONS_DOWNLOAD, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(UserSession, BadRequestFileFromTheMenu) {
  WriteAll(Path("CUST.TTO"), "TRTOPC\r\nonly two lines\r\n");
  Launch();
  Command(IDM_FILE_OPEN);
  ChooseFile(kOpenCaption, Path("CUST.TTO"));
  const Box box = AnswerBox();
  EXPECT_EQ(0u, box.Text.find("Transfer request file C:\\TARNDLG\\CUST.TTO format is invalid.")) << box.Text;
  EXPECT_EQ("Tarnview Transfer - (untitled)", TextOf(main_));
  EXPECT_EQ(nullptr, FindWindowOf("#32770", kDownloadCaption));
}

// A request file another program holds open without sharing cannot be
// written: the failure is reported and the request stays unsaved.
TEST_F(UserSession, SaveToAFileThatCannotBeWritten) {
  const std::string locked = Path("LOCKED.TTO");
  WriteAll(locked, "held");
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  Launch();
  MakeRequest();
  Command(IDM_FILE_SAVE_AS);
  ChooseFile(kSaveCaption, locked);
  const Box box = AnswerBox();
  EXPECT_EQ(0u, box.Text.find("Error writing file " + locked + ":\r\n")) << box.Text;
  CloseHandle(holder);
  EXPECT_EQ("held", ReadAll(locked));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ("Save current changes?", AnswerBox(IDNO).Text);
  EXPECT_TRUE(Ended());
}

TEST_F(UserSession, RecentFileOfTheOpenDocumentOnlyReopensItsDialog) {
  Launch();
  MakeRequest();
  Command(IDM_FILE_SAVE_AS);
  ChooseFile(kSaveCaption, Path("CUST.TTO"));
  ASSERT_TRUE(WaitFor([&] { return TextOf(main_) == "Tarnview Transfer - CUST.TTO"; }));
  WriteAll(Path("CUST.TTO"), "changed behind the program's back");
  Command(IDM_RECENT_FIRST);
  Dialog dialog = WaitDialog(kDownloadCaption);
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ("SALES/CUSTOMER", dialog.Text(IDC_HOSTFILE));  // not read again
  EXPECT_EQ(nullptr, FindBox());
}

// New and a switch of direction leave a saved document untitled: the title
// says so and Save asks for a name rather than writing the old file.
TEST_F(UserSession, NewDocumentForgetsTheSavedName) {
  const struct {
    const char *name;
    WORD command;
    const char *dialogCaption;  // the request dialog the command opens, or none
  } cases[] = {
      {"new", IDM_FILE_NEW, kDownloadCaption},
      {"direction", IDM_OPTIONS_UPLOAD, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(Path("CUST.TTO").c_str());
    Launch();
    MakeRequest();
    Command(IDM_FILE_SAVE_AS);
    ChooseFile(kSaveCaption, Path("CUST.TTO"));
    ASSERT_TRUE(WaitFor([&] { return TextOf(main_) == "Tarnview Transfer - CUST.TTO"; }));
    const std::string saved = ReadAll(Path("CUST.TTO"));
    Command(c.command);  // saved: no question
    if (c.dialogCaption) {
      Dialog dialog = WaitDialog(c.dialogCaption);
      ASSERT_TRUE(dialog.Open());
      dialog.Press(IDC_CLOSE);
      ASSERT_TRUE(WaitFor([&] { return !dialog.Open(); }));
    }
    EXPECT_TRUE(WaitFor([&] { return TextOf(main_) == "Tarnview Transfer - (untitled)"; })) << TextOf(main_);
    Command(IDM_FILE_SAVE);
    Dialog files = WaitDialog(kSaveCaption);
    EXPECT_TRUE(files.Open()) << "Save did not ask for a name";
    CancelFile(kSaveCaption);
    EXPECT_EQ(saved, ReadAll(Path("CUST.TTO")));
    Stop();
  }
}

TEST_F(UserSession, SecondInstanceLeavesTheFirst) {
  Launch();
  const ProgramRun second = RunProgram("", false);
  EXPECT_TRUE(second.Exited);
  EXPECT_FALSE(second.Main.Seen);
  EXPECT_TRUE(IsWindow(main_));
}

}  // namespace
