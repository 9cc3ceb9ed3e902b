// Uploads: conversion of records into host form, the forms the host takes,
// and the packing of records into data messages below 4096 bytes.
#include <gtest/gtest.h>

#include "charset.h"
#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

class Uploader : public Client {
 public:
  // Opens a REPLACE of these fields; the host hands send control back.
  void OpenReplace(const std::vector<Field> &fields, WORD level = kOldLevel) {
    ScriptConnect(level, verdictHost);
    ScriptReply({OpenReply(0x80, BYTE(fields.size()), Descriptions(fields))});
    ASSERT_EQ(Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
    sentBefore = router.sent.size();
  }
  // The data messages sent since the open.
  std::vector<Bytes> DataMessages() const {
    return std::vector<Bytes>(router.sent.begin() + long(sentBefore), router.sent.end());
  }
  // Closes; a host that announced its verdict hands send control straight
  // back: it has stored the records.
  WORD Close() {
    if (verdictHost) router.PushSend();
    return Call(TF_CLOSE_TRANSFER);
  }
  static Bytes DataMessage(const Bytes &records) {
    const size_t n = records.size() + 4;
    return Bytes{BYTE(n >> 8), BYTE(n), 0x14, 0x08} + records;
  }
  size_t sentBefore = 0;
  bool verdictHost = false;  // the start-up reply announces the verdict at the close
};

class Upload : public ::testing::Test, public Uploader {};

TEST_F(Upload, RecordsArePackedIntoMessagesBelow4096Bytes) {
  // 4-byte records: the 1023rd would make the message 4096 bytes long.
  OpenReplace({{0, 4}});
  Bytes all;
  for (unsigned i = 0; i < 1500; ++i) {
    const Bytes record{BYTE(i >> 8), BYTE(i), 0xAA, 0x55};
    ASSERT_EQ(Send(record), TF_RC_OK);
    all = all + record;
  }
  EXPECT_EQ(DataMessages().size(), 1u);
  ASSERT_EQ(Close(), TF_RC_OK);
  const std::vector<Bytes> messages = DataMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], DataMessage(Bytes(all.begin(), all.begin() + 1022 * 4)));
  EXPECT_EQ(messages[1], DataMessage(Bytes(all.begin() + 1022 * 4, all.end())));
  // The end of the data; send control stays here.
  EXPECT_EQ(std::vector<std::string>(router.calls.end() - 2, router.calls.end()),
            (std::vector<std::string>{"SendData", "SendError"}));
}

TEST_F(Upload, DataMessageStartsAfterItsHeaderWhenEveryTemplateWasRead) {
  OpenReplace({{0, 3}, {0, 2}});
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  ASSERT_EQ(Send({1, 2, 3, 4, 5}), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_TEMPLATES);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage({1, 2, 3, 4, 5})});
}

TEST_F(Upload, CloseWithoutRecordsSendsNoData) {
  OpenReplace({{2, 10}});
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_TRUE(DataMessages().empty());
}

// Binary 2 and 8, character 5, zoned 3, packed 2, hexadecimal 2.
const std::vector<Field> kUploadTypes{{1, 2}, {1, 8}, {2, 5}, {3, 3, 0, 3}, {4, 2, 0, 3}, {0, 2}};
const Bytes kPcRecord =
    Bytes{0x02, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 'H', 'e', 'l', 'l', 'o', 0x31, 0x32, 0x73, 0x12, 0x3B, 0xC1, 0xC2};
const Bytes kHostForm =
    Bytes{0x01, 0x02, 8, 7, 6, 5, 4, 3, 2, 1} + Ebcdic("Hello") + Bytes{0xF1, 0xF2, 0xD3, 0x12, 0x3D, 0xC1, 0xC2};

TEST_F(Upload, EachConversionCodeConvertsEachTypeInPlace) {
  const struct {
    BYTE conversion;
    Bytes expected;
  } cases[] = {
      {TF_CONV_NONE, kPcRecord},     {TF_CONV_TRANSLATE, kHostForm},  {TF_CONV_TRANSLATE_Q, kHostForm},
      {TF_CONV_DOS_SIGN, kHostForm}, {TF_CONV_DOS_SIGN_Q, kHostForm},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.conversion));
    Uploader t;
    t.OpenReplace(kUploadTypes);
    ASSERT_EQ(t.Send(kPcRecord, k.conversion), TF_RC_OK);
    EXPECT_EQ(Bytes(t.buffer, t.buffer + kPcRecord.size()), k.expected);
    ASSERT_EQ(t.Close(), TF_RC_OK);
    EXPECT_EQ(t.DataMessages(), std::vector<Bytes>{DataMessage(k.expected)});
  }
}

