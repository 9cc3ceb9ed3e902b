// The conversation with the host: system name, start-up exchange, statement
// messages, the request-to-send wait, receiving host messages, status
// reports and closing.
#include <gtest/gtest.h>

#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

// Fixture and client in one: a test drives its inherited Client directly when it needs one
// conversation. Table-driven tests build a local Client per case instead, so that scripts, call
// counts and open requests do not carry over.
class Conversation : public ::testing::Test, protected Client {
 protected:
  // Connects and opens a SELECT whose reply announces no fields. The false keeps send control out
  // of the script, so a test that needs it back, such as the close test, pushes it itself.
  WORD OpenEmptySelect() {
    ScriptConnect();
    ScriptReply({OpenReply(0x01, 0)}, false);
    return Open("SELECT * FROM LIB/FILE");
  }
};

// A name is padded with blanks or cut to eight characters: S1 becomes "S1      " and ABCDEFGHIJ
// becomes ABCDEFGH. A null text or empty parentheses select the default system. The keyword must
// be in capitals and the closing parenthesis present.
TEST_F(Conversation, SystemTextGivesTheNameOrTheDefault) {
  struct Case {
    const char *text;
    WORD code;
    std::string allocated;
  };
  const Case cases[] = {
      {nullptr, TF_RC_OK, "DEFSYS  "},
      {"SYSTEM()", TF_RC_OK, "DEFSYS  "},
      {"SYSTEM(S1)", TF_RC_OK, "S1      "},
      {"SYSTEM(AS400A  )", TF_RC_OK, "AS400A  "},
      {"SYSTEM(ABCDEFGHIJ)", TF_RC_OK, "ABCDEFGH"},
      {"system(S1)", TF_RC_BAD_SYSTEM, ""},
      {"system()", TF_RC_BAD_SYSTEM, ""},
      {"SYSTEM(S1", TF_RC_BAD_SYSTEM, ""},
      {"SYS(S1)    ", TF_RC_BAD_SYSTEM, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text ? k.text : "NULL");
    Client c;
    c.system = k.text;
    c.ScriptConnect();
    c.ScriptReply({OpenReply(0x01, 0)}, false);
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), k.code);
    EXPECT_EQ(c.router.allocatedSystem, k.allocated);
    // A refused system text must leave no request behind in the table.
    EXPECT_EQ(c.tf.RequestCount(), k.code == TF_RC_OK ? 1u : 0u);
  }
}

TEST_F(Conversation, UnreadableSystemTextOrNoDefaultSystemFails) {
  static const char kText[] = "SYSTEM(S1)";
  // The text is well formed, so the refusal can come only from its being marked unreadable.
  platform.bad.insert(kText);
  system = kText;
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_BAD_SYSTEM);

  Client c;
  c.system = "SYSTEM()";
  // Empty parentheses ask the router for its default system, and a nonzero result there has to
  // fail the open.
  c.router.defaultSystemResult = 1;
  EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), TF_RC_BAD_SYSTEM);
  // The cast gives both list elements the same pointer type. Both failures come before the
  // conversation is allocated, so there is nothing to deallocate and no request to keep.
  for (Client *each : {static_cast<Client *>(this), &c}) {
    EXPECT_EQ(each->router.Count("Allocate"), 0u);
    EXPECT_EQ(each->tf.RequestCount(), 0u);
  }
}

