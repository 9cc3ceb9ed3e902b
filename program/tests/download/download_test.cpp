// Download runs of TARNXFR.EXE under Wine against the host servers that
// hosts.sh started: DLHOST (level 0x1414, OPTIONS accepted, null-map
// records), DLOLD (level 0x1300, OPTIONS refused, plain records) and
// DLTLS (as DLHOST, over TLS).
// Batch runs of DLTEST/SAMPLE into every PC file type are compared byte for
// byte with the files in expected/; a run of DEMO/BIG over an earlier file
// is cancelled in its progress dialog.
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "resource_ids.h"
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

// Request and PC files live in a short folder: paths have 80-byte buffers.
std::string Pc(const std::string &name) { return "C:\\TARNDL\\" + name; }

// A file of expected/; for a .hex file the bytes of its hexadecimal pairs,
// '#' starting a comment.
std::string Expected(const std::string &name) {
  const std::string text = ReadAll(std::string(TARN_DOWNLOAD_FIXTURES) + "/expected/" + name);
  EXPECT_FALSE(text.empty()) << "no expected file " << name;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".hex") != 0) return text;
  std::string bytes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream pairs(line.substr(0, line.find('#')));
    for (std::string pair; pairs >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return bytes;
}

struct DownloadRequest {
  std::string System = "DLHOST";
  std::string From = "DLTEST/SAMPLE";
  std::string Where;
  char Type = '1';
  std::string PcFile;
  std::string FdfFile;  // a description beside the data when not empty
  char Replace = '1';
};

// The request file as TARNXFR writes it: disk output, the options ISO date,
// '-' date separator, HMS time with ':', '.' decimals.
std::string RequestText(const DownloadRequest &r) {
  std::string text = "TRTOPC\r\nDownload test\r\nFROM        " + r.From + "\r\nSELECT      *\r\n";
  text += r.Where.empty() ? std::string("WHERE") : "WHERE       " + r.Where;
  text += "\r\nORDER BY\r\n3\r\n" + r.PcFile + "\r\n";
  text += std::string{r.Type, '3', r.Replace, r.FdfFile.empty() ? '2' : '1'};
  text += "\r\n 8011 661\r\n" + r.FdfFile + "\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      " + r.System;
  text += "\r\nOPTIONS     2:-.HMSISO\r\n\x1A";
  return text;
}

std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

const std::string kStamp = R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)";

// The whole log of one run: the command line in batch mode, the header, the
// start, `middle` (a regular expression) and the end.
std::regex LogOf(const std::string &commandLine, const std::string &middle) {
  std::string pattern;
  if (!commandLine.empty()) pattern += "TARNXFR " + Escaped(commandLine) + "\r\n\r\n";
  pattern += "Tarnview Transfer  Release [^\r\n]+\r\n\r\nStarted   " + kStamp + "\r\n" + middle;
  pattern += "\r\nCompleted " + kStamp + "\r\n";
  return std::regex(pattern);
}

// The summary of a completed run; times and rates vary.
std::string Summary(long bytes, long records) {
  return "\r\nTotal time \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\r\n"
         "Number of bytes transferred: " +
         std::to_string(bytes) +
         "\r\n"
         "Number of records transferred: " +
         std::to_string(records) +
         "\r\n"
         "Bytes per minute: \\d+   Bytes per second: \\d+\r\n"
         "Records per minute: \\d+   Records per second: \\d+\r\n";
}

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The progress dialog is a dialog box like a message box, and it has
// controls of id 0xFFFF too (its frames); its figures tell it apart.
const char kDownloadDialogCaption[] = "AS/400 To Personal Computer (Download)";

bool IsProgressDialog(HWND window) { return ClassOf(window) == "#32770" && GetDlgItem(window, IDC_ST_RECORDS_DONE); }

struct Watched {
  bool Exited = false;
  DWORD ExitCode = 0;
  std::vector<Box> Boxes;
};

