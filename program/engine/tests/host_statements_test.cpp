// OPTIONS, data and count statements, and opening a download.
#include "host_statements.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_program.h"
#include "field_table.h"
#include "program_state.h"
#include "run_ui.h"

namespace tarn::program {

namespace {

// The first eight members are the request as typed; data and count are the two statements expected
// from it.
struct StatementCase {
  const char *select;
  const char *hostFile;
  const char *joinBy;
  // '2' leaves out records with missing fields by adding *INNER after the file list; '1' adds
  // nothing.
  char missingFields;
  const char *where;
  const char *groupBy;
  const char *having;
  const char *orderBy;
  const char *data;
  const char *count;
};

TEST(SelectStatement, ClausesAsTyped) {
  // With a join, the typed WHERE text is put in parentheses behind the join condition. Without
  // them a text such as X OR Y would bind as (join AND X) OR Y and let unjoined records through.
  // Names and keywords keep the case in which they were typed.
  const std::vector<StatementCase> cases = {
      {"*", "LIB/FILE", "", '1', "AMT > 0", "", "", "NAME", "SELECT * FROM LIB/FILE WHERE AMT > 0 ORDER BY NAME",
       "SELECT COUNT(*) FROM LIB/FILE WHERE AMT > 0"},
      {"*", "A, B", "A.K = B.K", '2', "AMT > 0", "", "", "", "SELECT * FROM A, B *INNER WHERE A.K = B.K AND (AMT > 0)",
       "SELECT COUNT(*) FROM A, B *INNER WHERE A.K = B.K AND (AMT > 0)"},
      // Join without WHERE: no AND clause; missing fields returned: no *INNER.
      {"A.X, B.Y", "A, B", "A.K = B.K", '1', "", "", "", "", "SELECT A.X, B.Y FROM A, B WHERE A.K = B.K",
       "SELECT COUNT(*) FROM A, B WHERE A.K = B.K"},
      // The switch has no effect without a join.
      {"*", "F", "", '2', "", "", "", "", "SELECT * FROM F", "SELECT COUNT(*) FROM F"},
      // The count keeps HAVING but drops GROUP BY and ORDER BY.
      {"DEPT, SUM(AMT)", "lib/f", "", '1', "amt <> 0", "DEPT", "SUM(AMT) > 100", "DEPT DESC",
       "SELECT DEPT, SUM(AMT) FROM lib/f WHERE amt <> 0 GROUP BY DEPT HAVING SUM(AMT) > 100 ORDER BY DEPT DESC",
       "SELECT COUNT(*) FROM lib/f WHERE amt <> 0 HAVING SUM(AMT) > 100"},
  };
  for (const StatementCase &c : cases) {
    TransferRequest r;
    r.Select = c.select;
    r.HostFile = c.hostFile;
    r.JoinBy = c.joinBy;
    r.MissingFields = c.missingFields;
    r.Where = c.where;
    r.GroupBy = c.groupBy;
    r.Having = c.having;
    r.OrderBy = c.orderBy;
    EXPECT_EQ(BuildSelectStatement(r, StatementKind::Data), c.data);
    // Built from the same request as the data statement, so the first build must leave the request
    // as it was.
    EXPECT_EQ(BuildSelectStatement(r, StatementKind::Count), c.count);
  }
}

// The same number means different things in different tables: 6 is DFT as a time separator but NUL
// as a date separator. Separator characters are quoted, while the words NUL and DFT are not. Since
// o is reused, a value not set again carries over, as TimeFormat 7 does into the last statement.
TEST(OptionsStatement, CodeTables) {
  TransferOptions o;
  o.IgnoreDecimalErrors = 2;
  o.TimeFormat = 1;
  o.TimeSeparator = 1;
  o.DateFormat = 1;
  o.DateSeparator = 2;
  EXPECT_EQ(BuildOptionsStatement(o), "OPTIONS IGNDECERR(N) TIMFMT(HMS) TIMSEP(':') DATFMT(MDY) DATSEP('-')");
  o.IgnoreDecimalErrors = 1;
  o.TimeFormat = 7;
  o.TimeSeparator = 5;
  o.DateFormat = 10;
  o.DateSeparator = 6;
  EXPECT_EQ(BuildOptionsStatement(o), "OPTIONS IGNDECERR(Y) TIMFMT(DFT) TIMSEP(NUL) DATFMT(DFT) DATSEP(NUL)");
  o.TimeSeparator = 6;
  o.DateFormat = 4;
  o.DateSeparator = 7;
  EXPECT_EQ(BuildOptionsStatement(o), "OPTIONS IGNDECERR(Y) TIMFMT(DFT) TIMSEP(DFT) DATFMT(JUL) DATSEP(DFT)");
}

// Records what the runs show.
class RecordingUi : public RunUi {
 public:
  std::vector<std::string> Status;
  std::vector<int> Grayed;
  void SetItemText(HWND, int control, const char *text) override {
    // Texts for other controls are dropped, so front() and back() give the first and last status
    // line.
    if (control == 810) Status.push_back(text);
  }
  void GrayMenuCommand(int command) override { Grayed.push_back(command); }
};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram();
    // The run keeps using this pointer until TearDown takes it out again, which happens before the
    // member ui is destroyed. Some tests call SetUp again to start over; that resets the program
    // and the host but not what ui has recorded.
    InstallRunUi(&ui);
    CurrentRequest.HostFile = "LIB/FILE";
    CurrentRequest.SystemName = "S1";
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 10)};
  }
  void TearDown() override { InstallRunUi(nullptr); }

  int OptionsSent() const {
    int n = 0;
    // rfind with position 0 matches only at the start of the statement, and each match adds 1.
    for (const std::string &s : Host().Statements) n += s.rfind("OPTIONS", 0) == 0;
    return n;
  }
  bool Open() {
    CallBlock block;
    const bool open = OpenSelect(CurrentRun, nullptr, kPcFileAsciiText, StatementKind::Data, &block);
    // Closes what was opened so that the next request starts without an open statement. After a
    // failure there is nothing to do here, because OpenSelect has closed it by itself.
    if (open) CurrentRun.Host->Call(nullptr, TF_CLOSE_TRANSFER, &block);
    return open;
  }

  RecordingUi ui;
};