TEST_F(Conversation, StartUpExchangesTheLevels) {
  // The script is played in order, so these two empty polls come before the start-up reply and
  // account for three ReceiveImmediate calls in the expected sequence.
  router.PushCode(APPC_NOTHING_YET);
  router.PushCode(APPC_NOTHING_YET);
  ASSERT_EQ(OpenEmptySelect(), TF_RC_OK);
  EXPECT_EQ(id, 0x00010001u);
  EXPECT_EQ(router.allocatedProgram, "\x30\xF0\xF1\xF6");
  const std::vector<std::string> start(router.calls.begin(), router.calls.begin() + 7);
  EXPECT_EQ(start, (std::vector<std::string>{"Allocate", "Flush", "SendData", "PrepareToReceive", "ReceiveImmediate",
                                             "ReceiveImmediate", "ReceiveImmediate"}));
  // The first two bytes are the message length, high byte first and counting themselves: 0x000A
  // for the 10 bytes sent.
  EXPECT_EQ(router.sent[0], (Bytes{0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10}));
  EXPECT_EQ(router.receiveMaxima[0], 32767);
  // The wait hook runs once for each of the two empty polls and not for the poll that brings the
  // reply.
  EXPECT_EQ(g_hookCalls, 2);
  for (const char *trace :
       {"_Allocate:: Entry", "_Allocate:: Exit", "_SendStartUp:: Entry", "_PrepareToReceive:: Entry",
        "_PrepareToReceive:: Exit", "_SendStartUp:: ReceiveImmediate Okay/What Rcvd: 0001"})
    EXPECT_TRUE(platform.Traced(trace)) << trace;
}

TEST_F(Conversation, HostLevelDecidesWhetherOptionsAreSent) {
  for (WORD level : {WORD(0x1410), WORD(0xFFFF)}) {  // 0xFFFF counts as below
    Client c;
    c.ScriptConnect(level);
    // The level check comes after the start-up exchange but before the statement is sent, so the
    // refusal costs no message to the host.
    EXPECT_EQ(c.Open("OPTIONS DATFMT(*ISO)"), TF_RC_OPTIONS_UNSUPPORTED);
    EXPECT_EQ(c.router.sent.size(), 1u);  // the start-up message only
  }
  ScriptConnect(kLevel);
  // Unlike the SELECT replies, this one is scripted with send control behind it, because Open
  // reads once more after an accepted OPTIONS to take control back.
  ScriptReply({OpenReply(0x00, 0)});
  EXPECT_EQ(Open("OPTIONS DATFMT(*ISO)"), TF_RC_OK);
  EXPECT_EQ(returnLength, 0);
  // An accepted OPTIONS leaves no statement open, so there are no field descriptions to ask for.
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_STATEMENT);
}

TEST_F(Conversation, HookIsSkippedWhenItCannotBeCalled) {
  platform.uncallable.insert(hook);
  // This empty poll is the occasion on which the hook would run; without it a count of 0 would
  // prove nothing.
  router.PushCode(APPC_NOTHING_YET);
  EXPECT_EQ(OpenEmptySelect(), TF_RC_OK);
  EXPECT_EQ(g_hookCalls, 0);
  hook = nullptr;
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
}

// Each case breaks one step of the start-up. Results 52 and 55 count as local failures and must
// not lead to a Deallocate call, while the other failures must lead to exactly one. Traces show
// the result as four hex digits, so 55 appears as 0037.
TEST_F(Conversation, FailedStartUpDeallocatesUnlessTheFailureWasLocal) {
  struct Case {
    const char *what;
    std::function<void(Client &)> script;
    size_t deallocations;
    const char *trace;
  };
  const Case cases[] = {
      {"flush", [](Client &c) { c.router.flushResult = 3; }, 1, "_SendStartUp:: Flush Failure: 0003"},
      {"send", [](Client &c) { c.router.sendResults.push_back(APPC_ABENDED); }, 1,
       "_SendStartUp:: SendData Failure: 0046"},
      {"prepare, local", [](Client &c) { c.router.prepareResult = 52; }, 0, "_SendStartUp:: PrepareToReceive Failure"},
      {"receive, local", [](Client &c) { c.router.PushCode(55); }, 0, "_SendStartUp:: ReceiveImmediate Failure: 0037"},
      {"receive, host ended", [](Client &c) { c.router.PushCode(APPC_ABENDED); }, 1,
       "_SendStartUp:: ReceiveImmediate Failure: 0046"},
      {"reply too short for a level",
       [](Client &c) {
         // The reply arrives whole and its receive succeeds, so the trace reads Okay; the open
         // fails afterwards because the level is missing.
         c.router.PushMessage(Message({0xFF, 0x03}));
       },
       1, "_SendStartUp:: ReceiveImmediate Okay/What Rcvd: 0001"},
      {"no reply", [](Client &c) { c.router.PushSend(); }, 1, "_SendStartUp:: ReceiveImmediate Okay/What Rcvd: 0006"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Client c;
    k.script(c);
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), TF_RC_CONNECT_FAILED);
    EXPECT_EQ(c.router.Count("Deallocate"), k.deallocations);
    EXPECT_TRUE(c.platform.Traced(k.trace));
    // Unlike a bad system text, a failed start-up leaves the request in the table.
    EXPECT_EQ(c.tf.RequestCount(), 1u);
    EXPECT_EQ(c.returnAddress, c.buffer);
  }
}