// Watches one run of TARNXFR to its end, at most 90 seconds: every message
// box is read and answered (Yes where it offers Yes, else OK), and `step`
// sees the main window and the progress dialog (or none) as they are now.
Watched WatchRun(const PROCESS_INFORMATION &process, const std::function<void(HWND, HWND)> &step) {
  Watched run;
  std::set<HWND> answered;
  const DWORD begin = GetTickCount();
  while (GetTickCount() - begin < 90000) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      run.Exited = true;
      GetExitCodeProcess(process.hProcess, &run.ExitCode);
      break;
    }
    WindowsOf of{process.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
    HWND main = nullptr, progress = nullptr;
    for (HWND window : of.Windows) {
      if (ClassOf(window) == "TARNXFR") main = window;
      if (IsProgressDialog(window)) progress = window;
      if (!IsMessageBox(window) || answered.count(window)) continue;
      answered.insert(window);
      char text[1024] = "";
      GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
      run.Boxes.push_back({TextOf(window), text});
      PostMessageA(window, WM_COMMAND, GetDlgItem(window, IDYES) ? IDYES : IDOK, 0);
    }
    if (main && step) step(main, progress);
  }
  if (!run.Exited) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "TARNXFR did not end in time";
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

class Downloads : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      ASSERT_TRUE(ProvideDeliverable(name)) << name << " is not built";
    const std::string build = Directory(Directory(tests_));
    std::string systems = "[Systems]\r\n";
    for (const char *name : {"DLHOST", "DLOLD", "DLTLS"}) {
      const std::string port = ReadAll(build + "\\fixtures\\" + name + "\\port");
      ASSERT_FALSE(port.empty()) << "no host server " << name;
      systems += std::string(name) + (std::string(name) == "DLTLS" ? "=tls:localhost:" : "=127.0.0.1:") +
                 port.substr(0, port.find_first_of("\r\n")) + "\r\n";
    }
    RouterSystems(systems + "[TLS]\r\nDLTLS=ca:" + build + "\\fixtures\\DLTLS\\ca.pem\r\n" +
                  "[Router]\r\nDefault=DLHOST\r\nUserId=QUSER\r\n");
    Settings(kSettings);
    CreateDirectoryA("C:\\TARNDL", nullptr);
  }

  // Runs a request in batch mode: it must end by itself, without a box.
  void RunBatch(const std::string &requestPath, const DownloadRequest &request) {
    WriteAll(requestPath, RequestText(request));
    const Watched run = WatchRun(Start(requestPath), nullptr);
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box " << box.Caption << ": " << box.Text;
  }

  // A download of DEMO/BIG cancelled in its progress dialog (below).
  void CancelledDownload(bool batch);

  struct FileCase {
    char Type;
    const char *File, *Expected, *ExpectedFdf;
  };

  // Downloads DLTEST/SAMPLE from `system` once per case.
  void DownloadEveryType(const char *system, const std::vector<FileCase> &cases) {
    for (const FileCase &c : cases) {
      SCOPED_TRACE(std::string(system) + " file type " + c.Type);
      DownloadRequest request;
      request.System = system;
      request.Type = c.Type;
      request.PcFile = Pc(c.File);
      if (c.ExpectedFdf) request.FdfFile = Pc("SAMPLE.FDF");
      DeleteFileA(request.PcFile.c_str());
      DeleteFileA(Pc("SAMPLE.FDF").c_str());
      RunBatch(Pc("SAMPLE.TTO"), request);
      EXPECT_EQ(Expected(c.Expected), ReadAll(request.PcFile));
      if (c.ExpectedFdf) {
        EXPECT_EQ(Expected(c.ExpectedFdf), ReadAll(request.FdfFile));
      }
      // 4 records of 48 host bytes each.
      const std::string log = LogText();
      EXPECT_TRUE(std::regex_match(log, LogOf(Pc("SAMPLE.TTO"), Summary(192, 4) + Escaped("File received.\r\n"))))
          << log;
    }
  }

  static constexpr const char *kSettings =
      "[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n";
};

