// The download run: counting, questions, the null device, the buffer
// check, host and file errors, cancel and the earlier files, completion.
#include "download_run.h"
#include "start_checks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "download_fixture.h"
#include "output_sink.h"
#include "program_state.h"

namespace tarn::program {

namespace {

// Shared setup for the run tests: one 20-character field and five records holding A to E, with
// OPTIONS refused so that each record is just its field bytes. A test that changes bufferSize, or
// makes a second run, calls SetUp() again to start from this state.
class RunTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    PlainRecords();
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 20)};
    // EBCDIC C1 to C5 are the letters A to E, and each name is filled up to 20 bytes with 0x40,
    // the EBCDIC blank.
    for (const char *name : {"C1", "C2", "C3", "C4", "C5"}) Host().Records.push_back(Name(name));
  }
  // A 20-character EBCDIC name field.
  static std::string Name(const char *hex) { return Hex(hex) + std::string(19, '\x40'); }
  // Counts the messages that contain the text, not its occurrences: a message holding it twice
  // counts once.
  size_t MessagesWith(const char *text) const {
    size_t n = 0;
    for (const ShownMessage &m : Program().Messages) n += m.Text.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(RunTest, CompletedRunReportsAndLogs) {
  ASSERT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  // The 19 trailing blanks of each field are dropped, so a record is one letter and its line end,
  // and the end-of-file byte follows the last one.
  EXPECT_EQ(Output(), "A\r\nB\r\nC\r\nD\r\nE\r\n\x1A");
  EXPECT_TRUE(Said("Receiving file . . ."));
  EXPECT_EQ(ui.Status.back(), "File received.");
  EXPECT_EQ(ui.Tones, 1);
  // The summary counts host bytes, 5 records of 20, and not the 16 bytes that reach the PC file.
  EXPECT_NE(Program().Log.find("Number of bytes transferred: 100\r\n"), std::string::npos);
  EXPECT_NE(Program().Log.find("Number of records transferred: 5\r\n"), std::string::npos);
  EXPECT_EQ(CurrentRun.RecordsTransferred, 5);
  EXPECT_EQ(Host().OpenStatements, 0);
  // The transfer is closed after everything else, so no later call may reach the host.
  EXPECT_EQ(Host().Functions.back(), TF_CLOSE_TRANSFER);
}

// With no records the file still has the row of field names, which is a tuple of its own: TUPLES
// says 1, not 0. The blanks after the two counts are part of the expected bytes.
TEST_F(RunTest, EmptyDifDownloadCountsTheHeaderTuple) {
  Host().Records.clear();
  ASSERT_EQ(Run(kPcFileDif), kRunCompleted);
  EXPECT_EQ(Output(),
            "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,1       \r\n\"\"\r\nTUPLES\r\n0,1         \r\n\"\"\r\n"
            "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"NAME\"\r\n-1,0\r\nEOD\r\n");
  EXPECT_EQ(ui.Status.back(), "File received.");
  ASSERT_EQ(MessagesWith("AS/400 file is empty or no records meet the selection criteria."), 1u);
  EXPECT_EQ(Program().Messages.back().Type, unsigned(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(Program().Log, "");  // no bytes, no summary
}

TEST_F(RunTest, FileEndsWithEndOfFileByteOnlyForTextTypes) {
  for (char type : {kPcFileAsciiText, kPcFileBasicSequential, kPcFileDosRandom, kPcFileBasicRandom, kPcFileNoConversion,
                    kPcFileDosRandomType2, kPcFileDif}) {
    // GoogleTest has run SetUp() once already; running it again per type removes the previous
    // output and restores the five records.
    SetUp();
    ASSERT_EQ(Run(type), kRunCompleted);
    const std::string out = Output();
    ASSERT_FALSE(out.empty());
    const bool text = type == kPcFileAsciiText || type == kPcFileBasicSequential;
    // Comparing with the flag tests both directions: a text type without the byte fails, and so
    // does another type that ends with it.
    EXPECT_EQ(out.back() == '\x1A', text) << type;
  }
}

// An earlier data file and its description in a folder of their own.
class EarlierFilesTest : public RunTest {
 protected:
  // The order matters: the base SetUp() computes path afresh, the folder name is derived from it,
  // and only then is path turned to the file inside the folder. Repeated calls therefore use the
  // same folder, emptied first.
  void SetUp() override {
    RunTest::SetUp();
    folder = path + ".d";
    RemoveFolder();
    ::mkdir(folder.c_str(), 0777);
    path = folder + "/DATA.DIF";
    fdf = folder + "/DATA.FDF";
    { std::ofstream(path) << "earlier data"; }
    { std::ofstream(fdf) << "earlier description"; }
    CurrentRequest.PcFile = path;
    CurrentRequest.SaveFdf = kYes;
    CurrentRequest.FdfFile = fdf;
  }
  // The folder goes first because the base TearDown() removes only the single file at path.
  void TearDown() override {
    RemoveFolder();
    RunTest::TearDown();
  }
  // rm -rf also succeeds when the folder does not exist, as on the first SetUp(). ASSERT_EQ
  // returns from this function only, which is why it must return void; the caller goes on.
  void RemoveFolder() const {
    const std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    // Tests compare the whole list, so a working file left beside the two expected names makes
    // them fail. A folder that cannot be opened gives an empty list, and sorting is needed because
    // readdir promises no order.
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
      while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          names.push_back(entry->d_name);
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder, fdf;
};

TEST_F(EarlierFilesTest, RunThatDoesNotCompleteLeavesTheEarlierFiles) {
  // Each breaks off after records were written (and, cancelled, back-filled).
  const struct {
    const char *what;
    WORD endRc;
    bool cancel;
    // Three records and the call that receives endRc make 4; the cancelled run stops after the
    // third record and never makes that call.
    int recordCalls;
  } cases[] = {
      {"conversation broken", TF_RC_CONVERSATION_FAILED, false, 4},
      {"host ended", TF_RC_HOST_ENDED, false, 4},
      {"cancelled", TF_RC_END_OF_DATA, true, 3},  // seen before the next record
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Host().EndRc = c.endRc;
    Host().Records.resize(3);
    if (c.cancel)
      Host().BeforeRecord = [](size_t i) {
        // The index counts from 0, so the flag is set while the third record is being delivered.
        // That record is still taken, and the run stops before asking for a fourth.
        if (i == 2) TransferCancelled = true;
      };
    EXPECT_EQ(Run(kPcFileDif), kRunNotCompleted);
    EXPECT_EQ(RecordCalls(), c.recordCalls);
    EXPECT_EQ(Output(), "earlier data");
    EXPECT_EQ(ReadWholeFile(fdf), "earlier description");
    // Exactly the two earlier names: the unfinished output must be gone too, not merely kept under
    // another name.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"DATA.DIF", "DATA.FDF"}));
    EXPECT_FALSE(Said("File received."));
    EXPECT_EQ(ui.Tones, 0);
    EXPECT_EQ(Host().OpenStatements, 0);
  }
}

TEST_F(EarlierFilesTest, CompletedRunReplacesThemAtTheEnd) {
  // Checked at every record: while data arrives, the earlier file must stay readable under its own
  // name. The new contents may appear there only once the run completes.
  Host().BeforeRecord = [this](size_t) { EXPECT_EQ(Output(), "earlier data"); };
  ASSERT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Output(), "A\r\nB\r\nC\r\nD\r\nE\r\n\x1A");
  EXPECT_EQ(ReadWholeFile(fdf), "PCFDF\r\nPCFT 1\r\nPCFL NAME 1 20\r\n\x1A");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DATA.DIF", "DATA.FDF"}));
}

TEST_F(EarlierFilesTest, DataFileThatCannotTakeItsNameFailsTheRun) {
  // The name is taken by a folder while the records arrive.
  Host().BeforeRecord = [this](size_t i) {
    // Index 1 is the second record, so the run has already started its output when the name is
    // taken.
    if (i != 1) return;
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
  };
  EXPECT_EQ(Run(kPcFileAsciiText), kRunFileError);
  EXPECT_EQ(CurrentRun.LastFileError, 5);  // access denied
  EXPECT_FALSE(Said("File received."));
  EXPECT_EQ(ui.Tones, 0);
  // The data file has to take its name before the description is replaced; otherwise a new
  // description would stand beside data it does not describe.
  EXPECT_EQ(ReadWholeFile(fdf), "earlier description");  // not replaced either
  // DATA.DIF is now the folder made above. The list also shows that the received data was not left
  // under a working name.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DATA.DIF", "DATA.FDF"}));
}

TEST_F(RunTest, WriteFailureStopsAtTheNextRecord) {
  // Three records fill 60 of the 64 bytes and a fourth would need 80, so the write falls due after
  // the third. The size must be set before SetUp(), which hands it to ResetFakeProgram.
  bufferSize = 64;  // room for three 20-byte records before a write
  SetUp();
  // On Linux this device opens normally but fails every write with "no space left", so the error
  // comes from the write and not from the open.
  CurrentRequest.PcFile = "/dev/full";
  EXPECT_EQ(Run(kPcFileDosRandom), kRunFileError);
  EXPECT_EQ(CurrentRun.IoStatus, -1);
  // The failed write is noticed before a fourth record is requested.
  EXPECT_EQ(RecordCalls(), 3);
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_FALSE(Said("File received."));
  EXPECT_EQ(CurrentRun.LastFileError, 39);  // the write's reason: disk full, not the open's 0

  // A failure at the last flush also skips the trailer and fails the run.
  SetUp();
  CurrentRequest.PcFile = "/dev/full";
  // A single short record stays in the buffer until the end of data, so the first write is the
  // last flush. The two calls are the record and the end of data.
  Host().Records.resize(1);
  EXPECT_EQ(Run(kPcFileAsciiText), kRunFileError);
  EXPECT_EQ(RecordCalls(), 2);
  EXPECT_EQ(CurrentRun.LastFileError, 39);
}

TEST_F(RunTest, OutputFileThatCannotBeCreated) {
  CurrentRequest.PcFile = "/nonexistent-folder/out.txt";
  EXPECT_EQ(Run(kPcFileAsciiText), kRunFileError);
  // Windows error 3, path not found: the folder is missing, not just the file.
  EXPECT_EQ(CurrentRun.LastFileError, 3);
  EXPECT_EQ(RecordCalls(), 0);
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(RunTest, ExistingFileIsReplacedOnlyWhenAllowed) {
  { std::ofstream(path) << "old"; }
  CurrentRequest.ReplaceFile = kNo;
  // Scripted replies to the message boxes, used in order.
  Program().Answers = {IDCANCEL};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Output file " + path + " already exists.  Replace?");
  EXPECT_EQ(Program().Messages[0].Caption, "Warning");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OKCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ(Output(), "old");
  EXPECT_EQ(RecordCalls(), 0);
  EXPECT_EQ(Host().OpenStatements, 0);

  // OK replaces it; with ReplaceFile '1' no question at all.
  SetUp();
  { std::ofstream(path) << "old"; }
  // No reply is scripted here, and the question then counts as answered with OK.
  CurrentRequest.ReplaceFile = kNo;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Output(), "A\r\nB\r\nC\r\nD\r\nE\r\n\x1A");
  SetUp();
  { std::ofstream(path) << "old"; }
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(MessagesWith("already exists"), 0u);
}

TEST_F(RunTest, RefusedQuestionsLeaveTheDataFileAndItsDescriptionAsTheyWere) {
  // Both questions come before anything is written.
  const std::string fdf = path + ".fdf";
  // Each pass sets up just one reason to ask, so the single message expected below is the question
  // that was refused.
  for (bool replaceQuestion : {true, false}) {
    SCOPED_TRACE(replaceQuestion ? "replace" : "disk space");
    SetUp();
    { std::ofstream(path) << "old"; }
    { std::ofstream(fdf) << "old description"; }
    CurrentRequest.SaveFdf = kYes;
    CurrentRequest.FdfFile = fdf;
    if (replaceQuestion) {
      CurrentRequest.ReplaceFile = kNo;
    } else {
      Settings.GetRecordCount = true;
      // 0x3E8 is 1000 records; at 22 bytes each (20 and the line end) they need 22000 bytes, far
      // above the 10 free.
      Host().CountRecords = {Hex("000003E8")};
      Program().FreeBytes = 10;
    }
    Program().Answers = {IDCANCEL};
    EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
    EXPECT_EQ(Program().Messages.size(), 1u);
    EXPECT_EQ(Output(), "old");
    EXPECT_EQ(ReadWholeFile(fdf), "old description");
    EXPECT_EQ(Host().OpenStatements, 0);
  }
  // TearDown() removes only path, so the description is deleted here.
  std::remove(fdf.c_str());
}

TEST_F(RunTest, DiskSpaceQuestionUsesTheCount) {
  Settings.GetRecordCount = true;
  Host().CountRecords = {Hex("000003E8")};  // 1000 records
  // 78 characters and a 2-byte line end make 80 bytes per PC record: 1000 records need 80000
  // bytes, more than the 70000 free.
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 78)};
  Program().FreeBytes = 70000;
  Program().Answers = {IDCANCEL};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);  // CurrentRun.PcRecordLength 80
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Disk space for output file " + path +
                                            " may be insufficient:\r\n\r\nBytes required (max):\t80000\r\n"
                                            "Bytes available:\t\t70000");
  EXPECT_EQ(CurrentRun.RecordCount, 1000);
  // The estimate uses the host length, 1000 times 78, without the line ends that the disk question
  // includes.
  EXPECT_EQ(CurrentRun.EstimatedBytes, 78000);
  EXPECT_EQ(RecordCalls(), 2);  // the count record and the end of the count
  EXPECT_EQ(Host().OpenStatements, 0);
  ASSERT_EQ(Host().Statements.size(), 3u);
  EXPECT_EQ(Host().Statements[1], "SELECT COUNT(*) FROM LIB/FILE");
  EXPECT_EQ(Host().Statements[2], "SELECT * FROM LIB/FILE");
  EXPECT_TRUE(Said("Getting AS/400 record count . . ."));

  // Counts of several records add up; in batch mode nobody is asked.
  SetUp();
  Settings.GetRecordCount = true;
  Settings.BatchMode = true;
  // 2 and 3 give 5. With no free space the question would be due, but batch mode goes on without
  // it.
  Host().CountRecords = {Hex("00000002"), Hex("00000003")};
  Program().FreeBytes = 0;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(MessagesWith("Disk space"), 0u);
  EXPECT_EQ(CurrentRun.RecordCount, 5);
}