TEST_F(Conversation, StatementGoesOutInEbcdicAfterTheRequestToSendWait) {
  ScriptConnect();
  // Drops the send indication that ScriptConnect queued last, so that the wait has to work through
  // the receives pushed below.
  router.receives.pop_back();  // no send control at the end of the start-up reply
  router.Push({APPC_OK, APPC_WR_PART, {0x00, 0x10}});
  router.PushCode(APPC_NOTHING_YET);
  router.Push({APPC_OK, APPC_WR_COMPLETE, {0x01}});
  router.PushSend();
  ScriptReply({OpenReply(0x01, 0)}, false);
  const std::string statement = "select * from lib/file";
  ASSERT_EQ(Open(statement), TF_RC_OK);
  EXPECT_EQ(router.Count("RequestToSend"), 1u);
  // Four receives are polled in the wait: two pieces of data, one empty poll and the send
  // indication. The hook runs after the first three, and the data pieces are discarded without
  // disturbing the open.
  EXPECT_EQ(g_hookCalls, 3);
  EXPECT_EQ(std::count(platform.traces.begin(), platform.traces.end(), "_SendTransferRequest:: RQS loop"), 4);
  // The length counts the 4-byte header: 22 characters of text give 26, or 0x1A. The text goes out
  // in the caller's lower case, since capitals matter only to the comparison that finds the
  // statement kind.
  const Bytes expected = Bytes{0x00, BYTE(statement.size() + 4), 0x14, 0x08} + Ebcdic(statement);
  EXPECT_EQ(router.sent[1], expected);

  // The same conversation: no start-up, no system text, and no wait since
  // the close left send control here.
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  // Marking the system text unreadable proves that the second open does not look at it: a nonzero
  // conversation identifier makes Open skip Connect.
  platform.bad.insert(system);
  ScriptReply({OpenReply(0x01, 0)}, false);
  EXPECT_EQ(Open(statement), TF_RC_OK);
  EXPECT_EQ(router.Count("Flush"), 1u);
  EXPECT_EQ(router.Count("RequestToSend"), 1u);
  // The three messages are one start-up and two statements.
  EXPECT_EQ(router.sent.size(), 3u);
}

// A state check ends the wait as if send control had arrived, and the statement goes out as the
// second message. Any of the other results ends the open with just the start-up message sent.
TEST_F(Conversation, RequestToSendWaitEndsOnAStateCheckOrAFailure) {
  struct Case {
    WORD code;
    WORD expected;
  };
  for (const Case k : {Case{APPC_STATE_CHECK, TF_RC_OK}, Case{APPC_ABENDED, TF_RC_HOST_ENDED},
                       Case{APPC_DEALLOCATED, TF_RC_HOST_ENDED}, Case{APPC_PARTNER_ERROR, TF_RC_CONVERSATION_FAILED}}) {
    SCOPED_TRACE(k.code);
    Client c;
    c.router.PushMessage(StartUpReply(kLevel));
    c.router.PushCode(k.code);
    c.ScriptReply({OpenReply(0x01, 0)}, false);
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), k.expected);
    EXPECT_EQ(c.router.sent.size(), k.expected == TF_RC_OK ? 2u : 1u);
  }
}