// Null-map records: a null field leaves its slot empty in BASIC sequential
// and gives an empty string in DIF; a varying field is written at its own
// length there. The description carries the options line.
TEST_F(Downloads, EveryFileTypeWithNullMapRecords) {
  DownloadEveryType("DLHOST", {{'1', "SAMPLE.TXT", "type1.txt", "type1.fdf"},
                               {'2', "SAMPLE.RND", "type2.hex", nullptr},
                               {'3', "SAMPLE.BAS", "type3.bas", nullptr},
                               {'4', "SAMPLE.BRN", "type4.hex", nullptr},
                               {'5', "SAMPLE.DIF", "type5.dif", nullptr},
                               {'6', "SAMPLE.BIN", "type6.hex", nullptr},
                               {'8', "SAMPLE.RN2", "type8.hex", nullptr}});
}

// Through TLS (SChannel under Wine) every file comes out byte for byte as
// without it.
TEST_F(Downloads, EveryFileTypeThroughTls) {
  DownloadEveryType("DLTLS", {{'1', "SAMPLE.TXT", "type1.txt", "type1.fdf"},
                              {'2', "SAMPLE.RND", "type2.hex", nullptr},
                              {'3', "SAMPLE.BAS", "type3.bas", nullptr},
                              {'4', "SAMPLE.BRN", "type4.hex", nullptr},
                              {'5', "SAMPLE.DIF", "type5.dif", nullptr},
                              {'6', "SAMPLE.BIN", "type6.hex", nullptr},
                              {'8', "SAMPLE.RN2", "type8.hex", nullptr}});
}

// A host below level 0x1414 refuses OPTIONS, so the records come plain:
// null fields arrive as the host's default values and character fields lose
// their trailing blanks in BASIC sequential and DIF. The fixed-length types
// come out as from the null-map host; the description has no options line.
TEST_F(Downloads, EveryFileTypeWithPlainRecords) {
  DownloadEveryType("DLOLD", {{'1', "SAMPLE.TXT", "type1.txt", nullptr},
                              {'2', "SAMPLE.RND", "type2.hex", nullptr},
                              {'3', "SAMPLE.BAS", "type3-plain.bas", nullptr},
                              {'4', "SAMPLE.BRN", "type4.hex", "type4-plain.fdf"},
                              {'5', "SAMPLE.DIF", "type5-plain.dif", nullptr},
                              {'6', "SAMPLE.BIN", "type6.hex", nullptr},
                              {'8', "SAMPLE.RN2", "type8.hex", nullptr}});
}

// The replace question and the no-records notice go to the log, answered;
// the DIF file still gets its heading row, a tuple count of 1 and EOD.
TEST_F(Downloads, EmptySelectionIntoAnExistingFile) {
  DownloadRequest request;
  request.Where = "NAME = 'NOBODY'";
  request.Type = '5';
  request.PcFile = Pc("EMPTY.DIF");
  request.Replace = '2';
  WriteAll(request.PcFile, "older data");
  RunBatch(Pc("EMPTY.TTO"), request);
  EXPECT_EQ(Expected("empty.dif"), ReadAll(request.PcFile));
  const std::string log = LogText();
  EXPECT_TRUE(std::regex_match(
      log, LogOf(Pc("EMPTY.TTO"), Escaped("Output file " + request.PcFile +
                                          " already exists.  Replace?\r\n"
                                          "AS/400 file is empty or no records meet the selection criteria.\r\n"
                                          "File received.\r\n"))))
      << log;
}

// The host's refusal goes to the log and the run ends without a file.
TEST_F(Downloads, HostRefusesTheStatement) {
  DownloadRequest request;
  request.From = "DLTEST/NOSUCH";
  request.PcFile = Pc("NOSUCH.TXT");
  DeleteFileA(request.PcFile.c_str());
  RunBatch(Pc("NOSUCH.TTO"), request);
  EXPECT_FALSE(Exists(request.PcFile));
  const std::string log = LogText();
  EXPECT_TRUE(
      std::regex_match(log, LogOf(Pc("NOSUCH.TTO"), Escaped("IWS9812 File NOSUCH in library DLTEST not found.\r\n"
                                                            "The transfer did not complete.\r\n"))))
      << log;
}