TEST_F(RunTest, ShortCountRecordLeavesTheCountUnknown) {
  Settings.GetRecordCount = true;
  // Two bytes instead of the four of a count. The value is not used, so even with no free space
  // there is no question.
  Host().CountRecords = {Hex("0003")};
  Program().FreeBytes = 0;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(MessagesWith("Disk space"), 0u);
  // The statistics end with what was received.
  EXPECT_EQ(CurrentRun.RecordCount, 5);
}

TEST_F(RunTest, CountThatIsRefusedOrMeaninglessLeavesTheCountUnknown) {
  // A refused count statement does not stop the download; with GROUP BY no
  // count statement is sent at all.
  Settings.GetRecordCount = true;
  Host().CountOpenRc = TF_RC_HOST_ERROR;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Output(), "A\r\nB\r\nC\r\nD\r\nE\r\n\x1A");
  EXPECT_TRUE(Program().Messages.empty());
  EXPECT_EQ(Host().OpenStatements, 0);

  // A count that fails for any other reason ends the run: the data
  // statement is not sent.
  for (WORD rc : {WORD(TF_RC_CONNECT_FAILED), WORD(TF_RC_HOST_ENDED), WORD(TF_RC_CONVERSATION_FAILED)}) {
    SetUp();
    Settings.GetRecordCount = true;
    Host().CountOpenRc = rc;
    EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted) << rc;
    for (const std::string &statement : Host().Statements) EXPECT_NE(statement, "SELECT * FROM LIB/FILE") << rc;
  }

  SetUp();
  Settings.GetRecordCount = true;
  // With GROUP BY, COUNT(*) yields one count per group, not the number of result rows.
  CurrentRequest.GroupBy = "NAME";
  CurrentRequest.Having = "NAME > 'A'";
  // A 9 the run must not pick up: the count has to end as the 5 records received.
  Host().CountRecords = {Hex("00000009")};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  ASSERT_EQ(Host().Statements.size(), 2u);
  EXPECT_EQ(Host().Statements[1], "SELECT * FROM LIB/FILE GROUP BY NAME HAVING NAME > 'A'");
  EXPECT_EQ(CurrentRun.RecordCount, 5);  // what was received
  // CurrentRequest is global and outlives the test, so the clauses are taken out again.
  CurrentRequest.GroupBy.clear();
  CurrentRequest.Having.clear();
}