TEST_F(OptionsTest, SentOnceWhileSystemAndOptionsStay) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 1);
  // The decimal separator and the character set are not host options.
  CurrentOptions.DecimalSeparator = 2;
  CurrentOptions.UseAnsi = true;
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 1);
  // One changed host option is enough to send the whole statement again; a different system name
  // does the same below.
  CurrentOptions.DateFormat = 3;
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 2);
  CurrentRequest.SystemName = "S2";
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 3);
  EXPECT_EQ(SentOptions.SystemName, "S2");
  EXPECT_EQ(ui.Status.front(), "Setting AS/400 file transfer options . . .");
}

TEST_F(OptionsTest, SentAgainOnANewConversationOfTheDefaultSystem) {
  CurrentRequest.SystemName = "";
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 1);
  CallBlock block;
  // System name and options stay the same here, so only the end of the conversation can cause the
  // second OPTIONS. What was sent must be forgotten with the conversation that received it.
  CurrentRun.Host->Call(nullptr, TF_END_ALL, &block);  // the conversation ends
  ASSERT_TRUE(Open());
  EXPECT_EQ(OptionsSent(), 2);
}

TEST_F(OptionsTest, NotSupportedIsAcceptedSilently) {
  // The host can refuse in two ways: with a code of its own, or with a general error whose message
  // starts with IWS2501. The same general code with another message abandons the request, as the
  // next test shows, so the message decides.
  for (bool iws : {false, true}) {
    SetUp();
    Host().OptionsRc = iws ? TF_RC_HOST_ERROR_OFFSET : TF_RC_OPTIONS_UNSUPPORTED;
    if (iws) Host().OptionsMessage = "IWS2501 Options not supported.";
    ASSERT_TRUE(Open());
    EXPECT_FALSE(OptionsSupported);
    EXPECT_EQ(ui.Grayed, std::vector<int>{450});
    EXPECT_TRUE(Program().Messages.empty());
    // Later requests go on without OPTIONS.
    ASSERT_TRUE(Open());
    EXPECT_EQ(OptionsSent(), 1);
    // SetUp does not empty this list, and the second pass expects exactly one entry.
    ui.Grayed.clear();
  }
}

