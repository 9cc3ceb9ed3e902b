// TARNXFR.EXE in router mode 2 under Wine: it leaves the suite's HOSTXFR
// for DOSXFR, takes its translation tables from KVAPPC, and its batch
// downloads and uploads reach the host server (system BRIDGE, started by the
// fixture) through STF.EXE of the DOS machine. A file downloaded, sent into
// a new host file and downloaded again comes back byte for byte.
#include "dos_machine_fixture.h"
#include "tarnxfr_harness.h"

namespace {

using tarnxfr_test::Box;
using tarnxfr_test::ProgramRun;

std::string Pc(const std::string &name) { return "C:\\TARNBR\\" + name; }

// A request file of the given lines, each ended with CR LF, then Ctrl-Z.
std::string RequestFile(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text + "\x1A";
}

// ASCII text with its description: every record, ISO dates.
std::string DownloadRequest(const std::string &from, const std::string &name) {
  return RequestFile({"TRTOPC", "Bridge download", "FROM        " + from, "SELECT      *", "WHERE", "ORDER BY", "3",
                      Pc(name + ".TXT"), "1311", " 8011 661", Pc(name + ".FDF"), "12", "JOIN BY", "GROUP BY", "HAVING",
                      "SYSTEM      BRIDGE", "OPTIONS     2:-.HMSISO"});
}

// The ASCII text file into a new file made from a reference file.
std::string UploadRequest(const std::string &to, const std::string &name, const std::string &reference) {
  return RequestFile({"TRFRPC", "Bridge upload", "TO          " + to, Pc(name + ".TXT"), "11", Pc(name + ".FDF"),
                      "22    2", reference, "Sent through the bridge", "", "SYSTEM      BRIDGE",
                      "OPTIONS     2:-.HMSISO"});
}

class BridgeRuns : public tarnxfr_test::Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    for (const char *name : {"HOSTXFR.DLL", "DOSXFR.DLL", "KVAPPC.DLL", "DOSMACH.DLL", "KVGHOST.EXE"})
      ASSERT_TRUE(ProvideDeliverable(name)) << name << " is not built";
    const std::string port =
        tarnxfr_test::ReadAll(tarnxfr_test::Directory(tarnxfr_test::Directory(tests_)) + "\\fixtures\\BRIDGE\\port");
    ASSERT_FALSE(port.empty()) << "no host server";
    RouterSystems("[Systems]\r\nBRIDGE=127.0.0.1:" + port.substr(0, port.find_first_of("\r\n")) +
                  "\r\n[Router]\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=IBMPCSCompatible\r\n[FTS]\r\nSaveSettings=No\r\n");
    machine_.Write("[Resident]\r\nSTF=61\r\nAPPC=68\r\nKVAWIN=6F\r\n");
    CreateDirectoryA("C:\\TARNBR", nullptr);
  }

  // Runs a request in batch mode; its log, which must hold the summary.
  std::string Run(const std::string &file, const std::string &text, const char *records) {
    tarnxfr_test::WriteAll(Pc(file), text);
    const ProgramRun run = RunProgram(Pc(file), false);
    EXPECT_TRUE(run.Exited) << file;
    for (const Box &box : run.Boxes) ADD_FAILURE() << file << ": box " << box.Text;
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find(std::string("Number of records transferred: ") + records + "\r\n")) << log;
    return log;
  }

  void RoundTrip(const std::string &from, const std::string &to, const std::string &name, const char *records) {
    SCOPED_TRACE(from);
    for (const char *ext : {".TXT", ".FDF"}) {
      DeleteFileA(Pc(name + ext).c_str());
      DeleteFileA(Pc(name + "2" + ext).c_str());
    }
    Run("GET.TTO", DownloadRequest(from, name), records);
    Run("PUT.TFR", UploadRequest(to, name, from.substr(0, from.find('('))), records);
    Run("AGAIN.TTO", DownloadRequest(to, name + "2"), records);
    const std::string sent = tarnxfr_test::ReadAll(Pc(name + ".TXT"));
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent, tarnxfr_test::ReadAll(Pc(name + "2.TXT")));
  }

  dos_test::SavedFile machine_{"DOSMACH.INI"};
};

TEST_F(BridgeRuns, DownloadAndUploadThroughStf) {
  RoundTrip("SALES/ORDERS(Y2022)", "DEMO/BRORDERS", "ORDERS", "120");
  // Names of other lands: the PC file holds them in the OEM set.
  RoundTrip("SALES/CUSTOMER", "DEMO/BRCUST", "CUST", "60");
  EXPECT_NE(std::string::npos, tarnxfr_test::ReadAll(Pc("CUST.TXT")).find("\x8Fke")) << "no OEM \xC5";
  // KVGHOST went with the last program.
  EXPECT_EQ(nullptr, FindWindowA("APPCGhostClass", nullptr));
}

// The translation tables come from KVAPPC at start-up; each way of failing
// stops the program with its message, in the log of a batch run.
TEST_F(BridgeRuns, TranslationTableFailuresStopTheStart) {
  const struct {
    const char *machine, *message;
  } cases[] = {
      {"[Resident]\r\nSTF=61\r\n", "PC Support router has not been started."},
      {"[Machine]\r\nFreeMemory=4096\r\n[Resident]\r\nSTF=61\r\nAPPC=68\r\nKVAWIN=6F\r\n",
       "Unable to access IBM PC Support/400 router.\r\nInsufficient memory to perform function."},
      {"[Machine]\r\nFailDpmi=300\r\n[Resident]\r\nSTF=61\r\nAPPC=68\r\nPCSWIN=103\r\n",
       "Unable to access IBM PC Support/400 router.\r\nDPMI error."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.machine);
    machine_.Write(c.machine);
    const ProgramRun run = RunProgram(Pc("NEVER.TTO"), false);
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find(std::string("\r\n") + c.message + "\r\n\r\nCompleted ")) << log;
    // KVGHOST, also one that could not make the areas, went with the program.
    for (int i = 0; i < 200 && FindWindowA("APPCGhostClass", nullptr); ++i) Sleep(50);
    EXPECT_EQ(nullptr, FindWindowA("APPCGhostClass", nullptr));
  }
}

}  // namespace
