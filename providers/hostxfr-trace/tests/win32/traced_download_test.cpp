// TARNXFR.EXE's batch download with the tracing build installed over the
// APPC build (renamed EHNTF_.DLL beside it), against the host server that
// the test fixture started as TRCHOST: the run gives what it gives without
// the trace, and the trace holds every call. The trace is kept as
// traced_download.trc in the tests folder for the reader's test.
#include <regex>

#include "charset.h"
#include "tarnxfr_harness.h"
#include "trace_format.h"
#include "transfer_function.h"

namespace {

using namespace tarnxfr_test;
namespace trace = tarn::trace;

struct Traced {
  trace::TraceRecord Fields;
  std::string Data;
};

class TracedDownload : public Tarnxfr {
 protected:
  void SetUp() override {
    Tarnxfr::SetUp();
    if (HasFatalFailure()) return;
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      ASSERT_TRUE(ProvideDeliverable(name)) << name << " is not built";
    const std::string port = ReadAll(Directory(Directory(tests_)) + "\\fixtures\\TRCHOST\\port");
    ASSERT_FALSE(port.empty()) << "no host server TRCHOST";
    RouterSystems("[Systems]\r\nTRCHOST=127.0.0.1:" + port.substr(0, port.find_first_of("\r\n")) +
                  "\r\n[Router]\r\nDefault=TRCHOST\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n");
    trace_ = windows_ + "\\hostxfr.trc";
    DeleteFileA(trace_.c_str());
    WriteAll(Request("TRACED.TTO"),
             "TRTOPC\r\nTraced download\r\nFROM        SALES/CUSTOMER\r\nSELECT      *\r\nWHERE\r\nORDER BY\r\n3\r\n" +
                 Request("TRACED.TXT") +
                 "\r\n1122\r\n 8011 661\r\n\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      TRCHOST\r\n"
                 "OPTIONS     2:-.HMSMDY\r\n\x1A");
  }

  void TearDown() override {
    DeleteFileA(trace_.c_str());
    DeleteFileA(App("EHNTF_.DLL").c_str());
    Tarnxfr::TearDown();
  }

  // Runs the request; returns the PC file it wrote.
  std::string RunRequest() {
    DeleteFileA(Request("TRACED.TXT").c_str());
    const ProgramRun run = RunProgram(Request("TRACED.TTO"), false);
    EXPECT_TRUE(run.Exited);
    EXPECT_EQ(0u, run.ExitCode);
    for (const Box &box : run.Boxes) ADD_FAILURE() << "box: " << box.Text;
    return ReadAll(Request("TRACED.TXT"));
  }

  // The counts of the run's summary in the log.
  std::string Counts() {
    const std::string log = LogText();
    std::smatch found;
    EXPECT_TRUE(std::regex_search(log, found,
                                  std::regex("Number of bytes transferred: \\d+\r\n"
                                             "Number of records transferred: \\d+\r\n")))
        << log;
    return found.str();
  }

  std::string trace_;
};

std::vector<Traced> Records(const std::string &file, size_t start) {
  std::vector<Traced> records;
  const auto *bytes = reinterpret_cast<const uint8_t *>(file.data());
  for (size_t at = start; at + trace::kRecordOverhead <= file.size();) {
    const size_t length = trace::DecodeLength(bytes + at);
    EXPECT_GE(length, trace::kRecordOverhead);
    EXPECT_LE(at + length, file.size());
    if (length < trace::kRecordOverhead || at + length > file.size()) return records;
    EXPECT_EQ(length, trace::DecodeLength(bytes + at + length - trace::kLengthSize)) << "record at " << at;
    records.push_back(
        {trace::DecodeHeader(bytes + at), file.substr(at + trace::kHeaderSize, length - trace::kRecordOverhead)});
    at += length;
  }
  return records;
}

TEST_F(TracedDownload, RecordsEveryCallAndChangesNothing) {
  const std::string untraced = RunRequest();
  const std::string untracedCounts = Counts();
  ASSERT_EQ(0u, untraced.find("   1001")) << untraced.substr(0, 200);
  EXPECT_FALSE(Exists(trace_));

  ASSERT_TRUE(CopyFileA((bin_ + "\\HOSTXFR.DLL").c_str(), App("EHNTF_.DLL").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((Directory(tests_) + "\\trace\\HOSTXFR.DLL").c_str(), App("HOSTXFR.DLL").c_str(), FALSE))
      << "the tracing build is not built";
  EXPECT_EQ(untraced, RunRequest());
  EXPECT_EQ(untracedCounts, Counts());

  const std::string file = ReadAll(trace_);
  ASSERT_GT(file.size(), trace::kTranslationTableSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(tarn::charset::kEbcdicToOemTable), 256), file.substr(0, 256));
  const std::vector<Traced> records = Records(file, trace::kTranslationTableSize);
  ASSERT_GE(records.size(), 4u);
  ASSERT_EQ(0u, records.size() % 2);

  // Before and after each call, in call order: the start-up probe, then
  // the next call.
  for (size_t i = 0; i < records.size(); i += 2) {
    const trace::TraceRecord &before = records[i].Fields, &after = records[i + 1].Fields;
    SCOPED_TRACE("call " + std::to_string(i / 2 + 1));
    ASSERT_EQ(trace::kBeforeCall, before.marker);
    ASSERT_EQ(trace::kAfterCall, after.marker);
    EXPECT_EQ(before.function, after.function);
    EXPECT_EQ(before.bufferAddress, after.bufferAddress);
    EXPECT_EQ(before.returnLengthAddress, after.returnLengthAddress);
    EXPECT_EQ(0, before.returnCode);
    EXPECT_EQ(before.requestLength, records[i].Data.size());
    EXPECT_EQ(after.returnLength, records[i + 1].Data.size());
    EXPECT_LE(before.seconds, after.seconds);
  }
  EXPECT_EQ(TF_END_ALL, records[0].Fields.function);
  EXPECT_EQ(TF_END_ALL, records[1].Fields.function);
  EXPECT_NE(TF_END_ALL, records[2].Fields.function);

  // The open of the data statement (not the count): its text before, and as many bytes as
  // the statement has fields after; that many templates follow.
  size_t open = 0;
  while (open < records.size() &&
         !(records[open].Fields.function == TF_OPEN_TRANSFER && records[open].Data.compare(0, 6, "SELECT") == 0 &&
           records[open].Data.find("COUNT(*)") == std::string::npos))
    open += 2;
  ASSERT_LT(open, records.size()) << "no open of the data statement";
  const Traced &opened = records[open + 1];
  EXPECT_EQ(0, opened.Fields.returnCode);
  EXPECT_EQ(6, opened.Fields.returnLength) << "SALES/CUSTOMER has 6 fields";
  EXPECT_EQ(6u, opened.Data.size());
  EXPECT_NE(0u, opened.Fields.conversation);
  size_t templates = 0;
  for (size_t i = open + 2; i < records.size() && records[i].Fields.function == TF_GET_TEMPLATE; i += 2)
    templates += records[i + 1].Fields.returnCode == 0;
  EXPECT_EQ(6u, templates);

  CopyFileA(trace_.c_str(), (tests_ + "\\traced_download.trc").c_str(), FALSE);
}

}  // namespace