TEST_F(OptionsTest, RejectedWithAHostMessageAbandonsTheRequest) {
  for (WORD rc : {TF_RC_HOST_WARNING, TF_RC_HOST_ERROR, TF_RC_HOST_ERROR_OFFSET}) {
    SetUp();
    Host().OptionsRc = rc;
    Host().OptionsMessage = "CPF9999 Options rejected.";
    EXPECT_FALSE(Open());
    ASSERT_EQ(Program().Messages.size(), 1u) << rc;
    EXPECT_EQ(Program().Messages[0].Text, "CPF9999 Options rejected.");
    EXPECT_EQ(Program().Messages[0].Caption, "Warning");
    EXPECT_EQ(ui.Status.back(), "Unable to initialize file transfer options.  Request Cancelled.");
    EXPECT_EQ(Host().Statements.size(), 1u);  // no SELECT
    // Nothing is remembered as sent, so the next request tries OPTIONS again instead of taking the
    // rejected ones as set.
    EXPECT_TRUE(SentOptions.SystemName.empty());
    EXPECT_FALSE(SuppressHostMessage);
  }
  // Any other code: no message of its own (the client reported it).
  SetUp();
  Host().OptionsRc = TF_RC_CONVERSATION_FAILED;
  EXPECT_FALSE(Open());
  EXPECT_TRUE(Program().Messages.empty());
}

TEST_F(OptionsTest, OpenFailureClosesAndCancelStops) {
  Host().OpenRc = TF_RC_HOST_ERROR;
  EXPECT_FALSE(Open());
  // The statement is closed even though its opening failed.
  EXPECT_EQ(Host().Closes, 1);

  SetUp();
  // The cancel arrives while messages are dispatched during the open. The statement must then be
  // closed and no template read.
  Program().OnDispatch = [] { TransferCancelled = true; };
  EXPECT_FALSE(Open());
  EXPECT_EQ(Host().Closes, 1);
  EXPECT_EQ(Host().TemplatePosition, 0u);
}

TEST_F(OptionsTest, StatementTooLongForTheRequestBufferIsRefused) {
  CurrentRequest.Where = std::string(4090, 'X');
  EXPECT_FALSE(Open());
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Transfer request length not valid.");
  // OPTIONS has already gone out when the length of the SELECT is refused, so it is the one
  // statement the host has seen.
  EXPECT_EQ(OptionsSent(), 1);
  EXPECT_EQ(Host().Statements.size(), 1u);  // the SELECT was never opened
}

TEST_F(OptionsTest, OpenBuildsTheFieldTable) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUSTNO", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 20)};
  CallBlock block;
  ASSERT_TRUE(OpenSelect(CurrentRun, nullptr, kPcFileBasicSequential, StatementKind::Data, &block));
  ASSERT_EQ(CurrentRun.FieldCount, 2);
  EXPECT_STREQ(CurrentRun.Fields[1].Name, "NAME");
  // CUSTNO takes 5 digits and a sign, 6, plus 1; NAME takes 20 plus 3; the record adds 2 once,
  // which makes 32.
  EXPECT_EQ(CurrentRun.PcRecordLength, 6 + 1 + 20 + 3 + 2);
  EXPECT_EQ(ui.Status.back(), "Opening AS/400 file . . .");
  // After success the statement stays open, and closing it is up to the caller.
  EXPECT_EQ(Host().OpenStatements, 1);
}

}  // namespace

}  // namespace tarn::program