TEST_F(Upload, HostOfLevel1414GetsLengthPrefixesAndANullMap) {
  OpenReplace({{2, 7, 0, 0, TF_FLAG_VARYING}, {2, 2}}, kLevel);
  ASSERT_EQ(Send(Bytes{'H', 'E', 'L', 'L', 'O', 'A', 'B'}, TF_CONV_TRANSLATE), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage(Bytes{0x00, 0x05} + Ebcdic("HELLOAB") + Bytes{0xF0, 0xF0})});
}

TEST_F(Upload, NullMapRecordsAreSentAsGiven) {
  OpenReplace({{2, 7, 0, 0, TF_FLAG_VARYING}, {2, 2}}, kLevel);
  const Bytes record{11, 0, 0x03, 0x00, 'H', 'E', 'L', ' ', ' ', 'A', 'B', 0xF0, 0xF1};
  ASSERT_EQ(Send(record, 0x81), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage(Bytes{0x00, 0x03} + Ebcdic("HEL  AB") + Bytes{0xF0, 0xF1})});
}

TEST_F(Upload, RecordsThatAreNotTaken) {
  int untranslatable = 0x80;
  while (!charset::kOemNotInEbcdic[untranslatable]) ++untranslatable;
  struct Case {
    const char *what;
    std::vector<Field> fields;
    WORD level;
    Bytes record;
    BYTE conversion;
    WORD code;
    std::function<void(Client &)> setUp;
  };
  const Case cases[] = {
      {"untranslatable character",
       {{2, 3}},
       kOldLevel,
       {'A', BYTE(untranslatable), 'C'},
       TF_CONV_TRANSLATE,
       TF_RC_UNTRANSLATABLE_OUT,
       nullptr},
      {"router not running",
       {{2, 3}},
       kOldLevel,
       {'A', 'B', 'C'},
       TF_CONV_TRANSLATE,
       TF_RC_ROUTER_NOT_RUNNING,
       [](Client &c) { c.router.convertWithoutRouter = true; }},
      {"conversion code", {{2, 3}}, kOldLevel, {'A', 'B', 'C'}, 3, TF_RC_BAD_CONVERSION, nullptr},
      {"null map on an old host",
       {{2, 3}},
       kOldLevel,
       {5, 0, 'A', 'B', 'C', 0xF0},
       0x80,
       TF_RC_BAD_CONVERSION,
       nullptr},
      {"longer than a data message", {{0, 4092}}, kOldLevel, Bytes(4092, 1), 0, TF_RC_RECORD_TOO_LONG, nullptr},
      {"too long with its null map", {{0, 4091}}, kLevel, Bytes(4091, 1), 0, TF_RC_RECORD_TOO_LONG, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Uploader t;
    t.OpenReplace(k.fields, k.level);
    if (k.setUp) k.setUp(t);
    EXPECT_EQ(t.Send(k.record, k.conversion), k.code);
    t.router.convertWithoutRouter = false;
    ASSERT_EQ(t.Close(), TF_RC_OK);
    EXPECT_TRUE(t.DataMessages().empty());
  }
  // The longest record that fits a data message.
  OpenReplace({{0, 4091}});
  ASSERT_EQ(Send(Bytes(4091, 7)), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage(Bytes(4091, 7))});
}

TEST_F(Upload, RequestLengthBeyondTheBuffer) {
  OpenReplace({{0, 4}});
  EXPECT_EQ(Call(TF_SEND_RECORDS, 4097), TF_RC_RECORD_TOO_LONG);
}

TEST_F(Upload, RecordShorterThanItsFieldsIsRefused) {
  // Bytes after the caller's record would go out as the rest of it.
  OpenReplace({{0, 4}, {0, 3}});
  EXPECT_EQ(Send(Bytes(6, 1)), TF_RC_BAD_BUFFER);
  EXPECT_EQ(Send(Bytes(7, 1)), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage(Bytes(7, 1))});
}