// A host that ended the conversation takes the request out of the table, while a partner error
// with no report scripted behind it leaves the request there.
TEST_F(Conversation, SendFailuresOfTheStatement) {
  struct Case {
    WORD code;
    WORD expected;
    size_t requests;
  };
  for (const Case k :
       {Case{APPC_ABENDED, TF_RC_HOST_ENDED, 0}, Case{APPC_PARTNER_ERROR, TF_RC_CONVERSATION_FAILED, 1}}) {
    Client c;
    c.ScriptConnect();
    // The first result belongs to the start-up message, the second to the statement.
    c.router.sendResults = {APPC_OK, k.code};
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), k.expected);
    EXPECT_TRUE(c.platform.Traced("_SendTransferRequest:: SendData Failure: " +
                                  std::string(k.code == APPC_ABENDED ? "0046" : "0002")));
    EXPECT_EQ(c.tf.RequestCount(), k.requests);
  }
  // Handing send control to the host after the statement.
  ASSERT_EQ(OpenEmptySelect(), TF_RC_OK);
  ASSERT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  // Set only after the first open, because the start-up calls PrepareToReceive too and would fail
  // there instead. The reopened conversation skips the start-up, so the failure hits the
  // statement.
  router.prepareResult = 3;
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_CONVERSATION_FAILED);
  EXPECT_TRUE(platform.Traced("_SendTransferRequest:: PrepareToReceive Failure"));
}

TEST_F(Conversation, LateHostReportAnswersTheNextStatement) {
  // After a close this side holds send control; the host's ERROR (a refusal
  // of the upload data sent last) comes as the next statement is sent, or
  // as send control is handed over after it. Its report is the answer, and
  // the statement after it goes straight out.
  for (bool atPrepare : {false, true}) {
    SCOPED_TRACE(atPrepare ? "PrepareToReceive" : "SendData");
    Client c;
    ASSERT_EQ(c.OpenSelect({}, {}), TF_RC_OK);
    ASSERT_EQ(c.Call(TF_CLOSE_TRANSFER), TF_RC_OK);
    if (atPrepare)
      c.router.prepareResult = APPC_PARTNER_ERROR;
    else
      c.router.sendResults = {APPC_PARTNER_ERROR};
    c.router.PushCode(APPC_NOTHING_YET);
    c.router.PushMessage(StatusMessage(12544, "Decimal data error."));
    // Send control follows the report, which is why the next statement needs no RequestToSend.
    c.router.PushSend();
    EXPECT_EQ(c.Open("SELECT * FROM LIB/OTHER"), 12544);
    EXPECT_EQ(c.Text(), "Decimal data error.");
    // This result stays in force until changed, so it is reset before the statement that should
    // succeed.
    c.router.prepareResult = APPC_OK;
    c.router.calls.clear();
    c.ScriptReply({OpenReply(0x01, 0)});
    EXPECT_EQ(c.Open("SELECT * FROM LIB/OTHER"), TF_RC_OK);
    EXPECT_EQ(c.router.Count("RequestToSend"), 0u);
    // The first four bytes are the message header; the statement text starts behind them.
    EXPECT_EQ(Ansi(Bytes(c.router.sent.back().begin() + 4, c.router.sent.back().end())), "SELECT * FROM LIB/OTHER");
  }
}