TEST_F(RunTest, NoCountNoDiskQuestion) {
  Program().FreeBytes = 0;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(MessagesWith("Disk space"), 0u);
  EXPECT_EQ(Host().Statements.size(), 2u);
}

TEST_F(RunTest, NullDeviceReadsEverythingAndCreatesNothing) {
  // The device name is recognised in either case and with or without the colon.
  for (const char *device : {"nul", "NUL:", "Nul"}) {
    SetUp();
    CurrentRequest.PcFile = device;
    CurrentRequest.SaveFdf = kYes;
    CurrentRequest.FdfFile = path + ".fdf";
    EXPECT_EQ(Run(kPcFileDif), kRunCompleted) << device;
    EXPECT_EQ(CurrentRun.RecordsTransferred, 5);
    // Treated as an ordinary name, the device would show up as a file in the working folder.
    EXPECT_FALSE(FileExists(device));
    EXPECT_FALSE(FileExists(path + ".fdf"));
    EXPECT_EQ(ui.Status.back(), "File received.");
    // The request keeps its own output device and file type.
    EXPECT_EQ(CurrentRequest.OutputDevice, kOutputDisk);
    EXPECT_EQ(CurrentRequest.PcFileType, kPcFileDif);
  }
}

TEST_F(RunTest, RecordLongerThanTheBufferIsRefusedBeforeTheFirstRecord) {
  bufferSize = 64;
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 80)};
  // The record is all blanks and would shrink to a bare line end, but the check goes by the
  // greatest length, 80 + 2 = 82.
  Host().Records = {std::string(80, '\x40')};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text,
            "Records of output file " + path +
                " need 82 bytes; the output buffer (IOBufferSize) has 64.  Request Cancelled.");
  EXPECT_EQ(RecordCalls(), 0);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(RunTest, RecordLongerThanTheRequestBufferIsRefused) {
  // 4000 + 200 = 4200 bytes exceed the limit of 4096, although the 32768-byte output buffer would
  // hold the record.
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "A", 4000), MakeTemplate(TF_HOST_CHARACTER, "B", 200)};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  EXPECT_EQ(MessagesWith("Total length of record exceeds 4096 bytes."), 1u);
  EXPECT_EQ(RecordCalls(), 0);
}