TEST_F(Upload, FailingDataMessageEndsTheStatement) {
  OpenReplace({{0, 2000}});
  ASSERT_EQ(Send(Bytes(2000, 1)), TF_RC_OK);
  ASSERT_EQ(Send(Bytes(2000, 2)), TF_RC_OK);
  // The third record sends the first two; the host refuses them.
  router.sendResults.push_back(APPC_PARTNER_ERROR);
  router.PushMessage(StatusMessage(12288, "Data not valid for field."));
  router.PushSend();
  EXPECT_EQ(Send(Bytes(2000, 3)), 12288);
  EXPECT_EQ(Text(), "Data not valid for field.");
  EXPECT_TRUE(platform.Traced("_SendDataBuffer:: SendData Failure: 0002"));
  EXPECT_EQ(Send(Bytes(2000, 4)), TF_RC_NO_STATEMENT);
  const size_t sent = router.sent.size();
  ASSERT_EQ(Close(), TF_RC_OK);
  EXPECT_EQ(router.sent.size(), sent);  // nothing sent twice

  Uploader t;
  t.OpenReplace({{0, 3000}});
  ASSERT_EQ(t.Send(Bytes(3000, 1)), TF_RC_OK);
  t.router.sendResults.push_back(APPC_ABENDED);
  EXPECT_EQ(t.Send(Bytes(3000, 2)), TF_RC_HOST_ENDED);
  EXPECT_EQ(t.tf.RequestCount(), 0u);
}

TEST_F(Upload, CloseReportsTheRefusalOfTheHeldRecords) {
  // The held records go out at the close, and the host's ERROR (about them
  // or earlier ones) answers them: the member was not replaced.
  OpenReplace({{0, 2000}});
  ASSERT_EQ(Send(Bytes(2000, 1)), TF_RC_OK);
  router.sendResults.push_back(APPC_PARTNER_ERROR);
  router.PushMessage(StatusMessage(12544, "Decimal data error in record 1."));
  router.PushSend();
  EXPECT_EQ(Close(), 12544);
  EXPECT_EQ(Text(), "Decimal data error in record 1.");
  EXPECT_EQ(Call(TF_SEND_RECORDS, 4), TF_RC_NO_STATEMENT);

  // The host's ERROR comes in as the close ends the statement: its report,
  // then the statement is ended with send control, and the verdict read.
  Uploader t;
  t.verdictHost = true;
  t.OpenReplace({{0, 20}});
  ASSERT_EQ(t.Send(Bytes(20, 1)), TF_RC_OK);
  t.router.sendErrorResult = APPC_PARTNER_ERROR;
  g_hookAction = [&t] { t.router.sendErrorResult = APPC_OK; };
  t.router.PushMessage(StatusMessage(12544, "Decimal data error in record 1."));
  t.router.PushSend();
  t.router.calls.clear();
  EXPECT_EQ(t.Close(), 12544);
  EXPECT_EQ(t.Text(), "Decimal data error in record 1.");
  EXPECT_EQ(t.router.calls, (std::vector<std::string>{"SendData", "SendError", "ReceiveImmediate", "ReceiveImmediate",
                                                      "SendError", "PrepareToReceive", "ReceiveImmediate"}));
}