// The cuts fall at awkward places: the field count at offset 6 arrives with the second piece, and
// the first description, which starts at offset 7, is split after its two length bytes.
TEST_F(Conversation, MessageInSeveralPartsIsAssembled) {
  ScriptConnect();
  const Bytes reply = OpenReply(0x01, 1, Description({2, 10, 0, 0, 0, "NAME"}));
  router.Push({APPC_OK, APPC_WR_PART, Bytes(reply.begin(), reply.begin() + 5)});
  router.PushCode(APPC_NOTHING_YET);
  router.Push({APPC_OK, APPC_WR_PART, Bytes(reply.begin() + 5, reply.begin() + 9)});
  router.Push({APPC_OK, APPC_WR_COMPLETE, Bytes(reply.begin() + 9, reply.end())});
  ASSERT_EQ(Open("SELECT NAME FROM LIB/FILE"), TF_RC_OK);
  EXPECT_EQ(returnLength, 1);
  const std::vector<WORD> maxima(router.receiveMaxima.end() - 4, router.receiveMaxima.end());
  // The room offered shrinks by what has arrived: 32767 - 5 = 32762, the empty poll leaves it
  // unchanged, and 32762 - 4 = 32758.
  EXPECT_EQ(maxima, (std::vector<WORD>{32767, 32762, 32762, 32758}));
  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  EXPECT_EQ(std::string(buffer + 3, 4), "NAME");
}

// Once send control has ended the data, a further record call must answer from the request's own
// state. The unchanged number of router calls shows that nothing more is received.
TEST_F(Conversation, SendControlEndsTheDataForGood) {
  const std::vector<Field> fields{{2, 3}};
  ASSERT_EQ(OpenSelect(fields, Literal(Ebcdic("ABC") + Bytes{0xF0})), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
  const size_t calls = router.calls.size();
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
  EXPECT_EQ(router.calls.size(), calls);
}

// The header length must cover the 4-byte header and must not exceed what arrived: 3 is too small,
// and 9 is too large for five bytes. The unknown indicator comes with a valid reply, so the
// indicator alone causes that failure.
TEST_F(Conversation, BrokenMessagesFailTheConversation) {
  struct Case {
    const char *what;
    Received received;
  };
  const Case cases[] = {
      {"nothing in a complete record", {APPC_OK, APPC_WR_COMPLETE, {}}},
      {"length 0 in the header", {APPC_OK, APPC_WR_COMPLETE, {0x00, 0x00, 0x14, 0x08, 0x01}}},
      {"longer than what arrived", {APPC_OK, APPC_WR_COMPLETE, {0x00, 0x09, 0x14, 0x08, 0x01}}},
      {"shorter than a header", {APPC_OK, APPC_WR_COMPLETE, {0x00, 0x03, 0x14}}},
      {"unknown indicator", {APPC_OK, 3, OpenReply(0x01, 0)}},
      {"local failure", {APPC_BAD_ARGUMENT, 0, {}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Client c;
    c.ScriptConnect();
    c.router.Push(k.received);
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), TF_RC_CONVERSATION_FAILED);
  }
  // The host passing send control back without a reply.
  Client c;
  // ScriptConnect's own send indication is used up before the statement goes out; the one pushed
  // next stands where the reply should be.
  c.ScriptConnect();
  c.router.PushSend();
  EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), TF_RC_CONVERSATION_FAILED);
}

