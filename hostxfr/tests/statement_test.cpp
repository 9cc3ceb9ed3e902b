// Statement kinds, the host's open replies, and the field descriptions
// handed out as TemplateRecords.
#include <gtest/gtest.h>
#include <string_view>

#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

// Checks how statements are classified, how the host's open replies are judged, and how field
// descriptions come back as TemplateRecords. A test first queues the host's messages and send
// indications, then opens a statement and makes further calls, which consume that queue in order,
// so the script has to follow the sequence of the conversation. The fixture is itself a Client
// with its own router, platform and buffer. Tests that need several independent conversations
// build local Clients, because an open or refused statement would carry over into the next case.
class Statements : public ::testing::Test, protected Client {};

// The keyword has to start before offset length - 8. "SELECT *X" has 9 characters, so offset 0
// lies below 1 and it counts; "SELECT *" gives 0 below 0 and fails. Seven blanks before "SELECT A"
// make 15 characters, and offset 7 is not below 7. Leading blanks are skipped, but a tab is not.
TEST_F(Statements, KindIsToldByTheFirstKeyword) {
  const struct {
    std::string text;
    StatementKind kind;
  } cases[] = {
      {"SELECT * FROM LIB/FILE", kSelect},
      {"   select a from lib/file", kSelect},
      {"SELECTED FROM X", kSelect},  // only the keyword's letters count
      {"SELECT *X", kSelect},        // 9 characters
      {"SELECT *", kUnrecognised},   // 8 characters or fewer
      {"Extract Tables", kExtract},
      {"REPLACE LIB/FILE(MBR)", kReplace},
      {"options datfmt(*ISO)", kOptions},
      {"DELETE FROM LIB/FILE", kUnrecognised},
      {"\tSELECT * FROM LIB/FILE", kUnrecognised},
      {"       SELECT A", kUnrecognised},  // keyword past length - 8
      {"              ", kUnrecognised},
  };
  for (const auto &k : cases) EXPECT_EQ(DetermineStatementKind(k.text.data(), WORD(k.text.size())), k.kind) << k.text;
}

// The same form byte can be success for one kind and failure for another: 0x41 opens an EXTRACT
// but refuses a SELECT. A refused form comes back as the high byte of the code, so 0x41 gives
// 0x4100.
TEST_F(Statements, OpenReplyIsJudgedByKind) {
  struct Case {
    const char *statement;
    BYTE form;
    WORD code;
    bool open;
  };
  const Case cases[] = {
      {"SELECT * FROM LIB/FILE", 0x01, TF_RC_OK, true},  {"SELECT * FROM LIB/FILE", 0x41, 0x4100, false},
      {"EXTRACT TABLES LIB/*ALL", 0x41, TF_RC_OK, true}, {"EXTRACT COLUMNS LIB/FILE", 0x01, TF_RC_OK, true},
      {"EXTRACT TABLES LIB/*ALL", 0x80, 0x8000, false},  {"REPLACE LIB/FILE(MBR)", 0x80, TF_RC_OK, true},
      {"REPLACE LIB/FILE(MBR)", 0x01, 0x0100, false},    {"CALL LIB/PROGRAM PARM", 0x01, TF_RC_OK, false},
      {"CALL LIB/PROGRAM PARM", 0x02, 0x0200, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.statement) + " form " + std::to_string(k.form));
    Client c;
    c.ScriptConnect();
    c.ScriptReply({OpenReply(k.form, 2, Descriptions({{2, 4}, {3, 5, 2, 5}}))});
    EXPECT_EQ(c.Open(k.statement), k.code);
    if (k.open) {
      EXPECT_EQ(c.returnLength, 2);
    }
    // Tells an accepted reply from an open statement: CALL with form 0x01 returns TF_RC_OK yet
    // leaves nothing to describe.
    EXPECT_EQ(c.Call(TF_GET_TEMPLATE), k.open ? TF_RC_OK : TF_RC_NO_STATEMENT);
  }
}

