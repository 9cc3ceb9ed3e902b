// The pictures of TARNXFR's main window, its menus and its dialogs, each
// filled with a realistic request. Not a test: tools/screens/make-screens.sh
// runs it under Xvfb. For each picture it arranges the windows, writes
// NAME.ready (the window's screen rectangle "left top width height") into
// TARN_SCREENS_DIR and waits for NAME.taken from the script.
#include <cstdlib>

#include "dialog_driver.h"
#include "resource_ids.h"
#include "screen_taking.h"

namespace {

using namespace tarnxfr_test;

// Walks the running program through its menus and dialogs and stops at each one for a picture.
// SetUp lays out sample files and settings before the test launches the program, and the test then
// opens one window at a time. Take holds the test until the script has answered, so the window
// stays still while the screen is cropped. Each dialog is closed, and seen to be gone, before the
// next command goes out.
class Screens : public DrivenTarnxfr {
 protected:
  // The skip returns from SetUp before folder_ is assigned, so a null pointer never reaches the
  // string and the test body does not run.
  void SetUp() override {
    DrivenTarnxfr::SetUp();
    const char *folder = std::getenv("TARN_SCREENS_DIR");
    if (!folder) GTEST_SKIP() << "TARN_SCREENS_DIR is not set";
    folder_ = folder;
    ProvideLibraries(Libraries::Mode1);
    CreateDirectoryA("C:\\SALES", nullptr);
    WriteAll("C:\\SALES\\PARTS.TXT", "A-1001  Hex bolt M8\r\n");
    WriteAll("C:\\SALES\\PARTS.FDF", "PCFDF\r\nPCFT 1\r\nPCFL PARTNO 1 8\r\nPCFL DESCR 1 40\r\n");
    Settings(
        "[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=Yes\r\nWindow=16 16 656 456 1\r\n"
        "File1=C:\\SALES\\CUSTOMER.TTO\r\nFile2=C:\\SALES\\PARTS.TFR\r\nFile3=C:\\SALES\\ORDERS.TTO\r\n");
  }

  // Waits until the script has taken the picture of `window`.
  void Take(const char *name, HWND window) { TakeScreen(folder_, name, window); }

  // The menu command is posted because the window stays in its menu loop until the menu closes; a
  // sent message would not return in time for the picture.
  void Menu(const char *name, char mnemonic) {
    PostMessageA(main_, WM_SYSCOMMAND, SC_KEYMENU, mnemonic);
    Sleep(300);
    Take(name, main_);
    // The first Escape closes the drop-down and the second leaves the menu bar; WM_CANCELMODE then
    // ends any menu mode that is left.
    PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(main_, WM_CANCELMODE, 0, 0);
    Sleep(200);
  }

  // Waiting for the dialog to go keeps the next command from reaching a main window that a modal
  // dialog still disables.
  void Close(const Dialog &dialog, int button) {
    dialog.Press(button);
    EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  }

  std::string folder_;
};

TEST_F(Screens, MainWindowAndDialogs) {
  Launch();
  Sleep(500);
  Menu("menu-file", 'f');
  Menu("menu-options", 'o');
  Menu("menu-help", 'h');

  Command(IDM_FILE_NEW);
  Dialog download = WaitDialog("AS/400 To Personal Computer (Download)");
  ASSERT_TRUE(download.Open());
  download.Type(IDC_DESCRIPTION, "Customers with open balances");
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER, SALES/ORDERS");
  download.Type(IDC_DL_JOINBY, "CUSTOMER.CUSTNO = ORDERS.CUSTNO");
  download.Type(IDC_DL_SELECT, "CUSTOMER.CUSTNO, NAME, CITY, SUM(AMOUNT)");
  download.Type(IDC_DL_WHERE, "BALANCE > 0 AND COUNTRY = 'US'");
  download.Type(IDC_DL_GROUPBY, "CUSTOMER.CUSTNO, NAME, CITY");
  download.Type(IDC_DL_HAVING, "SUM(AMOUNT) > 1000");
  download.Type(IDC_DL_ORDERBY, "CITY, NAME");
  download.Click(IDC_DL_DISK);
  download.Type(IDC_PCFILE, "C:\\SALES\\BALANCES.TXT");
  // Focus on the Run button keeps the caret and any text selection out of the picture.
  download.FocusOn(IDC_RUN);
  download.Settle();
  Take("download", download.Window());

  download.Press(IDC_DL_OPTIONS);
  Dialog disk = WaitDialog("Disk Output Options");
  disk.Click(IDC_DO_REPLACE);
  Take("disk-options", disk.Window());
  Close(disk, IDOK);

  // With the printer chosen, the same Options button leads to the print options instead of the
  // disk options.
  download.Click(IDC_DL_PRINTER);
  download.Press(IDC_DL_OPTIONS);
  Dialog print = WaitDialog("Print Output Options");
  print.Click(IDC_PO_LINE_132);
  Take("print-options", print.Window());
  Close(print, IDCANCEL);
  Close(download, IDC_CLOSE);

  Command(IDM_OPTIONS_UPLOAD);
  AnswerBox(IDNO);  // the download is not saved
  Command(IDM_EDIT);
  Dialog upload = WaitDialog("Personal Computer To AS/400 (Upload)");
  ASSERT_TRUE(upload.Open());
  upload.Type(IDC_DESCRIPTION, "Price list for the spring catalogue");
  upload.Type(IDC_PCFILE, "C:\\SALES\\PARTS.TXT");
  upload.Type(IDC_HOSTFILE, "SALES/PARTS(SPRING)");
  // Clicked before the reference file and the texts are typed, so the dialog has already applied
  // its enabling rules to those fields.
  upload.Click(IDC_UL_CREATE_FILES);
  upload.Type(IDC_UL_REFFILE, "SALES/PARTREF");
  upload.Type(IDC_UL_FILETEXT, "Parts and prices");
  upload.Type(IDC_UL_MEMBERTEXT, "Spring catalogue");
  upload.FocusOn(IDC_RUN);
  upload.Settle();
  Take("upload", upload.Window());
  Close(upload, IDC_CLOSE);

  Command(IDM_OPTIONS_OPTIONS);
  Dialog options = WaitDialog("File Transfer Options");
  Take("transfer-options", options.Window());
  Close(options, IDCANCEL);

  Command(IDM_HELP_ABOUT);
  Dialog about = WaitDialog("About Tarnview Transfer");
  Take("about", about.Window());
  Close(about, IDOK);
}

}  // namespace
