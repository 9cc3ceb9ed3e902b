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
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // One file per test: CTest runs the tests side by side.
    path = std::string(folder) + "tarn_progress_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           ".txt";
    DeleteFileA(path.c_str());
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
  void TearDown() override { DeleteFileA(path.c_str()); }
  std::string path;
};

TEST_F(ProgressDialogTest, CompletedRunWaitsForOk) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndPressOk);
  StartTransfer(nullptr);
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
  Program().Answers = {IDYES};
  Host().BeforeRecord = [](size_t i) {
    if (i == 1) SendMessageA(FindThreadDialog(), WM_COMMAND, IDC_ST_BUTTON, 0);
  };
  StartTransfer(nullptr);  // closes by itself
  EXPECT_TRUE(TransferCancelled);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Cancel file transfer?");
  EXPECT_EQ(Program().Messages[0].Caption, "File Transfer in Progress");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_YESNO | MB_ICONQUESTION));
  int records = 0;
  for (BYTE f : Host().Functions) records += f == TF_GET_RECORDS;
  EXPECT_EQ(records, 2);
}

TEST_F(ProgressDialogTest, FileErrorIsReportedAndTheDialogCloses) {
  CurrentRequest.PcFile = "Z:\\nonexistent-folder\\out.txt";
  StartTransfer(nullptr);
  ASSERT_EQ(Program().FileErrors.size(), 1u);
  EXPECT_EQ(Program().FileErrors[0].Number, 97u);
  EXPECT_EQ(Program().FileErrors[0].Path, "Z:\\nonexistent-folder\\out.txt");
  EXPECT_EQ(Program().FileErrors[0].Code, 4096u + 3);
}

TEST_F(ProgressDialogTest, BatchRunClosesWhenDone) {
  BatchMode = true;
  StartTransfer(nullptr);
  char text[8] = "";
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const size_t n = std::fread(text, 1, sizeof text, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "ABC\r\nABC");
}

TEST_F(ProgressDialogTest, RequestWithoutFilesDoesNotStart) {
  CurrentRequest.HostFile = "";
  StartTransfer(nullptr);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, FakeText(IDS_NEED_FROM_HOST_FILE));
  EXPECT_TRUE(Host().Functions.empty());
}

}  // namespace

}  // namespace tarn::program