TEST_F(Statements, ReplaceTakesSendControlAndKeepsTheReply) {
  ScriptConnect();
  router.PushMessage(OpenReply(0x80, 1, Description({2, 6, 0, 0, 0, "CITY"})));
  // An empty poll between the reply and send control makes the open wait, which runs the hook
  // once. The reply already received must survive that wait.
  router.PushCode(APPC_NOTHING_YET);
  router.PushSend();
  ASSERT_EQ(Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
  EXPECT_EQ(g_hookCalls, 1);
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  // The name follows the type byte and the two length bytes, hence offset 3, and is padded with
  // blanks to 30 characters.
  EXPECT_EQ(std::string(buffer + 3, 30), "CITY" + std::string(26, ' '));
}

TEST_F(Statements, ReplaceAcceptedWithAWarning) {
  ScriptConnect();
  router.PushMessage(StatusMessage(TF_RC_HOST_WARNING, "Member MBR added."));
  router.PushSend();  // send control after the warning
  router.PushMessage(OpenReply(0x80, 3, Descriptions({{2, 4}, {2, 5}, {3, 3}})));
  router.PushSend();
  ASSERT_EQ(Open("REPLACE LIB/FILE(MBR)"), TF_RC_HOST_WARNING);
  EXPECT_EQ(Text(), "Member MBR added.");
  // returnLength is taken by the 17 characters of the warning text, so the field count is handed
  // back in the second return value.
  EXPECT_EQ(returnSecond, 3);
  EXPECT_EQ(router.Count("PrepareToReceive"), 3u);  // start-up, statement, after the warning
  // The warning is a nonzero return code, yet the statement is open and its three descriptions can
  // be read.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_END_OF_DATA);

  // A second reply that is no REPLACE reply is reported as it stands.
  Client c;
  c.ScriptConnect();
  c.router.PushMessage(StatusMessage(TF_RC_HOST_WARNING, "Member MBR added."));
  c.router.PushSend();
  c.router.PushMessage(StatusMessage(12288, "File LIB/FILE is in use."));
  EXPECT_EQ(c.Open("REPLACE LIB/FILE(MBR)"), 12288);
  EXPECT_EQ(c.Text(), "File LIB/FILE is in use.");
  EXPECT_EQ(c.Call(TF_SEND_RECORDS), TF_RC_NO_STATEMENT);
}

TEST_F(Statements, OptionsLeaveNoStatementOpen) {
  ScriptConnect();
  ScriptReply({OpenReply(0x00, 0)});
  ASSERT_EQ(Open("OPTIONS DATFMT(*ISO) DECPNT(*COMMA)"), TF_RC_OK);
  EXPECT_EQ(returnLength, 0);
  for (BYTE function : {TF_GET_TEMPLATE, TF_GET_RECORDS, TF_SEND_RECORDS})
    EXPECT_EQ(Call(function), TF_RC_NO_STATEMENT);
  // The host passed send control after the reply: the next statement goes
  // without a request-to-send wait.
  ScriptReply({OpenReply(0x01, 0)}, false);
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_OK);
  // The count runs over the whole test, so a wait before the second statement would add to the
  // first open's request.
  EXPECT_EQ(router.Count("RequestToSend"), 1u);
}

// Builds the record to compare against. Members not set here stay zero, and the name is
// blank-padded or cut to its width, with no terminator.
TemplateRecord Expected(BYTE type, BYTE length0, BYTE length1, BYTE digits, BYTE flags, std::string_view name) {
  TemplateRecord t{};
  t.hostType = type;
  t.length[0] = length0;
  t.length[1] = length1;
  std::memset(t.name, ' ', sizeof t.name);
  std::memcpy(t.name, name.data(), std::min(name.size(), sizeof t.name));
  t.digits = digits;
  t.flags = flags;
  return t;
}

// Lengths are returned low byte first: 302 is 0x012E, so 0x2E then 0x01. For the type 3 field the
// second byte carries the decimals instead. A varying field loses its 2-byte prefix, 52 becoming
// 50. Digits are dropped for types 2 and 11, and type 0x82 is reported as 2.
TEST_F(Statements, TemplatesDescribeEachField) {
  const std::string longName(40, 'N');
  const struct {
    Field field;
    TemplateRecord expected;
  } cases[] = {
      {{2, 10, 0, 0, 0, "CUSTNAME"}, Expected(2, 10, 0, 0, 0, "CUSTNAME")},
      {{2, 302, 0, 9, 0, "NOTE"}, Expected(2, 0x2E, 0x01, 0, 0, "NOTE")},
      {{2, 52, 0, 0, TF_FLAG_VARYING, "REMARK"}, Expected(2, 50, 0, 0, 0x40, "REMARK")},
      {{0, 16, 0, 0, 0, "KEY"}, Expected(0, 16, 0, 0, 0, "KEY")},
      {{3, 5, 2, 9, 0, "PRICE"}, Expected(3, 5, 2, 9, 0, "PRICE")},
      {{4, 4, 0, 7, TF_FLAG_HOST, "QTY"}, Expected(4, 4, 0, 7, 0x80, "QTY")},
      {{1, 4, 0, 9, 0, "COUNT"}, Expected(1, 4, 0, 9, 0, "COUNT")},
      {{11, 10, 0, 7, 0, "SHIPDATE"}, Expected(11, 10, 0, 0, 0, "SHIPDATE")},
      {{0x82, 3, 0, 0, 0, "CODE"}, Expected(2, 3, 0, 0, 0, "CODE")},
      {{2, 8, 0, 0, 0, longName}, Expected(2, 8, 0, 0, 0, longName)},
  };
  std::vector<Field> fields;
  for (const auto &k : cases) fields.push_back(k.field);
  ASSERT_EQ(OpenSelect(fields, {}), TF_RC_OK);
  EXPECT_EQ(returnLength, fields.size());
  for (const auto &k : cases) {
    SCOPED_TRACE(k.field.name);
    ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
    EXPECT_EQ(returnAddress, buffer);
    ASSERT_EQ(returnLength, sizeof(TemplateRecord));
    // Compares the whole record byte for byte, so a stray value in a member the case does not
    // mention fails too.
    EXPECT_EQ(Returned(),
              Bytes(reinterpret_cast<const BYTE *>(&k.expected), reinterpret_cast<const BYTE *>(&k.expected + 1)));
  }
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_END_OF_DATA);
  // Asking again gives the same answer: running out of templates does not end the statement.
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_END_OF_DATA);
}

