// REPLACE through HOSTXFR.DLL into new members of DEMO/TYPES (CRTMBR(YES)):
// records in the plain form, converted from PC form by HOSTXFR, and in the
// null-map form, as given; then what the member holds, read back through
// HOSTXFR and dumped by tarnhost itself. On a level 0x1414 host and on one
// playing level 0x1300, which takes no null map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_client.h"

namespace e2e {
namespace {

const char kHeader[] = "CHR,VCHR,HEXF,BIN2,BIN4,ZON,PCK,BIG,DAT,TIM,TMS";

struct UploadRecord {
  std::vector<Field> fields;
  const char *dumped;  // its line in "tarnhost dump"
};

// Plain records, sent in PC form with conversion 1. A variable-length field
// goes up at its template length, trailing blanks and all.
const UploadRecord &PlainA() {
  static const UploadRecord r = {
      {Text("Jürgen", 12), VarText("Genève", 20), Raw("1234ABCD"), Binary("FFFE"), Binary("0001E240"),
       Zoned("F0F1F2F3F4F5D6", "303132333435B6", "30313233343576"), Packed("000009876543210F", "0000098765432103"),
       Packed("0000000123456789012345678901234F", "00000001234567890123456789012343"), Text("2024-02-29", 10),
       Text("23.59.58", 8), Text("2024-02-29-23.59.58.123456", 26)},
      "\"Jürgen\",\"Genève              \",\"1234ABCD\",-2,1234.56,-1234.56,98765.43210,"
      "12345678901234567890.1234,\"2024-02-29\",\"23:59:58\",\"2024-02-29 23:59:58.123456\""};
  return r;
}
const UploadRecord &PlainB() {
  static const UploadRecord r = {
      {Text("", 12), VarText("x", 20), Raw("00000000"), Binary("7FFF"), Binary("FFFFFFFF"),
       Zoned("F0F0F0F0F0F0F0", "30303030303030", "30303030303030"), Packed("000000000000001D", "000000000000001B"),
       Packed("0000000000000000000000000000000F", "00000000000000000000000000000003"), Text("0001-01-01", 10),
       Text("00.00.00", 8), Text("0001-01-01-00.00.00.000000", 26)},
      "\"\",\"x                   \",\"00000000\",32767,-0.01,0.00,-0.00001,0.0000,\"0001-01-01\","
      "\"00:00:00\",\"0001-01-01 00:00:00.000000\""};
  return r;
}

// Null-map records, sent in host form with conversion 128: the variable-length
// field with its current length, nulls marked. Null fields carry the values
// the host sends for them, so that the records read back equal these.
const UploadRecord &NullMapC() {
  static const UploadRecord r = {
      {Text("Zoë", 12), VarText("Basel", 20), Raw("FFFFFFFF"), Binary("0001"), Binary("80000000"),
       Zoned("F9F9F9F9F9F9F9", "39393939393939", "39393939393939"),
       Null(Packed("000000000000000F", "0000000000000003")),
       Packed("9999999999999999999999999999999F", "99999999999999999999999999999993"), Null(Text("0001-01-01", 10)),
       Text("12.30.00", 8), Text("1999-12-31-23.59.59.999999", 26)},
      "\"Zoë\",\"Basel\",\"FFFFFFFF\",1,-21474836.48,99999.99,,999999999999999999999999999.9999,,"
      "\"12:30:00\",\"1999-12-31 23:59:59.999999\""};
  return r;
}
// Its fifth character, Ý, has no counterpart in the OEM code page.
const UploadRecord &NullMapD() {
  static const UploadRecord r = {
      {Text("AbcdÝfgh", 12), Null(VarText("", 20)), Raw("00000001"), Binary("FFFF"), Binary("00000000"),
       Zoned("F0F0F0F0F0F0D1", "303030303030B1", "30303030303071"), Packed("000001234567890F", "0000012345678903"),
       Packed("0000000000000000000000000000000F", "00000000000000000000000000000003"), Text("1970-01-01", 10),
       Text("00.00.01", 8), Text("1970-01-01-00.00.00.000001", 26)},
      "\"AbcdÝfgh\",,\"00000001\",-1,0.00,-0.01,12345.67890,0.0000,\"1970-01-01\",\"00:00:01\","
      "\"1970-01-01 00:00:00.000001\""};
  return r;
}

void ExpectOpenReplace(Request &r, const std::string &statement) {
  ASSERT_EQ(r.Open(statement), TF_RC_OK) << r.Message();
  EXPECT_EQ(r.returnLength(), 11);
  WORD end = 0;
  EXPECT_EQ(r.Templates(&end).size(), 11u);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
}

TEST(Replace, PlainAndNullMapRecordsReachNewMembers) {
  Request r(kNewHost);
  ExpectOpenReplace(r, "REPLACE * INTO DEMO/TYPES(E2EPLAIN) CRTFILE(NO)  CRTMBR(YES) MBRTEXT('Plain')");
  for (const UploadRecord *u : {&PlainA(), &PlainB()})
    EXPECT_EQ(r.Send(Plain(u->fields, Form::Pc), TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(r.Close(), TF_RC_OK);

  // The next statement on the conversation is answered only after the host
  // has stored the records of the one before.
  ExpectOpenReplace(r, "REPLACE * INTO DEMO/TYPES(E2ENULL) CRTFILE(NO)  CRTMBR(YES) ");
  for (const UploadRecord *u : {&NullMapC(), &NullMapD()})
    EXPECT_EQ(r.Send(NullMapped(u->fields, Form::Host), TF_CONV_NULL_MAP), TF_RC_OK);
  EXPECT_EQ(r.Close(), TF_RC_OK);

  // Read back with '?' for untranslatable characters and the null map.
  ASSERT_EQ(r.Open("SELECT * FROM DEMO/TYPES(E2ENULL)"), TF_RC_OK) << r.Message();
  WORD end = 0;
  std::vector<WORD> codes;
  const std::vector<Bytes> records = r.Records(TF_CONV_NULL_MAP | TF_CONV_TRANSLATE_Q, &end, &codes);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(codes, (std::vector<WORD>{TF_RC_OK, TF_RC_UNTRANSLATABLE_IN}));
  EXPECT_EQ(HexOf(records[0]), HexOf(NullMapped(NullMapC().fields, Form::Pc)));
  std::vector<Field> d = NullMapD().fields;
  d[0].pc = InCodePage("Abcd?fgh", 437, 12);
  EXPECT_EQ(HexOf(records[1]), HexOf(NullMapped(d, Form::Pc)));
  EXPECT_EQ(r.EndConversation(), TF_RC_OK);

  EXPECT_EQ(DumpMember(kNewHost, "DEMO/TYPES(E2EPLAIN)"),
            (std::vector<std::string>{kHeader, PlainA().dumped, PlainB().dumped}));
  EXPECT_EQ(DumpMember(kNewHost, "DEMO/TYPES(E2ENULL)"),
            (std::vector<std::string>{kHeader, NullMapC().dumped, NullMapD().dumped}));
}

TEST(Replace, ManyRecordsInSeveralDataMessages) {
  // 200 plain records of 128 bytes at the host: seven data messages.
  Request r(kNewHost);
  ExpectOpenReplace(r, "REPLACE * INTO DEMO/TYPES(E2EMANY) CRTFILE(NO)  CRTMBR(YES) ");
  const std::string rest = std::string(PlainA().dumped).substr(std::string("\"Jürgen\"").size());
  std::vector<std::string> expected = {kHeader};
  for (int i = 1; i <= 200; ++i) {
    std::vector<Field> fields = PlainA().fields;
    const std::string name = "Record " + std::to_string(i);
    fields[0] = Text(name, 12);
    ASSERT_EQ(r.Send(Plain(fields, Form::Pc), TF_CONV_TRANSLATE), TF_RC_OK) << i;
    expected.push_back("\"" + name + "\"" + rest);
  }
  EXPECT_EQ(r.Close(), TF_RC_OK);
  ASSERT_EQ(r.Open("SELECT CHR FROM DEMO/TYPES(E2EMANY)"), TF_RC_OK) << r.Message();
  WORD end = 0;
  EXPECT_EQ(r.Records(TF_CONV_TRANSLATE, &end).size(), 200u);
  EXPECT_EQ(r.EndConversation(), TF_RC_OK);
  EXPECT_EQ(DumpMember(kNewHost, "DEMO/TYPES(E2EMANY)"), expected);
}

TEST(Replace, RefusedRecordsAreReportedAndTheConversationGoesOn) {
  // The first record has a bad zoned digit; null-map records of 130 bytes go
  // up 31 to a data message. The host judges a data message when the next
  // one (or the end of the statement) arrives. When its refusal reaches
  // HOSTXFR depends on when the router passes the messages on: at a later
  // TF_SEND_RECORDS, no earlier than the third data message, or else at the
  // close, which waits for the host's verdict on the last records. Either
  // way it is reported once, and the statement leaves nothing behind.
  std::vector<Field> bad = NullMapC().fields;
  bad[5] = Zoned("F0F1F2F3F4F5FA", "", "");
  const struct {
    int records;
    bool may_come_at_a_send;  // a third data message is sent before the close
  } cases[] = {{120, true}, {70, false}, {40, false}, {1, false}};
  const int kThirdMessage = 2 * 31 + 32;  // the send that starts it
  const std::string refusal = "IWS9820 Decimal data error in field ZON in record 1.";
  Request r(kNewHost);
  for (const auto &c : cases) {
    const std::string member = "DEMO/TYPES(E2EBAD" + std::to_string(c.records) + ")";
    SCOPED_TRACE(member);
    ExpectOpenReplace(r, "REPLACE * INTO " + member + " CRTFILE(NO)  CRTMBR(YES) ");
    WORD code = TF_RC_OK;
    int sent = 0;
    while (sent < c.records && code == TF_RC_OK) {
      code = r.Send(NullMapped(sent == 0 ? bad : NullMapC().fields, Form::Host), TF_CONV_NULL_MAP);
      ++sent;
    }
    if (code != TF_RC_OK) {
      EXPECT_TRUE(c.may_come_at_a_send);
      EXPECT_GE(sent, kThirdMessage);
      EXPECT_EQ(code, 12544);
      EXPECT_EQ(r.Message(), refusal);
      EXPECT_EQ(r.Close(), TF_RC_OK);  // told once
    } else {
      EXPECT_EQ(sent, c.records);
      EXPECT_EQ(r.Close(), 12544);
      EXPECT_EQ(r.Message(), refusal);
    }
    // The conversation goes on; the member the statement created is taken
    // back with the refused records.
    ASSERT_EQ(r.Open("SELECT * FROM " + member), 12288);
    EXPECT_EQ(r.Message().substr(0, 7), "IWS9813");
  }
}

TEST(OldHost, PlainRecordsOnly) {
  Request r(kOldHost);
  ExpectOpenReplace(r, "REPLACE * INTO DEMO/TYPES(E2EOLD) CRTFILE(NO)  CRTMBR(YES) ");
  // Null-map records need level 0x1414: refused, nothing taken.
  for (BYTE conversion : {BYTE(TF_CONV_NULL_MAP), BYTE(TF_CONV_NULL_MAP | TF_CONV_TRANSLATE)})
    EXPECT_EQ(r.Send(NullMapped(NullMapC().fields, Form::Host), conversion), TF_RC_BAD_CONVERSION);
  EXPECT_EQ(r.Send(Plain(PlainA().fields, Form::Pc), TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(r.Close(), TF_RC_OK);

  ASSERT_EQ(r.Open("SELECT * FROM DEMO/TYPES(E2EOLD)"), TF_RC_OK) << r.Message();
  WORD end = 0;
  const std::vector<Bytes> records = r.Records(TF_CONV_TRANSLATE, &end);
  EXPECT_EQ(end, TF_RC_END_OF_DATA);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(HexOf(records[0]), HexOf(Plain(PlainA().fields, Form::Pc)));
  EXPECT_EQ(r.EndConversation(), TF_RC_OK);

  EXPECT_EQ(DumpMember(kOldHost, "DEMO/TYPES(E2EOLD)"), (std::vector<std::string>{kHeader, PlainA().dumped}));
}

}  // namespace
}  // namespace e2e
