// TARNXFR.EXE under Wine: start-up with prepared TARN.INI variants and
// stand-in providers, its messages (in the log in batch mode, as boxes
// otherwise), the main window and what the program writes back at its end.
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

const char kMode1[] = "[Common]\r\nRouterType=Tarnview\r\n";
const char kMode2[] = "[Common]\r\nRouterType=IBMPCSCompatible\r\n";

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Start-up failures in batch mode: the message goes to the log, no window is
// made, the program ends with 0.
TEST_F(Tarnxfr, StartupFailuresAreLoggedInBatchMode) {
  const struct {
    const char *name;
    std::string settings;  // "" for no TARN.INI
    Libraries libraries;
    const char *environment;
    std::string message;  // the log holds this line (the end of it for paths)
  } cases[] = {
      {"no TARN.INI", "", Libraries::None, "", "Error reading file C:\\windows\\TARN.INI:\r\nFile not found."},
      {"no RouterType", "[Common]\r\nLanguage=US\r\n", Libraries::None, "",
       "Unable to locate entry \"RouterType\" in TARN.INI."},
      {"unknown RouterType", "[Common]\r\nRouterType=Frobnitz\r\n", Libraries::None, "",
       "Invalid value for entry \"RouterType\" in TARN.INI: \"Frobnitz\"."},
      {"IOBufferSize 0", std::string(kMode1) + "[FTS]\r\nIOBufferSize=0\r\n", Libraries::Mode1, "",
       "Not enough memory."},
      {"IOBufferSize not a number", std::string(kMode1) + "[FTS]\r\nIOBufferSize=lots\r\n", Libraries::Mode1, "",
       "Not enough memory."},
      {"no provider", kMode1, Libraries::None, "", "Unable to load Transfer Function API DLL.\r\nFile was not found."},
      {"outside provider in mode 1", kMode1, Libraries::Mode1Outside, "",
       "\\HOSTXFR.DLL\r\nDLL is incompatible with KV/Router."},
      {"provider without EHNTF_STF", kMode1, Libraries::Mode1Invalid, "", "\\HOSTXFR.DLL\r\nDLL format is invalid."},
      {"no table library", kMode1, Libraries::Mode1WithoutTables, "",
       "Unable to load EHNRTRW.DLL.\r\nFile was not found."},
      {"no bridge", kMode2, Libraries::BridgeWithoutDosxfr, "",
       "Unable to load Transfer Function API DLL.\r\nFile was not found."},
      {"router not started", kMode1, Libraries::Mode1, "TARN_FAKE_ROUTER=0", "KV/Router has not been started."},
      {"DOS router not started", kMode2, Libraries::Bridge, "TARN_FAKE_XLAT_RC=101",
       "PC Support router has not been started."},
      {"probe fails", kMode1, Libraries::Mode1, "TARN_FAKE_STF_RC=20560", "System name is incorrect or inactive.\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(Ini().c_str());
    DeleteFileA(Log().c_str());
    if (!c.settings.empty()) Settings(c.settings);
    ProvideLibraries(c.libraries);
    env_.clear();
    if (*c.environment) env_.push_back(c.environment);
    const ProgramRun run = RunProgram(Request("REQUEST.TTO"));
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
    EXPECT_FALSE(run.Main.Seen);
    const std::string log = LogText();
    EXPECT_EQ(
        0u, log.find("TARNXFR " + Request("REQUEST.TTO") + "\r\n\r\nTarnview Transfer  Release 4.10\r\n\r\nStarted   "))
        << log;
    EXPECT_NE(std::string::npos, log.find(c.message + (EndsWith(c.message, "\r\n") ? "" : "\r\n"))) << log;
    EXPECT_NE(std::string::npos, log.find("\r\nCompleted ")) << log;
  }
}

// Without a request file the same failures are boxes; before the log is open
// and the language library loaded, the program's own two texts are used.
TEST_F(Tarnxfr, StartupFailuresAreBoxesOtherwise) {
  const struct {
    const char *name;
    std::string settings;
    Libraries libraries;
    const char *environment;
    Box box;
  } cases[] = {
      {"no TARN.INI",
       "",
       Libraries::None,
       "",
       {"Tarnview Transfer", "Error reading file C:\\windows\\TARN.INI:\r\nFile not found."}},
      {"kv/router in lower case, no provider",
       "[Common]\r\nRouterType=kv/router\r\n",
       Libraries::None,
       "",
       {"Tarnview Transfer", "Unable to load Transfer Function API DLL.\r\nFile was not found."}},
      {"language DE missing",
       std::string(kMode1) + "Language=DE\r\n",
       Libraries::Mode1,
       "",
       {"Tarnview Transfer", "Unable to load TARNXFRR.DE.\r\nReturn code = 2.\r\nFile not found."}},
      // No caption: Windows shows its own.
      {"router not started",
       kMode1,
       Libraries::Mode1,
       "TARN_FAKE_ROUTER=0",
       {"Error", "KV/Router has not been started."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(Ini().c_str());
    if (!c.settings.empty()) Settings(c.settings);
    ProvideLibraries(c.libraries);
    env_.clear();
    if (*c.environment) env_.push_back(c.environment);
    const ProgramRun run = RunProgram("");
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    ASSERT_EQ(1u, run.Boxes.size());
    EXPECT_EQ(c.box.Caption, run.Boxes[0].Caption);
    EXPECT_EQ(c.box.Text, run.Boxes[0].Text);
    EXPECT_FALSE(run.Main.Seen);
  }
}

// Router mode 2 leaves the suite's own HOSTXFR for the DOS bridge without a
// word; the batch run reads its request file and ends, ending all requests.
TEST_F(Tarnxfr, BridgeModeBatchRun) {
  Settings(std::string(kMode2) + "[FTS]\r\nSaveSettings=Yes\r\n");
  ProvideBridge();
  // A download without FROM: the run, once there is one, refuses it at once.
  WriteAll(
      Request("NOFROM.TTO"),
      "TRTOPC\r\nNothing\r\nFROM\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\nC:\\OUT.TXT\r\n1321\r\n 8011 661\r\n"
      "\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM\r\nOPTIONS     2:-.HMSMDY\r\n\x1A");
  const ProgramRun run = RunProgram(Request("NOFROM.TTO"), false);
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(0u, run.ExitCode);
  for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
  EXPECT_EQ("5\n5\n", Calls());  // the start-up probe and the end
  const std::string log = LogText();
  EXPECT_EQ(std::string::npos, log.find("format is invalid")) << log;
  EXPECT_NE(std::string::npos, log.find("\r\nCompleted ")) << log;
  EXPECT_EQ(Request("NOFROM.TTO"), ProfileNow("FTS", "File1"));
  EXPECT_EQ("", ProfileNow("FTS", "File2"));
  EXPECT_EQ("Yes", ProfileNow("FTS", "SaveSettings"));
}

// Request files that cannot be run end a batch run after their message.
TEST_F(Tarnxfr, BatchRunWithABadRequestFile) {
  std::string large = "TRTOPC\r\n" + std::string(70000, 'x');
  WriteAll(Request("LARGE.TTO"), large);
  WriteAll(Request("CUT.TTO"), "TRTOPC\r\n\r\nFROM        A/B\r\nSELECT      *\r\nWHERE\r\n3\r\n");
  WriteAll(Request("LOWER.TFR"), "trfrpc\r\n");
  CreateDirectoryA(Request("FOLDER.TTO").c_str(), nullptr);  // there, but no file to read
  const struct {
    std::string file, message;
  } cases[] = {
      {Request("MISSING.TTO"), "Error reading file " + Request("MISSING.TTO") + ":\r\nFile not found.\r\n"},
      {Request("LARGE.TTO"),
       "Transfer request file " + Request("LARGE.TTO") + " format is invalid.\r\nReturn Code = 65535.\r\n"},
      {Request("CUT.TTO"),
       "Transfer request file " + Request("CUT.TTO") + " format is invalid.\r\nReturn Code = 6.\r\n"},
      {Request("LOWER.TFR"),
       "Transfer request file " + Request("LOWER.TFR") + " format is invalid.\r\nReturn Code = 1.\r\n"},
      {Request("FOLDER.TTO"), "Error reading file " + Request("FOLDER.TTO") + ":\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Settings(kMode1);
    ProvideRouterMode1();
    DeleteFileA(App("calls.txt").c_str());
    const ProgramRun run = RunProgram(c.file, false);
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find(c.message)) << log;
    EXPECT_EQ("5\n5\n", Calls());
    EXPECT_EQ("", ProfileNow("FTS", "File1"));  // a file that failed is not remembered
  }
}

// The main window: its placement, title and menus from the settings, and
// what it writes back when it is closed.
TEST_F(Tarnxfr, MainWindowFromTheSettings) {
  Settings(
      std::string(kMode1) +
      "[FTS]\r\nWindow=10 10 300 200 3\r\nOptions=4,2,7,3,2,1\r\nFile1=C:\\REQ\\SALES.TFR\r\nFile2=D:\\CUST.TTO\r\n");
  ProvideRouterMode1();
  const ProgramRun run = RunProgram("");
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(0u, run.ExitCode);
  EXPECT_TRUE(run.Boxes.empty());
  ASSERT_TRUE(run.Main.Seen);
  EXPECT_EQ("Tarnview Transfer - (untitled)", run.Main.Title);
  EXPECT_TRUE(run.Main.Zoomed);  // and the normal rectangle kept, as written back below
  EXPECT_EQ("5\n5\n", Calls());

  EXPECT_EQ("10 10 300 200 3", ProfileNow("FTS", "Window"));
  EXPECT_EQ("4,2,7,3,2,1", ProfileNow("FTS", "Options"));
  EXPECT_EQ("No", ProfileNow("FTS", "ANSI"));
  EXPECT_EQ("C:\\REQ\\SALES.TFR", ProfileNow("FTS", "File1"));
  EXPECT_EQ("", ProfileNow("FTS", "File3"));
  const std::string log = LogText();
  EXPECT_EQ(0u, log.find("Tarnview Transfer  Release 4.10\r\n\r\nStarted   ")) << log;
}

TEST_F(Tarnxfr, SaveSettingsNoKeepsTheSavedPlacement) {
  Settings(std::string(kMode1) + "[FTS]\r\nSaveSettings=no\r\nWindow=30 40 500 400 1\r\nFile1=C:\\A.TTO\r\n");
  ProvideRouterMode1();
  const ProgramRun run = RunProgram("");
  ASSERT_TRUE(run.Main.Seen);
  EXPECT_FALSE(run.Main.Zoomed);
  EXPECT_EQ(30, run.Main.Window.left);
  EXPECT_EQ(400, run.Main.Window.bottom);
  EXPECT_EQ("No", ProfileNow("FTS", "SaveSettings"));
  EXPECT_EQ("30 40 500 400 1", ProfileNow("FTS", "Window"));
  EXPECT_EQ("(none)", ProfileNow("FTS", "Options"));
  EXPECT_EQ("C:\\A.TTO", ProfileNow("FTS", "File1"));
  EXPECT_EQ("", ProfileNow("FTS", "File2"));  // the recent files are always written
}

// The start-up probe accepts "Transfer request not opened.".
TEST_F(Tarnxfr, ProbeAcceptsNoRequestOpen) {
  Settings(kMode1);
  ProvideRouterMode1();
  Environment("TARN_FAKE_STF_RC", "8208");
  const ProgramRun run = RunProgram("");
  EXPECT_TRUE(run.Main.Seen);
  EXPECT_TRUE(run.Boxes.empty());
  EXPECT_EQ("5\n5\n", Calls());
}

// A log that cannot be made is reported, and the program goes on without it.
TEST_F(Tarnxfr, LogThatCannotBeOpened) {
  Settings(kMode1);
  ProvideRouterMode1();
  ASSERT_TRUE(CreateDirectoryA(Log().c_str(), nullptr));
  const ProgramRun run = RunProgram("");
  EXPECT_TRUE(run.Exited);
  ASSERT_EQ(1u, run.Boxes.size());
  EXPECT_EQ("Tarnview Transfer", run.Boxes[0].Caption);
  EXPECT_EQ(0u, run.Boxes[0].Text.find("Error writing file C:\\windows\\TARNXFR.LOG:\r\n")) << run.Boxes[0].Text;
  EXPECT_TRUE(run.Main.Seen);
}

// A second start with a request file only beeps and ends; the first instance
// does not open the file.
TEST_F(Tarnxfr, SecondInstanceWithAFileEnds) {
  Settings(kMode1);
  ProvideRouterMode1();
  WriteAll(Request("SECOND.TTO"), "TRTOPC\r\n");
  PROCESS_INFORMATION first = Start("");
  ProgramRun firstRun;
  // Wait for the first instance's window without closing it.
  for (int i = 0; i < 600 && !FindWindowA("TARNXFR", nullptr); ++i) Sleep(50);
  ASSERT_NE(nullptr, FindWindowA("TARNXFR", nullptr));

  const ProgramRun second = RunProgram(Request("SECOND.TTO"), false);
  EXPECT_TRUE(second.Exited);
  EXPECT_EQ(0u, second.ExitCode);
  EXPECT_TRUE(second.Boxes.empty());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.hProcess, 300));

  firstRun = Watch(first, true, IDOK);
  CloseHandle(first.hThread);
  CloseHandle(first.hProcess);
  EXPECT_TRUE(firstRun.Exited);
  EXPECT_TRUE(firstRun.Boxes.empty());
  EXPECT_EQ("", ProfileNow("FTS", "File1"));
  EXPECT_EQ(std::string::npos, LogText().find("SECOND.TTO"));
}

}  // namespace
