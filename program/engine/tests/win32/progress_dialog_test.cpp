// StartTransfer and the progress dialog under Wine, with the scripted host:
// the run starts when the dialog is shown, a completed interactive run
// waits for OK, Cancel asks and stops, failed and batch runs close by themselves.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../fake_program.h"
#include "gauge.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "resource_ids.h"
#include "thread_dialog.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

// The program's instance handles, which the Windows side of the core owns.
HINSTANCE ProgramInstance = nullptr;
HINSTANCE LanguageLibrary = nullptr;
UINT ScrollNotificationMessage = 0;

namespace {

// What the dialog showed once its run had finished, read by a timer in the
// dialog's own message loop, which then presses the button.
struct FinalView {
  bool Seen = false;
  std::string Caption, Button, Status, Records, RecordsLabel;
};
FinalView Final;
int TimerTicks = 0;

void CALLBACK ReadAndPressOk(HWND, UINT, UINT_PTR, DWORD) {
  const HWND dialog = FindThreadDialog();
  if (!dialog) return;
  ++TimerTicks;
  if (ItemText(dialog, IDC_ST_BUTTON) != "&OK" && TimerTicks < 200) return;
  char caption[256];
  GetWindowTextA(dialog, caption, sizeof caption);
  Final = {true,
           caption,
           ItemText(dialog, IDC_ST_BUTTON),
           ItemText(dialog, IDC_STATUS),
           ItemText(dialog, IDC_ST_RECORDS_DONE),
           ItemText(dialog, IDC_ST_RECORDS_LABEL)};
  PostMessageA(dialog, WM_COMMAND, IDC_ST_BUTTON, 0);
}

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram();
    ProgramInstance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterGaugeClass(ProgramInstance));
    char temporary[MAX_PATH];
    GetTempPathA(sizeof temporary, temporary);
    // One folder per test: CTest runs the tests side by side.
    folder =
        std::string(temporary) + "tarn_progress_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : folder)
      if (c == '/') c = '_';  // parameterised tests
    CreateDirectoryA(folder.c_str(), nullptr);
    path = folder + "\\OUT.TXT";
    RemoveFiles();
    Host().OptionsRc = TF_RC_OPTIONS_UNSUPPORTED;
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 3)};
    for (int i = 0; i < 5; ++i) Host().Records.push_back("\xC1\xC2\xC3");
    CurrentRequest.HostFile = "LIB/FILE";
    CurrentRequest.PcFile = path;
    CurrentRequest.ReplaceFile = kYes;
    CurrentRequest.SaveFdf = kNo;
    Final = FinalView();
    TimerTicks = 0;
  }
  void TearDown() override {
    RemoveFiles();
    RemoveDirectoryA(folder.c_str());
  }
  void RemoveFiles() const {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
  void WriteEarlierFile() const {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("earlier", f);
    std::fclose(f);
  }
  std::string Output() const {
    char text[64] = "";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "(none)";
    const size_t n = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    return std::string(text, n);
  }
  // The temporary files the run left in the folder.
  int TemporaryFiles() const {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*.TMP").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int n = 1;
    while (FindNextFileA(search, &found)) ++n;
    FindClose(search);
    return n;
  }
  int RecordCalls() const {
    int n = 0;
    for (BYTE f : Host().Functions) n += f == TF_GET_RECORDS;
    return n;
  }
  std::string folder, path;
};

TEST_F(ProgressDialogTest, CompletedRunWaitsForOk) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndPressOk);
  StartTransfer(CurrentRun, nullptr);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(Final.Seen);
  EXPECT_EQ(Final.Caption, "File Transfer Progress - AS/400 to PC (Download)");
  EXPECT_EQ(Final.Button, "&OK");
  EXPECT_EQ(Final.Status, "File received.");
  EXPECT_EQ(Final.Records, "         5");
  EXPECT_EQ(Final.RecordsLabel, "Records");
  EXPECT_EQ(FindThreadDialog(), nullptr);
}