TEST_F(Statements, DescriptionsSpreadOverMessages) {
  const std::vector<Field> fields{{2, 5, 0, 0, 0, "FIRST"}, {3, 7, 0, 7, 0, "SECOND"}, {2, 9, 0, 0, 0, "THIRD"}};
  // With 5 bytes to a message no description fits into one, even without its name, so each has to
  // be pieced together across receives.
  ASSERT_EQ(OpenSelect(fields, {}, kLevel, 5), TF_RC_OK);
  for (const char *name : {"FIRST", "SECOND", "THIRD"}) {
    ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
    EXPECT_EQ(std::string(buffer + 3, std::strlen(name)), name);
  }
}

TEST_F(Statements, NoFieldsMeansNoTemplates) {
  ASSERT_EQ(OpenSelect({}, {}), TF_RC_OK);
  EXPECT_EQ(returnLength, 0);
  // The statement is open although it has no fields, hence end of data and not TF_RC_NO_STATEMENT.
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_END_OF_DATA);
}

TEST_F(Statements, TemplatesEndWithTheFirstRecordCall) {
  const std::vector<Field> fields{{2, 2}, {2, 3}, {2, 1}};
  // Six characters for fields of 2, 3 and 1, then one null map byte per field. The map is not part
  // of the text returned for this conversion.
  const Bytes record = Ebcdic("ABCDEF") + Bytes{0xF0, 0xF0, 0xF0};
  ASSERT_EQ(OpenSelect(fields, Literal(record)), TF_RC_OK);
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  // The remaining descriptions are taken in on the way to the record.
  ASSERT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(Text(), "ABCDEF");
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_TEMPLATES);
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_STATEMENT);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_NO_STATEMENT);
}

TEST_F(Statements, DescriptionsThatCannotBeRead) {
  struct Case {
    const char *what;
    Bytes descriptions;
    WORD code;
  };
  // The description is 7 bytes long and flagged 0x40 as varying, but its field length of 1 cannot
  // hold the 2-byte prefix.
  const Bytes varyingTooShort = {0x00, 0x07, 0x02, 0x00, 0x01, 0x00, 0x40};
  const Case cases[] = {
      {"shorter than its fixed part", {0x00, 0x06, 0x02, 0x00, 0x01, 0x00}, TF_RC_BAD_CONVERSION},
      {"longer than any record", {0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00}, TF_RC_BAD_CONVERSION},
      {"variable length without room for its prefix", varyingTooShort, TF_RC_BAD_CONVERSION},
      {"stream ends inside it", {0x00, 0x0A, 0x02, 0x00, 0x01}, TF_RC_END_OF_DATA},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Client c;
    c.ScriptConnect();
    c.ScriptReply({Message(Bytes{0x01, 0x00, 0x01} + k.descriptions)});
    // The open succeeds even with a bad description, since descriptions are only examined when a
    // template or record is asked for.
    ASSERT_EQ(c.Open("SELECT * FROM LIB/FILE"), TF_RC_OK);
    EXPECT_EQ(c.Call(TF_GET_TEMPLATE), k.code);
    // A malformed description ends the statement, while a stream that stops early leaves it open
    // and keeps reporting end of data.
    EXPECT_EQ(c.Call(TF_GET_TEMPLATE), k.code == TF_RC_BAD_CONVERSION ? TF_RC_NO_STATEMENT : TF_RC_END_OF_DATA);
  }
}

TEST_F(Statements, NoMemoryForAFieldNode) {
  ASSERT_EQ(OpenSelect({{2, 4}}, {}), TF_RC_OK);
  // Set after the open, so that only allocations made while fetching the template fail.
  platform.allocationsLeft = 0;
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_MEMORY);
}

TEST_F(Statements, ANewStatementReplacesTheFields) {
  ASSERT_EQ(OpenSelect({{2, 2}, {2, 2}}, Literal(Ebcdic("ABCD") + Bytes{0xF0, 0xF0})), TF_RC_OK);
  ASSERT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(Text(), "ABCD");
  ASSERT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);

  // Scripted by hand because the conversation already exists: OpenSelect would queue another
  // start-up reply. The record now has 3 characters and one null map byte, so a leftover layout of
  // two 2-byte fields would misread it.
  const Bytes stream = Descriptions({{2, 3}}) + Literal(Ebcdic("XYZ") + Bytes{0xF0});
  ScriptReply({Message(Bytes{0x01, 0x00, 0x01} + stream)});
  ASSERT_EQ(Open("SELECT C FROM LIB/OTHER"), TF_RC_OK);
  EXPECT_EQ(returnLength, 1);
  ASSERT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(Text(), "XYZ");
  EXPECT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_END_OF_DATA);
}

}  // namespace
}  // namespace tarn::hostxfr::testing
