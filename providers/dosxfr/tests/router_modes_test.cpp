// The two router modes give the same bytes. TARNXFR.EXE runs the same batch
// requests in router mode 1 (HOSTXFR over the router libraries, their
// translation tables) and in router mode 2 (DOSXFR and STF.EXE, KVAPPC's
// tables from the DOS router) against one host server (system MODES,
// started by the fixture): uploads of every PC byte and downloads of every
// EBCDIC byte give the same PC files, the same host members and the same
// warnings.
#include <map>

#include "dos_machine_fixture.h"
#include "tarnxfr_harness.h"

namespace {

using tarnxfr_test::Box;
using tarnxfr_test::ProgramRun;
using tarnxfr_test::ReadAll;
using tarnxfr_test::WriteAll;

std::string Pc(const std::string &name) { return "C:\\TARNMODE\\" + name; }

std::string Keyword(const char *keyword, const std::string &value) {
  std::string line = keyword;
  line.resize(12, ' ');
  return line + value;
}

// A request file of the given lines, each ended with CR LF, then Ctrl-Z.
std::string RequestFile(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text + "\x1A";
}

std::string DownloadRequest(const std::string &from, char pcFileType, const std::string &pcFile) {
  return RequestFile({"TRTOPC", "Every byte", Keyword("FROM", from), Keyword("SELECT", "*"), "WHERE", "ORDER BY", "3",
                      Pc(pcFile), std::string(1, pcFileType) + "312", " 8011 661", "", "12", "JOIN BY", "GROUP BY",
                      "HAVING", Keyword("SYSTEM", "MODES"), Keyword("OPTIONS", "2:-.HMSISO")});
}

// Into a new file of one 1-byte character field, made by the upload.
std::string UploadRequest(const std::string &to, char pcFileType, const std::string &pcFile) {
  return RequestFile({"TRFRPC", "Every byte", Keyword("TO", to), Pc(pcFile), std::string("2") + pcFileType, "",
                      "22   11", "", "", "", Keyword("SYSTEM", "MODES"), Keyword("OPTIONS", "2:-.HMSISO")});
}

// The lines of a run's log that tell what happened: its messages and the
// number of records, without the times and the names of the files.
std::string Outcome(const std::string &log) {
  std::string outcome;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 2;
    for (const char *kept : {"Untranslatable", "Host character", "Record = ", "Number of records", "File "})
      if (line.find(kept) != std::string::npos) outcome += line + "\n";
  }
  return outcome;
}

class RouterModes : public tarnxfr_test::Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    for (const char *name :
         {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL", "DOSXFR.DLL", "KVAPPC.DLL", "DOSMACH.DLL", "KVGHOST.EXE"})
      ASSERT_TRUE(ProvideDeliverable(name)) << name << " is not built";
    const std::string port =
        ReadAll(tarnxfr_test::Directory(tarnxfr_test::Directory(tests_)) + "\\fixtures\\MODES\\port");
    ASSERT_FALSE(port.empty()) << "no host server";
    RouterSystems("[Systems]\r\nMODES=127.0.0.1:" + port.substr(0, port.find_first_of("\r\n")) +
                  "\r\n[Router]\r\nUserId=QUSER\r\n");
    machine_.Write("[Resident]\r\nSTF=61\r\nAPPC=68\r\nKVAWIN=6F\r\n");
    CreateDirectoryA("C:\\TARNMODE", nullptr);
    std::string every(256, '\0');
    for (int c = 0; c < 256; ++c) every[c] = static_cast<char>(c);
    WriteAll(Pc("EVERY.DAT"), every);
  }

  void Mode(int mode) {
    Settings(std::string("[Common]\r\nRouterType=") + (mode == 1 ? "Tarnview" : "IBMPCSCompatible") +
             "\r\n[FTS]\r\nSaveSettings=No\r\n");
  }

  // Runs a request in batch mode; the outcome its log tells.
  std::string Run(const std::string &file, const std::string &text) {
    WriteAll(Pc(file), text);
    DeleteFileA(Log().c_str());
    const ProgramRun run = RunProgram(Pc(file), false);
    EXPECT_TRUE(run.Exited) << file;
    for (const Box &box : run.Boxes) ADD_FAILURE() << file << ": box " << box.Text;
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("Number of records transferred: 256\r\n")) << file << "\n" << log;
    return Outcome(log);
  }

  dos_test::SavedFile machine_{"DOSMACH.INI"};
};

TEST_F(RouterModes, EveryByteGivesTheSameFilesAndMembersInBothModes) {
  // The host file of every EBCDIC byte, one a record: the PC bytes as they are.
  Mode(1);
  Run("RAW.TFR", UploadRequest("DEMO/EVERYEBC", '6', "EVERY.DAT"));
  Run("CHECK.TTO", DownloadRequest("DEMO/EVERYEBC", '6', "CHECK.DAT"));
  ASSERT_EQ(ReadAll(Pc("EVERY.DAT")), ReadAll(Pc("CHECK.DAT"))) << "the host file does not hold every byte";

  struct Result {
    std::string outcomes;
    std::map<std::string, std::string> files;
  } results[2];
  for (int mode = 1; mode <= 2; ++mode) {
    SCOPED_TRACE("router mode " + std::to_string(mode));
    Mode(mode);
    Result &r = results[mode - 1];
    const std::string member = "DEMO/EVERYPC" + std::to_string(mode);
    // The new file's field is named after it.
    std::string sent = Run("UP.TFR", UploadRequest(member, '2', "EVERY.DAT"));
    const size_t field = sent.find("EVERYPC" + std::to_string(mode));
    if (field != std::string::npos) sent.replace(field, 8, "EVERYPC");
    r.outcomes += sent;
    const struct {
      const char *from;
      char type;
      const char *file;
    } downloads[] = {
        {"DEMO/EVERYEBC", '2', "RANDOM.DAT"}, {"DEMO/EVERYEBC", '1', "TEXT.TXT"},  {"DEMO/EVERYEBC", '3', "BASIC.CSV"},
        {"DEMO/EVERYEBC", '5', "CELLS.DIF"},  {member.c_str(), '6', "MEMBER.DAT"}, {member.c_str(), '2', "BACK.DAT"},
    };
    for (const auto &d : downloads) {
      const std::string name = std::to_string(mode) + d.file;
      DeleteFileA(Pc(name).c_str());
      r.outcomes += Run("DOWN.TTO", DownloadRequest(d.from, d.type, name));
      r.files[d.file] = ReadAll(Pc(name));
      EXPECT_FALSE(r.files[d.file].empty()) << d.file;
    }
  }
  EXPECT_EQ(results[0].outcomes, results[1].outcomes);
  for (const auto &file : results[0].files) {
    SCOPED_TRACE(file.first);
    EXPECT_TRUE(file.second == results[1].files[file.first]) << "the files differ";
  }

  // The characters the other set lacks, in both modes alike: EBCDIC 0x04
  // comes as '?', OEM 0xB7 and 0x9E go with warning 169 as X'00'.
  const std::string &random = results[0].files["RANDOM.DAT"];
  ASSERT_EQ(256u, random.size());
  EXPECT_EQ('?', random[0x04]);
  EXPECT_EQ('A', random[0xC1]);
  const std::string &member = results[0].files["MEMBER.DAT"];
  ASSERT_EQ(256u, member.size());
  EXPECT_EQ('\0', member[0xB7]);
  EXPECT_EQ('\0', member[0x9E]);
  EXPECT_EQ('\xC1', member['A']);
  EXPECT_NE(std::string::npos, results[0].outcomes.find("Untranslatable character data found.")) << results[0].outcomes;
}

}  // namespace