TEST_F(ProgressDialogTest, CancelAsksAndStopsTheRun) {
  WriteEarlierFile();
  Program().Answers = {IDYES};
  Host().BeforeRecord = [](size_t i) {
    if (i == 1) SendMessageA(FindThreadDialog(), WM_COMMAND, IDC_ST_BUTTON, 0);
  };
  StartTransfer(CurrentRun, nullptr);  // closes by itself
  EXPECT_TRUE(TransferCancelled);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Cancel file transfer?");
  EXPECT_EQ(Program().Messages[0].Caption, "File Transfer in Progress");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(RecordCalls(), 2);
  EXPECT_EQ(Output(), "earlier");
  EXPECT_EQ(TemporaryFiles(), 0);
}

// A file another program holds open: from before the run (true), refused
// before the first record, as creating it in place would be; from during
// the run (false), the new file cannot take its name.
class FileInUseTest : public ProgressDialogTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Hold() { held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }
  void TearDown() override {
    CloseHandle(held);
    ProgressDialogTest::TearDown();
  }
  HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_P(FileInUseTest, IsKeptAndReported) {
  const bool before = GetParam();
  Settings.BatchMode = true;  // a run that completed would close too
  WriteEarlierFile();
  if (before) Hold();
  Host().BeforeRecord = [this, before](size_t i) {
    if (!before && i == 1) Hold();
  };
  StartTransfer(CurrentRun, nullptr);  // closes by itself
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_EQ(Program().FileErrors.size(), 1u);
  EXPECT_EQ(Program().FileErrors[0].Number, 97u);
  EXPECT_EQ(Program().FileErrors[0].Path, path);
  EXPECT_EQ(Program().FileErrors[0].Code, 4096u + (before ? 32 : 5));  // sharing violation, access denied
  EXPECT_EQ(RecordCalls(), before ? 0 : 6);
  CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
  EXPECT_EQ(Output(), "earlier");
  EXPECT_EQ(TemporaryFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(BeforeOrDuringTheRun, FileInUseTest, ::testing::Bool());

TEST_F(ProgressDialogTest, FileErrorIsReportedAndTheDialogCloses) {
  CurrentRequest.PcFile = "Z:\\nonexistent-folder\\out.txt";
  StartTransfer(CurrentRun, nullptr);
  ASSERT_EQ(Program().FileErrors.size(), 1u);
  EXPECT_EQ(Program().FileErrors[0].Number, 97u);
  EXPECT_EQ(Program().FileErrors[0].Path, "Z:\\nonexistent-folder\\out.txt");
  EXPECT_EQ(Program().FileErrors[0].Code, 4096u + 3);
}

TEST_F(ProgressDialogTest, BatchRunClosesWhenDone) {
  Settings.BatchMode = true;
  StartTransfer(CurrentRun, nullptr);
  EXPECT_EQ(Output().substr(0, 8), "ABC\r\nABC");
}

TEST_F(ProgressDialogTest, RequestWithoutFilesDoesNotStart) {
  CurrentRequest.HostFile = "";
  StartTransfer(CurrentRun, nullptr);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, FakeText(IDS_NEED_FROM_HOST_FILE));
  EXPECT_TRUE(Host().Functions.empty());
}

// Once an upload's close has sent the end of its data, the button neither
// asks nor cancels: it is disabled, and a press (or WM_CLOSE) changes nothing.
TEST_F(ProgressDialogTest, UploadWhoseDataAreCompleteIsNotCancelled) {
  WriteEarlierFile();         // the PC file: one line
  Settings.BatchMode = true;  // closes by itself when done
  CurrentRequest.Direction = Direction::Upload;
  CurrentRequest.UseFdf = kNo;
  CurrentRequest.PcFileType = kPcFileAsciiText;
  Host().OptionsRc = 0;
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 7)};
  bool enabled = true;
  Host().DuringClose = [&] {
    const HWND dialog = FindThreadDialog();
    enabled = IsWindowEnabled(GetDlgItem(dialog, IDC_ST_BUTTON)) != FALSE;
    SendMessageA(dialog, WM_COMMAND, IDC_ST_BUTTON, 0);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
  };
  StartTransfer(CurrentRun, nullptr);
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(Program().Messages.empty());  // no "Cancel file transfer?"
  EXPECT_FALSE(TransferCancelled);
  EXPECT_EQ(Host().Closes, 1);
  EXPECT_EQ(Host().Sent.size(), 1u);
  EXPECT_NE(Program().Log.find("File sent."), std::string::npos);
}

}  // namespace

}  // namespace tarn::program