TEST_F(Upload, CloseWaitsForTheHostsVerdictOnTheLastRecords) {
  // After the end of the data the host hands send control straight back
  // (stored), or first refuses the records with ERROR and its report.
  struct Case {
    const char *what;
    std::vector<Received> verdict;
    WORD code;
    const char *text;
  };
  const Bytes report = StatusMessage(12544, "Decimal data error in record 3.");
  const Case cases[] = {
      {"stored", {{APPC_NOTHING_YET, 0, {}}, {APPC_OK, APPC_WR_SEND, {}}}, TF_RC_OK, ""},
      {"refused",
       {{APPC_PARTNER_ERROR, 0, {}}, {APPC_OK, APPC_WR_COMPLETE, report}, {APPC_OK, APPC_WR_SEND, {}}},
       12544,
       "Decimal data error in record 3."},
      {"host ended", {{APPC_ABENDED, 0, {}}}, TF_RC_HOST_ENDED, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Uploader t;
    t.verdictHost = true;
    t.OpenReplace({{0, 20}});
    ASSERT_EQ(t.Send(Bytes(20, 1)), TF_RC_OK);
    for (const Received &r : k.verdict) t.router.Push(r);
    EXPECT_EQ(t.Call(TF_CLOSE_TRANSFER), k.code);
    if (k.code == 12544) {
      EXPECT_EQ(t.Text(), k.text);
    }
    EXPECT_EQ(t.tf.RequestCount(), k.code == TF_RC_HOST_ENDED ? 0u : 1u);
  }
}

TEST_F(Upload, CloseKeepsSendControlWithAHostThatDidNotAnnounceItsVerdict) {
  // A host that keeps the published sequence never answers after the ERROR
  // that ends the data: the close sends the rest and the ERROR, and waits
  // for nothing; the next statement goes out without a request to send.
  OpenReplace({{0, 3}});
  ASSERT_EQ(Send({1, 2, 3}), TF_RC_OK);
  router.calls.clear();
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(router.calls, (std::vector<std::string>{"SendData", "SendError"}));
  EXPECT_EQ(DataMessages(), std::vector<Bytes>{DataMessage({1, 2, 3})});
  router.calls.clear();
  ScriptReply({OpenReply(0x80, 1, Descriptions({{0, 3}}))});
  ASSERT_EQ(Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
  EXPECT_EQ(router.calls.front(), "SendData");

  // A start-up reply with another byte 8 announces nothing.
  Uploader t;
  t.router.PushMessage(Message({0x00, 0x00, 0x10, 0x13, 0xE4, kHostVerdictAtClose}));
  t.router.PushSend();
  t.ScriptReply({OpenReply(0x80, 1, Descriptions({{0, 3}}))});
  ASSERT_EQ(t.Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
  ASSERT_EQ(t.Send({1, 2, 3}), TF_RC_OK);
  t.router.calls.clear();
  EXPECT_EQ(t.Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(t.router.calls, (std::vector<std::string>{"SendData", "SendError"}));
}

TEST_F(Upload, EndingTheConversationAbandonsAnOpenUpload) {
  // Neither the held records nor the ERROR that would end the data go out:
  // the host keeps its member. A closed upload ends as any statement.
  for (bool verdict : {false, true}) {
    SCOPED_TRACE(verdict ? "verdict host" : "published host");
    for (BYTE function : {BYTE(TF_END_CONVERSATION), BYTE(TF_END_ALL)}) {
      Uploader t;
      t.verdictHost = verdict;
      t.OpenReplace({{0, 3}});
      ASSERT_EQ(t.Send({1, 2, 3}), TF_RC_OK);
      t.router.calls.clear();
      EXPECT_EQ(t.Call(function), TF_RC_OK);
      EXPECT_EQ(t.router.calls, std::vector<std::string>{"Deallocate"});
      EXPECT_TRUE(t.DataMessages().empty());
      EXPECT_EQ(t.tf.RequestCount(), 0u);
    }
  }
  OpenReplace({{0, 3}});
  ASSERT_EQ(Send({1, 2, 3}), TF_RC_OK);
  ASSERT_EQ(Close(), TF_RC_OK);
  router.calls.clear();
  EXPECT_EQ(Call(TF_END_CONVERSATION), TF_RC_OK);
  EXPECT_EQ(router.calls, (std::vector<std::string>{"SendError", "Deallocate"}));
}

TEST_F(Upload, EndingTheConversationAfterAFailedOpenSendsNoError) {
  // A refused or garbled REPLACE reply leaves unknown whether the host holds
  // the statement open: ending the conversation must not end its data.
  const std::vector<std::pair<const char *, Bytes>> replies = {
      {"host refusal", StatusMessage(0x3000, "IWS9815 File exists.")},
      {"reply too short", Message({0x80})},
  };
  for (const auto &[name, reply] : replies) {
    SCOPED_TRACE(name);
    Uploader t;
    t.ScriptConnect(kOldLevel);
    t.ScriptReply({reply});
    ASSERT_NE(t.Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
    t.router.calls.clear();
    EXPECT_EQ(t.Call(TF_END_CONVERSATION), TF_RC_OK);
    EXPECT_EQ(t.router.calls, std::vector<std::string>{"Deallocate"});
  }
}

}  // namespace
}  // namespace tarn::hostxfr::testing