TEST_F(RunTest, DescriptionFileIsWrittenBeforeTheRecords) {
  CurrentRequest.SaveFdf = kYes;
  CurrentRequest.FdfFile = path + ".fdf";
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // Same layout as for ASCII text except for the PCFT line, which is 3 here and 1 there.
  EXPECT_EQ(ReadWholeFile(path + ".fdf"), "PCFDF\r\nPCFT 3\r\nPCFL NAME 1 20\r\n\x1A");
  std::remove((path + ".fdf").c_str());
}

TEST_F(RunTest, DescriptionFileThatCannotBeWrittenIsReported) {
  CurrentRequest.SaveFdf = kYes;
  CurrentRequest.FdfFile = "/nonexistent-folder/x.fdf";
  // A description that fails gives kRunNotCompleted, while a data file that cannot be created
  // gives kRunFileError. It also stops the run before the data file exists.
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  ASSERT_EQ(Program().FileErrors.size(), 1u);
  EXPECT_EQ(Program().FileErrors[0].Number, 97u);
  EXPECT_EQ(Program().FileErrors[0].Path, "/nonexistent-folder/x.fdf");
  // The reported code is the file error, 3 for path not found, with 4096 added.
  EXPECT_EQ(Program().FileErrors[0].Code, 4096u + 3);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(RecordCalls(), 0);
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(RunTest, OpenFailureEndsTheRun) {
  Host().OpenRc = TF_RC_HOST_ERROR;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(RunTest, PrinterThatCannotStartEndsQuietly) {
  CurrentRequest.OutputDevice = kOutputPrinter;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  // No message box may follow, unlike the refusals above, and the open statement must still be
  // closed.
  EXPECT_TRUE(Program().Messages.empty());
  EXPECT_EQ(RecordCalls(), 0);
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST(CheckDiskSpaceTest, AskedOnlyWhenShortAndInteractive) {
  ResetFakeProgram();
  // The free bytes come first, then the bytes required. Exactly enough is enough.
  EXPECT_TRUE(CheckDiskSpace(CurrentRun, nullptr, 80000, 80000));
  // 0 bytes required stands for an unknown size, and nothing is asked.
  EXPECT_TRUE(CheckDiskSpace(CurrentRun, nullptr, 70000, 0));
  // Free space beyond 2 GB is not a negative number.
  EXPECT_TRUE(CheckDiskSpace(CurrentRun, nullptr, 0xFFFFFFF0u, 80000));
  EXPECT_TRUE(Program().Messages.empty());
  // OK lets the run go on and Cancel stops it, for the same shortage of 10000 bytes.
  Program().Answers = {IDOK, IDCANCEL};
  EXPECT_TRUE(CheckDiskSpace(CurrentRun, nullptr, 70000, 80000));
  EXPECT_FALSE(CheckDiskSpace(CurrentRun, nullptr, 70000, 80000));
  Settings.BatchMode = true;
  EXPECT_TRUE(CheckDiskSpace(CurrentRun, nullptr, 70000, 80000));
  // Still two: the batch-mode call returned true without asking.
  EXPECT_EQ(Program().Messages.size(), 2u);
}

}  // namespace

// A bad type is refused only where it would be used: the same '7' fails for a download to disk but
// passes for the printer and for an upload that uses a description file.
TEST(CheckPcFileTypeTest, OnlyTheSevenCodesWhereTheRequestsTypeIsUsed) {
  struct Case {
    Direction direction;
    char device;
    char useFdf;
    char type;
    bool starts;
  };
  const Case cases[] = {
      {Direction::Download, kOutputDisk, kNo, '7', false},   {Direction::Download, kOutputDisk, kNo, '9', false},
      {Direction::Download, kOutputDisk, kNo, '0', false},   {Direction::Download, kOutputDisk, kNo, 'A', false},
      {Direction::Upload, kOutputDisk, kNo, '7', false},     {Direction::Download, kOutputDisk, kNo, '8', true},
      {Direction::Download, kOutputPrinter, kNo, '7', true},  // the printer takes ASCII text
      {Direction::Upload, kOutputDisk, kYes, '7', true},      // the description names the type
  };
  for (const Case &c : cases) {
    ResetFakeProgram();
    // CheckTransferStart is given no request and reads the global one, so the case is filled in
    // through this reference.
    TransferRequest &r = CurrentRequest;
    r = TransferRequest();
    r.Direction = c.direction;
    r.OutputDevice = c.device;
    r.UseFdf = c.useFdf;
    r.PcFileType = c.type;
    r.HostFile = "LIB/FILE";
    r.PcFile = "C:\\DATA.TXT";
    EXPECT_EQ(CheckTransferStart(CurrentRun, nullptr), c.starts) << c.type;
    if (!c.starts) {
      ASSERT_EQ(Program().Messages.size(), 1u);
      EXPECT_EQ(Program().Messages[0].Text,
                std::string("PC file type ") + c.type + " is not valid.  Request Cancelled.");
    } else {
      EXPECT_TRUE(Program().Messages.empty());
    }
  }
  // Leaves a default request for the tests that run after this one.
  CurrentRequest = TransferRequest();
}

}  // namespace tarn::program
