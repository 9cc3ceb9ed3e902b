// TARNXFR.EXE with the suite's own providers against the host server the
// test fixture started (a demonstration database), and the driving of the
// host browsers' lists, whose rows live in the program's memory.
#ifndef TARN_PROGRAM_DIALOGS_TESTS_WIN32_HOST_SESSION_H
#define TARN_PROGRAM_DIALOGS_TESTS_WIN32_HOST_SESSION_H

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "resource_ids.h"

namespace tarnxfr_test {

constexpr char kDownloadCaption[] = "AS/400 To Personal Computer (Download)";
constexpr char kProgressCaption[] = "File Transfer Progress - AS/400 to PC (Download)";

class HostSession : public DrivenTarnxfr {
 protected:
  void SetUp() override {
    DrivenTarnxfr::SetUp();
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      if (!ProvideDeliverable(name)) GTEST_SKIP() << name << " is not built";
    const std::string port = ReadAll(PortFile());
    ASSERT_FALSE(port.empty()) << "no host server";
    RouterSystems("[Systems]\r\nS1=127.0.0.1:" + port.substr(0, port.find('\n')) +
                  "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=Yes\r\n");
    CreateDirectoryA("C:\\TARNDLG", nullptr);
  }

  // The file in which the fixture that started the host left its port.
  virtual std::string PortFile() const { return tests_ + "\\dialogs_host\\port"; }

  static std::string Path(const char *name) { return std::string("C:\\TARNDLG\\") + name; }

  // The text of a row of an owner-drawn list: its item data points to it.
  std::string Row(const Dialog &dialog, int list, int index) const {
    const LRESULT data = SendMessageA(dialog.Control(list), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    std::string text;
    if (data == LB_ERR || data == 0) return text;
    char chunk[64];
    for (const char *at = reinterpret_cast<const char *>(data);; at += sizeof chunk) {
      SIZE_T got = 0;
      if (!ReadProcessMemory(process_.hProcess, at, chunk, sizeof chunk, &got) || got == 0) return text;
      for (SIZE_T i = 0; i < got; ++i) {
        if (chunk[i] == '\0') return text;
        text += chunk[i];
      }
    }
  }
  std::vector<std::string> Rows(const Dialog &dialog, int list) const {
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageA(dialog.Control(list), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) rows.push_back(Row(dialog, list, i));
    return rows;
  }
  // The first column of every row.
  std::vector<std::string> Names(const Dialog &dialog, int list) const {
    std::vector<std::string> names;
    for (const std::string &row : Rows(dialog, list)) names.push_back(row.substr(0, row.find('\t')));
    return names;
  }
  // The heading row (asked in UTF-16: Wine hands a list's text to another
  // process that way whatever the message's character set).
  static std::string Heading(const Dialog &dialog, int list) {
    wchar_t text[512] = L"";
    SendMessageW(dialog.Control(list), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    char narrow[512] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
  }

  // Presses a Browse button and waits for the browser's first listing.
  Dialog OpenBrowser(const Dialog &caller, int button, const char *caption, int list) const {
    caller.Press(button);
    Dialog browser = WaitDialog(caption);
    EXPECT_TRUE(Listed(browser, list));
    return browser;
  }

  // Presses a button of a dialog and expects it to close.
  static void CloseWith(const Dialog &dialog, int button) {
    dialog.Press(button);
    EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); })) << "the dialog stayed";
  }

  // Runs the request of a download dialog to its PC file; the progress
  // dialog must say "File received." and is closed.
  void RunToFileReceived(const Dialog &download) const {
    download.Press(IDC_RUN);
    Dialog progress = WaitDialog(kProgressCaption);
    ASSERT_TRUE(progress.Open());
    EXPECT_TRUE(WaitFor([&] { return progress.Text(IDC_STATUS) == "File received." || FindBox(); }, 60000))
        << progress.Text(IDC_STATUS);
    if (FindBox()) ADD_FAILURE() << "box: " << AnswerBox().Text;
    CloseWith(progress, IDC_ST_BUTTON);
  }

  // Waits until the dialog has its listing (it is disabled while the host answers).
  static bool Listed(const Dialog &dialog, int list) {
    auto ready = [&] { return dialog.Enabled(list) && IsWindowEnabled(dialog.Window()); };
    if (!WaitFor(ready)) return false;
    dialog.Settle();  // a listing posted before may only now have started
    return WaitFor(ready);
  }

  // Picks the row whose first column is `name`, as a click does; with
  // `twice`, double-clicks it. False when there is no such row.
  bool Pick(const Dialog &dialog, int list, const std::string &name, bool twice = false) const {
    const std::vector<std::string> names = Names(dialog, list);
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] != name) continue;
      HWND control = dialog.Control(list);
      SendMessageA(control, LB_SETCURSEL, i, 0);
      const WPARAM id = static_cast<WPARAM>(list);
      PostMessageA(dialog.Window(), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
      if (twice)
        PostMessageA(dialog.Window(), WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(control));
      dialog.Settle();
      return true;
    }
    ADD_FAILURE() << "no row " << name;
    return false;
  }
};

}  // namespace tarnxfr_test

#endif