// A download of DEMO/BIG (1000000 records) into a DIF file, cancelled in
// the progress dialog once it is under way, interactive and in batch mode
// (where someone pressed Cancel, so the question is a box all the same):
// the run stops at the next record, the file keeps whole tuples with the
// tuple count filled in and its end of data, and the log has no summary.
TEST_F(Downloads, CancelInTheProgressDialogStopsTheRunCleanly) {
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "interactive");
    CancelledDownload(batch);
    if (HasFatalFailure()) return;
  }
}

void Downloads::CancelledDownload(bool batch) {
  DownloadRequest request;
  request.From = "DEMO/BIG";
  request.Type = '5';
  request.PcFile = Pc("BIG.DIF");
  const std::string requestPath = Pc("BIG.TTO");
  WriteAll(requestPath, RequestText(request));
  WriteAll(request.PcFile, "earlier data");
  // Interactive: opened from the File menu's recent files into the request
  // dialog, then run with its Run button.
  Settings(std::string(kSettings) + "File1=" + requestPath + "\r\n");

  std::string caption, recordCount;
  long recordsShown = 0;
  bool opened = batch, started = batch, clicked = false, closing = false;
  const Watched run = WatchRun(Start(batch ? requestPath : ""), [&](HWND main, HWND progress) {
    if (!opened) {
      Sleep(200);  // let the window settle
      PostMessageA(main, WM_COMMAND, IDM_RECENT_FIRST, 0);
      opened = true;
    } else if (!started && TextOf(main) == "Tarnview Transfer - BIG.TTO") {
      // The recent file opens its request dialog; Run there starts the run.
      HWND dialog = FindWindowA("#32770", kDownloadDialogCaption);
      if (dialog && IsWindowVisible(dialog)) {
        PostMessageA(GetDlgItem(dialog, IDC_RUN), BM_CLICK, 0, 0);
        started = true;
      }
    } else if (progress && !clicked) {
      // Cancel once the records are coming.
      char text[32] = "";
      GetDlgItemTextA(progress, IDC_ST_RECORDS_DONE, text, sizeof text);
      recordsShown = std::atol(text);
      if (recordsShown < 2000) return;
      caption = TextOf(progress);
      GetDlgItemTextA(progress, IDC_ST_RECORD_COUNT, text, sizeof text);
      recordCount = Trimmed(text);
      PostMessageA(GetDlgItem(progress, IDC_ST_BUTTON), BM_CLICK, 0, 0);
      clicked = true;
    } else if (!batch && clicked && !progress && !closing) {
      if (HWND dialog = FindWindowA("#32770", kDownloadDialogCaption))
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      else
        closing = PostMessageA(main, WM_CLOSE, 0, 0) != FALSE;
    }
  });
  ASSERT_TRUE(clicked) << "opened " << opened << ", started " << started;
  EXPECT_TRUE(run.Exited);
  if (!batch) {
    EXPECT_EQ(0u, run.ExitCode);
  }
  EXPECT_EQ("File Transfer Progress - AS/400 to PC (Download)", caption);
  EXPECT_EQ("1000000", recordCount);
  ASSERT_EQ(1u, run.Boxes.size());
  EXPECT_EQ("File Transfer in Progress", run.Boxes[0].Caption);
  EXPECT_EQ("Cancel file transfer?", run.Boxes[0].Text);

  // The records received so far are dropped: the earlier file stays as it
  // was, and no temporary file is left beside it.
  EXPECT_EQ("earlier data", ReadAll(request.PcFile));
  WIN32_FIND_DATAA found;
  const HANDLE left = FindFirstFileA(Pc("*.TMP").c_str(), &found);
  EXPECT_EQ(INVALID_HANDLE_VALUE, left) << found.cFileName;
  if (left != INVALID_HANDLE_VALUE) FindClose(left);

  const std::string log = LogText();
  EXPECT_TRUE(std::regex_match(log, LogOf(batch ? requestPath : "", Escaped("File transfer cancelled.\r\n")))) << log;
  if (!HasFailure()) DeleteFileA(request.PcFile.c_str());  // kept for a look when something failed
}

}  // namespace
