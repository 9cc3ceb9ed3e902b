// TARNXFR.EXE with the suite's own providers, HOSTXFR over the router
// libraries EHNAPPC and EHNRTRW, against the host server that the test
// fixture started: the start-up probe and a batch download.
#include "tarnxfr_harness.h"

namespace {

using namespace tarnxfr_test;

class TarnxfrWithHost : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      if (!ProvideDeliverable(name)) GTEST_SKIP() << name << " is not built";
    const std::string port = ReadAll(tests_ + "\\core_host\\port");
    ASSERT_FALSE(port.empty()) << "no host server";
    RouterSystems("[Systems]\r\nS1=127.0.0.1:" + port.substr(0, port.find('\n')) +
                  "\r\n[Router]\r\nDefault=S1\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=Yes\r\n");
  }
};

TEST_F(TarnxfrWithHost, StartupProbeAndEnd) {
  const ProgramRun run = RunProgram("");
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(0u, run.ExitCode);
  for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
  EXPECT_TRUE(run.Main.Seen);
  EXPECT_EQ("Tarnview Transfer - (untitled)", run.Main.Title);
}

TEST_F(TarnxfrWithHost, BatchDownload) {
  DeleteFileA(Request("CUST.TXT").c_str());
  WriteAll(Request("CUST.TTO"),
           "TRTOPC\r\nCustomers\r\nFROM        SALES/CUSTOMER\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n" +
               Request("CUST.TXT") +
               "\r\n1122\r\n 8011 661\r\n\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      S1\r\n"
               "OPTIONS     2:-.HMSMDY\r\n\x1A");
  const ProgramRun run = RunProgram(Request("CUST.TTO"), false);
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(0u, run.ExitCode);
  for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
  const std::string log = LogText();
  EXPECT_EQ(std::string::npos, log.find("Error")) << log;
  EXPECT_NE(std::string::npos, log.find("\r\nCompleted ")) << log;
  const std::string data = ReadAll(Request("CUST.TXT"));
  EXPECT_EQ(0u, data.find("   1001")) << data.substr(0, 200);
  EXPECT_EQ(Request("CUST.TTO"), ProfileNow("FTS", "File1"));
}

// Router mode 2 leaves the suite's own HOSTXFR silently for the DOS bridge.
TEST_F(TarnxfrWithHost, RouterMode2LeavesTheSuitesProvider) {
  Settings("[Common]\r\nRouterType=IBMPCSCompatible\r\n");
  Provide("fake_outside.dll", "DOSXFR.DLL");
  Provide("fake_router.dll", "KVAPPC.DLL");
  const ProgramRun run = RunProgram("");
  EXPECT_TRUE(run.Exited);
  for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
  EXPECT_TRUE(run.Main.Seen);
  EXPECT_EQ("5\n5\n", Calls());  // the bridge had the probe and the end
}

}  // namespace