TEST_F(Conversation, StatusReportsGiveTheHostsCodeAndText) {
  struct Case {
    const char *what;
    Bytes message;
    WORD code;
    std::string text;
  };
  const std::string longText(5000, 'x');
  // The announced text length is 0x0020, or 32 bytes, but only three follow, so the report has to
  // be cut to ABC.
  const Bytes announcedTooLong = Message(Bytes{0x30, 0x00, 0, 0, 0, 0, 0x00, 0x20} + Ebcdic("ABC"));
  // The status is the first two bytes behind the header, high byte first: 0x30 0x00 is 12288 and
  // 0x31 0x00 is 12544. A message with a single byte there has no complete status, so the
  // conversation fails instead.
  const Case cases[] = {
      {"with text", StatusMessage(12288, "File LIB/FILE not found."), 12288, "File LIB/FILE not found."},
      {"status only", Message({0x31, 0x00, 0x00, 0x00}), 12544, ""},
      {"text cut to the buffer", StatusMessage(12544, longText), 12544, longText.substr(0, 4096)},
      {"text cut to the message", announcedTooLong, 12288, "ABC"},
      {"no status at all", Message({0x31}), TF_RC_CONVERSATION_FAILED, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Client c;
    c.ScriptConnect();
    c.router.PushMessage(k.message);
    EXPECT_EQ(c.Open("SELECT * FROM LIB/FILE"), k.code);
    EXPECT_EQ(c.returnAddress, c.buffer);
    EXPECT_EQ(c.Text(), k.text);
    EXPECT_EQ(c.returnSecond, 0);
    EXPECT_EQ(c.Call(TF_GET_TEMPLATE), TF_RC_NO_STATEMENT);
  }
}

TEST_F(Conversation, HostErrorReportDuringTheData) {
  ASSERT_EQ(OpenSelect({{2, 4}}, {}), TF_RC_OK);
  // Clears what the open left in the script, so that the receives below are the next ones played.
  router.receives.clear();
  router.Push({APPC_OK, APPC_WR_COMPLETE, Message(Literal(Ebcdic("ABCD") + Bytes{0xF0}))});
  router.PushCode(APPC_PARTNER_ERROR);
  router.PushCode(APPC_NOTHING_YET);
  router.PushMessage(StatusMessage(12288, "Record damaged."));
  // Translation is requested because the host sends EBCDIC and the result is compared with plain
  // text.
  ASSERT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(Text(), "ABCD");
  // The open and the first record call may have run the hook already, so only the difference
  // counts.
  const int hooks = g_hookCalls;
  EXPECT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), 12288);
  EXPECT_EQ(Text(), "Record damaged.");
  EXPECT_EQ(g_hookCalls - hooks, 2);  // before each receive of the report
  EXPECT_TRUE(platform.Traced("GetNextDataBuffer:: ReceiveImmediate Failure: 0002"));
  EXPECT_TRUE(platform.Traced("GetNextDataBuffer:: PROG_ERROR_NO_TRUNC"));

  // A report that never comes, or one whose status reads as success.
  for (const Received &after :
       {Received{APPC_OK, APPC_WR_SEND, {}}, Received{APPC_OK, APPC_WR_COMPLETE, StatusMessage(0, "")}}) {
    Client c;
    ASSERT_EQ(c.OpenSelect({{2, 4}}, {}), TF_RC_OK);
    c.router.receives.clear();
    c.router.PushCode(APPC_PARTNER_ERROR);
    c.router.Push(after);
    // A host error must surface as a failure even if no usable report follows; a success status
    // must not be passed on as the result of the call.
    EXPECT_EQ(c.Call(TF_GET_RECORDS), TF_RC_CONVERSATION_FAILED);
  }
}

TEST_F(Conversation, HostEndingDuringTheDataForgetsTheRequest) {
  ASSERT_EQ(OpenSelect({{2, 4}}, {}), TF_RC_OK);
  router.receives.clear();
  router.PushCode(APPC_ABENDED);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_HOST_ENDED);
  // The request was removed with the host's ending, so the identifier the caller still holds no
  // longer finds it.
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_UNKNOWN_REQUEST);
}

TEST_F(Conversation, CloseTakesSendControlWithSendError) {
  ASSERT_EQ(OpenEmptySelect(), TF_RC_OK);
  // The open left send control with the host; the close picks it up here before it calls
  // SendError.
  router.PushSend();
  router.calls.clear();
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(router.calls, (std::vector<std::string>{"ReceiveImmediate", "SendError"}));
  EXPECT_TRUE(platform.Traced("_CloseRequest::Entry"));
  EXPECT_TRUE(platform.Traced("_CloseRequest::Exit"));
  // Send control is here now: a second close does not receive.
  router.calls.clear();
  router.sendErrorResult = APPC_DEALLOCATED;
  // The first close kept the request so that the conversation could be used again. This one learns
  // from SendError that the host has ended it, and the request is removed.
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_HOST_ENDED);
  EXPECT_EQ(router.calls, std::vector<std::string>{"SendError"});
  EXPECT_EQ(tf.RequestCount(), 0u);
}

}  // namespace
}  // namespace tarn::hostxfr::testing
