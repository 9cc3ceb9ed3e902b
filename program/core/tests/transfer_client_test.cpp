// The Transfer Function client against a scripted provider: preparation by
// function, the conversation and system parameter, the return code reports,
// tracing and the re-entry guard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "fake_platform.h"
#include "messages.h"
#include "program_settings.h"
#include "program_state.h"
#include "provider_binding.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Drives the client against FakeStf, which records a call in Calls, lets Script choose a Reply and
// hands that back through RequestBuffer and the out parameters. Tests go through Call, Open or the
// client itself, then compare what the provider was given, which boxes Fake collected, and what
// the client left in globals such as ConversationId, LastSystemName, SentOptions and HostMessage.
// Those globals outlive a single call, so tests preset the parts they check. The tests on
// WaitingCall hold the provider inside its wait, where a cancel or a time limit ends it through
// FakeDeallocate.
struct ProviderCall {
  HWND Window;
  TF_WAIT_HOOK Hook;
  DWORD ConversationIn;
  BYTE Function;
  WORD RequestLength;
  std::string System;  // "(none)" without a system parameter
  BYTE Conversion;
};

// A default Reply is success with no data, which is also what FakeStf uses while Script is empty.
struct Reply {
  WORD rc = 0;
  std::string data;      // copied into RequestBuffer, returned with its length
  // 0xFFFF marks "use the data's size", so a script cannot return that length itself. With 22
  // characters of data and a length of 14, the client is told 14 although all 22 are in the
  // buffer.
  WORD length = 0xFFFF;  // returned length when not the data's
};

std::vector<ProviderCall> Calls;
std::function<Reply(const ProviderCall &)> Script;
// Keeps counting from one test to the next, so tests compare against an id they have read, not a
// fixed number. Starting at 0x100 keeps new ids apart from the preset 0x42 and 0x55.
DWORD NextConversation = 0x100;

WORD WINAPI FakeStf(HWND window, TF_WAIT_HOOK hook, DWORD *conversation, BYTE function, char *buffer, WORD bufferLength,
                    WORD requestLength, const char *system, BYTE conversion, char **returnAddress, WORD *returnLength,
                    WORD *second) {
  EXPECT_EQ(RequestBuffer, buffer);
  EXPECT_EQ(4096, bufferLength);
  // Recorded before the conversation is assigned, so ConversationIn is the id the client passed
  // in: 0 for an open that needs a new conversation.
  Calls.push_back({window, hook, *conversation, function, requestLength, system ? system : "(none)", conversion});
  if (function == TF_OPEN_TRANSFER && *conversation == 0) *conversation = NextConversation++;
  // Script receives a reference into Calls, which stays valid only while no further call is
  // recorded. The script that asks for a nested call relies on that call being refused before it
  // gets here.
  Reply reply = Script ? Script(Calls.back()) : Reply();
  // Copies at most the 4096 bytes of the buffer and adds no terminator, so the client has to go by
  // the returned length. An empty reply leaves the request text in place.
  std::memcpy(buffer, reply.data.data(), std::min<size_t>(reply.data.size(), 4096));
  *returnAddress = buffer;
  *returnLength = reply.length != 0xFFFF ? reply.length : static_cast<WORD>(reply.data.size());
  *second = 7;
  return reply.rc;
}

// Serves both directions of translation. The table is static because the pointer is handed out and
// must stay valid after the return.
const BYTE *WINAPI FakeTable(HWND) {
  static BYTE table[256];
  return table;
}

class TransferClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakePlatform();
    TestSettings = ProgramSettings();
    TestSettings.RouterMode = 1;
    TestProvider = BoundProvider();
    // Without this the client refuses every call with 20546 and FakeStf is never reached.
    TestProvider.Ready = true;
    Calls.clear();
    Script = nullptr;
    Client.Provider.TransferFunction = FakeStf;
    Client.Provider.GetEbcdicToAscii = Client.Provider.GetAsciiToEbcdic = FakeTable;
  }

  // The block is new for each call and dropped afterwards, so a test that wants the returned
  // length or second code builds its own. The null window is deliberate too: the provider must
  // still be given MainWindow.
  WORD Call(BYTE function, WORD requestLength = 0, BYTE conversion = 0) {
    CallBlock block;
    block.RequestLength = requestLength;
    block.Conversion = conversion;
    return Client.Call(nullptr, function, &block);
  }

  // Puts the statement in RequestBuffer, as the client reads it from there, and passes its length
  // without the terminator. The conversion 0x80 is there to be overridden: the provider should see
  // 0 for an open.
  WORD Open(const std::string &system, const char *statement = "SELECT * FROM QGPL/CUSTOMER") {
    CurrentRequest.SystemName = system;
    std::strcpy(RequestBuffer, statement);
    return Call(TF_OPEN_TRANSFER, static_cast<WORD>(std::strlen(statement)), 0x80);
  }

  std::vector<BYTE> Functions() const {
    std::vector<BYTE> f;
    for (const auto &c : Calls) f.push_back(c.Function);
    return f;
  }

  ProgramSettings TestSettings;
  BoundProvider TestProvider;
  // Declared after the settings and the provider because members are initialised in declaration
  // order and this one is built from both.
  TransferFunctionClient Client{TestSettings, TestProvider};
};

TEST_F(TransferClient, NotReadyMakesNoCall) {
  Client.Provider.Ready = false;
  CallBlock block;
  // A marker value: finding 99 again afterwards shows that a refused call leaves the caller's
  // block alone.
  block.ReturnLength = 99;
  EXPECT_EQ(20546, Client.Call(nullptr, TF_OPEN_TRANSFER, &block));
  EXPECT_TRUE(Calls.empty());
  EXPECT_TRUE(Fake.Messages.empty());
  EXPECT_EQ(99, block.ReturnLength);
}

TEST_F(TransferClient, PassesTheCallToTheProvider) {
  CallBlock block;
  block.RequestLength = 123;
  block.Conversion = 0x81;
  // Differs from the 7 that FakeStf returns, so the check below proves the provider's value was
  // copied back.
  block.ReturnCodeSecond = 55;
  Script = [](const ProviderCall &) { return Reply{0, "", 0}; };
  ASSERT_EQ(0, Client.Call(nullptr, TF_GET_RECORDS, &block));
  ASSERT_EQ(1u, Calls.size());
  EXPECT_EQ(MainWindow, Calls[0].Window);  // always the main window
  EXPECT_EQ(0, Calls[0].RequestLength);    // GET_RECORDS sends no request
  EXPECT_EQ(0x81, Calls[0].Conversion);    // but keeps the caller's conversion
  EXPECT_EQ(7, block.ReturnCodeSecond);

  // The wait hook lets window messages run.
  Calls[0].Hook();
  EXPECT_EQ(1, Fake.Dispatches);
  EXPECT_FALSE(Client.Busy());
}

TEST_F(TransferClient, PreparesEachFunction) {
  // Each row passes a length and a conversion that are not zero, so a zero at the provider means
  // the client cleared it. Only the two record functions keep the conversion, and only
  // TF_SEND_RECORDS keeps its length, since its records are the request.
  const struct {
    BYTE function;
    WORD length, expectedLength;
    BYTE conversion, expectedConversion;
  } cases[] = {
      {TF_GET_TEMPLATE, 10, 0, 1, 0},     {TF_CLOSE_TRANSFER, 10, 0, 1, 0},    {TF_END_ALL, 10, 0, 1, 0},
      {TF_END_CONVERSATION, 10, 0, 1, 0}, {TF_GET_RECORDS, 10, 0, 0x80, 0x80}, {TF_SEND_RECORDS, 10, 10, 0x80, 0x80},
  };
  for (const auto &c : cases) {
    Calls.clear();
    Call(c.function, c.length, c.conversion);
    ASSERT_EQ(1u, Calls.size());
    EXPECT_EQ(c.expectedLength, Calls[0].RequestLength) << int(c.function);
    EXPECT_EQ(c.expectedConversion, Calls[0].Conversion) << int(c.function);
  }
}

TEST_F(TransferClient, OneConversationPerSystem) {
  // Leftovers of an earlier transfer. An open has to clear both, or the new transfer would count
  // as cancelled from the start and show an old host message.
  TransferCancelled = true;
  std::strcpy(HostMessage, "old");
  ASSERT_EQ(0, Open("S1"));
  EXPECT_FALSE(TransferCancelled);
  EXPECT_STREQ("", HostMessage);
  // The name is padded with blanks to 8 characters, so S1 is followed by six.
  EXPECT_EQ("SYSTEM(S1      )", Calls[0].System);
  EXPECT_EQ(0, Calls[0].Conversion);  // statements go unconverted
  EXPECT_EQ(27, Calls[0].RequestLength);
  const DWORD first = ConversationId;
  EXPECT_NE(0u, first);

  // Used as a marker: an open sets this back to true only when the system changes. It therefore
  // stays false through the second open of S1 and is true again after the open of S2.
  OptionsSupported = false;
  ASSERT_EQ(0, Open("S1"));  // same system: the conversation stays
  EXPECT_EQ(first, Calls[1].ConversationIn);
  EXPECT_FALSE(OptionsSupported);

  ASSERT_EQ(0, Open("S2"));  // another system: the old one ends first
  EXPECT_EQ((std::vector<BYTE>{TF_OPEN_TRANSFER, TF_OPEN_TRANSFER, TF_END_CONVERSATION, TF_OPEN_TRANSFER}),
            Functions());
  EXPECT_EQ(first, Calls[2].ConversationIn);
  // Ending the old conversation zeroed the id, and that zero is what makes the provider assign a
  // new one to the open.
  EXPECT_EQ(0u, Calls[3].ConversationIn);
  EXPECT_EQ("SYSTEM(S2      )", Calls[3].System);
  EXPECT_TRUE(OptionsSupported);
  EXPECT_EQ("S2", LastSystemName);

  // Names of 9 characters or none pass no system parameter, and still count
  // as a change of system.
  ASSERT_EQ(0, Open("TOOLONGNM"));
  EXPECT_EQ(TF_END_CONVERSATION, Calls[4].Function);
  EXPECT_EQ("(none)", Calls[5].System);
  ASSERT_EQ(0, Open(""));
  EXPECT_EQ(TF_END_CONVERSATION, Calls[6].Function);
  EXPECT_EQ("(none)", Calls[7].System);
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(TransferClient, EndingForgetsTheConversation) {
  for (BYTE function : {TF_END_ALL, TF_END_CONVERSATION}) {
    ASSERT_EQ(0, Open("S1"));
    // Set after the open and before the ending call, so that the clearing checked below is the
    // work of the ending call.
    SentOptions.SystemName = "S1";
    Call(function);
    EXPECT_EQ(0u, ConversationId);
    EXPECT_EQ("", SentOptions.SystemName);
  }
}

TEST_F(TransferClient, OpenReloadsTheTranslationTables) {
  // Only one of the two tables is missing, and that is enough for the box. The open itself fails
  // with 8232, so the tables are fetched even when the open does not succeed.
  Client.Provider.GetAsciiToEbcdic = [](HWND) -> const BYTE * { return nullptr; };
  Script = [](const ProviderCall &) { return Reply{8232, "", 0}; };
  Open("S1");
  // The general report of 8232, then the box of the missing table.
  ASSERT_EQ(2u, Fake.Messages.size());
  EXPECT_TRUE(Fake.Messages[1].Plain);
  EXPECT_EQ("KV/Router has not been started.", Fake.Messages[1].Text);
}

// Return codes and what the user is shown.
TEST_F(TransferClient, ReportsEachReturnCodeOnce) {
  // The general report prints the function and the return code in hexadecimal: 8208 is 2010. The
  // line after the figures is the text for the code.
  const std::string general8208 =
      "Function\t\t= 03\r\nReturn Code\t= 2010\r\nReturn Length\t= 0\r\nReturn Code 2\t= 7\r\n\r\n"
      "Transfer request not opened.\r\n\r\n";
  // An empty text means no box at all. The same code can be expected or not, depending on the
  // function: 8208 is silent after TF_END_ALL and TF_CLOSE_TRANSFER but reported after
  // TF_GET_RECORDS. A code without a text of its own is repeated in hexadecimal, as 23E7 for 9191.
  // A system name of more than 8 characters is left out of the connection message.
  const struct {
    const char *name;
    BYTE function;
    WORD rc;
    int routerMode;
    std::string system;
    std::string text, caption;
    unsigned type;
    bool plain;
  } cases[] = {
      {"end of data", TF_GET_RECORDS, 8191, 1, "", "", "", 0, false},
      {"not opened after END_ALL", TF_END_ALL, 8208, 1, "", "", "", 0, false},
      {"ended after END_CONVERSATION", TF_END_CONVERSATION, 259, 1, "", "", "", 0, false},
      {"not opened after CLOSE", TF_CLOSE_TRANSFER, 8208, 1, "", "", "", 0, false},
      {"not opened after GET_RECORDS", TF_GET_RECORDS, 8208, 1, "", general8208, "Tarnview Transfer",
       MB_ICONEXCLAMATION, false},
      {"STF not started", TF_GET_RECORDS, 254, 1, "", "PC Support/400 Transfer Function API (STF.EXE) is not started.",
       "Warning", MB_ICONSTOP, true},
      {"router, mode 1", TF_GET_RECORDS, 20546, 1, "", "KV/Router has not been started.", "(default)", MB_ICONSTOP,
       true},
      {"router, mode 2", TF_GET_RECORDS, 20546, 2, "", "PC Support router has not been started.", "Tarnview Transfer",
       MB_ICONSTOP, true},
      {"connection, system", TF_GET_TEMPLATE, 20552, 1, "S1", "Connection failed to system S1.", "Tarnview Transfer",
       MB_ICONEXCLAMATION, false},
      {"connection, default system", TF_GET_TEMPLATE, 20552, 1, "", "Connection failed to system.", "Tarnview Transfer",
       MB_ICONEXCLAMATION, false},
      {"connection, long name", TF_GET_TEMPLATE, 20552, 1, "NINECHARS", "Connection failed to system.",
       "Tarnview Transfer", MB_ICONEXCLAMATION, false},
      {"code without text", TF_CLOSE_TRANSFER, 9191, 1, "",
       "Function\t\t= 04\r\nReturn Code\t= 23E7\r\nReturn Length\t= 0\r\nReturn Code 2\t= 7\r\n\r\n23E7\r\n\r\n",
       "Tarnview Transfer", MB_ICONEXCLAMATION, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetFakePlatform();
    Client.Provider.TransferFunction = FakeStf;
    Client.Settings.RouterMode = c.routerMode;
    CurrentRequest.SystemName = c.system;
    LastSystemName = "S1";
    SentOptions.SystemName = "S1";
    const WORD rc = c.rc;
    Script = [rc](const ProviderCall &) { return Reply{rc, "", 0}; };
    // Reporting does not use the code up: the caller still gets the provider's value, whether or
    // not a box was shown.
    EXPECT_EQ(c.rc, Call(c.function));
    if (c.text.empty()) {
      EXPECT_TRUE(Fake.Messages.empty());
      continue;
    }
    ASSERT_EQ(1u, Fake.Messages.size());
    EXPECT_EQ(c.text, Fake.Messages[0].Text);
    EXPECT_EQ(c.caption, Fake.Messages[0].Caption);
    EXPECT_EQ(c.type, Fake.Messages[0].Type);
    EXPECT_EQ(c.plain, Fake.Messages[0].Plain);
  }
}

TEST_F(TransferClient, ConversationEndedCodesForgetTheSystem) {
  for (WORD rc : {259, 8208, 20564, 21504}) {
    for (BYTE function : {TF_CLOSE_TRANSFER, TF_GET_RECORDS, TF_END_ALL}) {
      // Both names are set again for every pair of code and function, because the call before may
      // have cleared them.
      LastSystemName = "S1";
      SentOptions.SystemName = "S1";
      Script = [rc](const ProviderCall &) { return Reply{rc, "", 0}; };
      Call(function);
      // Ending calls expect these codes; any other call takes the
      // conversation as gone.
      const bool gone = function != TF_END_ALL;
      EXPECT_EQ(gone ? "" : "S1", LastSystemName) << rc << " " << int(function);
      EXPECT_EQ("", SentOptions.SystemName) << rc << " " << int(function);
    }
  }
}

TEST_F(TransferClient, GeneralReportAddsTheReturnedText) {
  // The text has 22 characters but the length says 14, so the report must end at "bad system nam".
  // The code 8232 has no text of its own and appears as 2028.
  Script = [](const ProviderCall &) { return Reply{8232, "bad system name given!", 14}; };
  Call(TF_GET_TEMPLATE);
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ(
      "Function\t\t= 02\r\nReturn Code\t= 2028\r\nReturn Length\t= 14\r\nReturn Code 2\t= 7\r\n\r\n"
      "2028\r\n\r\n\r\nbad system nam",
      Fake.Messages[0].Text);
}

TEST_F(TransferClient, HostMessages) {
  const std::string long600(600, 'H');
  // "shown" is the text of the box and "kept" what stays in HostMessage afterwards. They differ
  // only for the suppressed row, where the message is stored without being displayed. Both stop at
  // 511 characters, so 600 returned characters lose 89. In the full buffer row all 4096 bytes are
  // data with no terminator, so the copy must be bounded by length.
  const struct {
    const char *name;
    WORD rc;
    std::string data;
    WORD length;
    bool suppress;
    int answer;
    std::string shown, kept;
    bool cancelled;
  } cases[] = {
      {"warning", 1024, "CPF9801 Object not found.", 0xFFFF, false, IDOK, "CPF9801 Object not found.",
       "CPF9801 Object not found.", false},
      {"cut to 511", 12288, long600, 0xFFFF, false, IDOK, long600.substr(0, 511), long600.substr(0, 511), false},
      {"cancel", 12544, "SQL error", 0xFFFF, false, IDCANCEL, "SQL error", "SQL error", true},
      {"suppressed", 8240, "IWS2501 Not supported", 0xFFFF, true, IDOK, "", "IWS2501 Not supported", false},
      {"nothing returned", 1024, "", 0xFFFF, false, IDOK, "", "", false},
      {"full buffer", 1024, std::string(4096, 'F'), 4096, false, IDOK, std::string(511, 'F'), std::string(511, 'F'),
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Fake.Messages.clear();
    Fake.Answers = {c.answer};
    SuppressHostMessage = c.suppress;
    // The cancel row leaves this true, and the rows after it expect false.
    TransferCancelled = false;
    HostMessage[0] = '\0';
    Script = [&c](const ProviderCall &) { return Reply{c.rc, c.data, c.length}; };
    Call(TF_GET_RECORDS);
    EXPECT_EQ(c.kept, HostMessage);
    EXPECT_EQ(c.cancelled, TransferCancelled);
    if (c.shown.empty()) {
      EXPECT_TRUE(Fake.Messages.empty());
    } else {
      ASSERT_EQ(1u, Fake.Messages.size());
      EXPECT_EQ(c.shown, Fake.Messages[0].Text);
      EXPECT_EQ("Warning", Fake.Messages[0].Caption);
      EXPECT_EQ(MB_ICONEXCLAMATION | MB_OKCANCEL, Fake.Messages[0].Type);
    }
  }
}

TEST_F(TransferClient, ReturnedLengthBeyondTheBufferIsAnApiFailure) {
  std::strcpy(HostMessage, "before");
  // 5000 is more than the 4096 bytes of the buffer and is shown in hexadecimal as 1388. The length
  // is checked first, so the host message that 1024 would bring is neither stored nor shown.
  Script = [](const ProviderCall &) { return Reply{1024, "x", 5000}; };
  Call(TF_GET_RECORDS);
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ("lpnReturnLength = x'1388'", Fake.Messages[0].Text);
  EXPECT_EQ("Transfer Function API Failure", Fake.Messages[0].Caption);
  EXPECT_STREQ("before", HostMessage);
}

TEST_F(TransferClient, RecordTrace) {
  Client.Settings.TraceRecords = true;
  for (int i = 0; i < 10; ++i) Call(TF_GET_RECORDS);
  Script = [](const ProviderCall &) { return Reply{8191, "", 0}; };
  Call(TF_GET_RECORDS);
  // TF_GET_RECORDS traces the whole buffer whatever length was returned, and the call that ends
  // with 8191 is traced as well: 11 calls of 4096 bytes make 45056.
  EXPECT_EQ(11u * 4096, Fake.RecordTrace.size());

  Fake.RecordTrace.clear();
  std::memcpy(RequestBuffer, "RECORD-ONE", 10);
  Call(TF_SEND_RECORDS, 10);
  // A send traces just the request length, here 10 bytes, not the whole buffer.
  EXPECT_EQ("RECORD-ONE", Fake.RecordTrace);

  Fake.RecordTraceFails = true;
  Call(TF_GET_RECORDS);
  // A trace that cannot be written turns itself off without a box, and the transfer goes on.
  EXPECT_FALSE(Client.Settings.TraceRecords);
  EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(TransferClient, CallTraceBoxesUntilCancelled) {
  Client.Settings.TraceHOSTXFR = true;
  Call(TF_CLOSE_TRANSFER);
  ASSERT_EQ(2u, Fake.Messages.size());  // before and after the call
  EXPECT_EQ("PC Support/400 Transfer Function Windows API Trace", Fake.Messages[0].Caption);
  EXPECT_EQ(MB_OKCANCEL, Fake.Messages[0].Type);
  EXPECT_NE(std::string::npos, Fake.Messages[0].Text.find("bFunction\t\t= 04\r\n"));
  EXPECT_NE(std::string::npos, Fake.Messages[0].Text.find("nBufferLength\t\t= 4096\r\n"));
  EXPECT_NE(std::string::npos, Fake.Messages[1].Text.find("\r\n\r\nReturn Code\t\t= 0000"));

  Fake.Messages.clear();
  // Cancelling the statement box turns the trace off at once, so the boxes before and after this
  // same call are missing too and the count stays at 1.
  Fake.Answers = {IDCANCEL};
  Open("S1", "SELECT A FROM B");
  ASSERT_EQ(1u, Fake.Messages.size());  // the statement box, cancelled
  EXPECT_EQ("Transfer Request Buffer Before Call (OPEN TRANSFER)", Fake.Messages[0].Caption);
  EXPECT_EQ("SELECT A FROM B", Fake.Messages[0].Text);
  EXPECT_FALSE(Client.Settings.TraceHOSTXFR);
  Call(TF_GET_TEMPLATE);
  EXPECT_EQ(1u, Fake.Messages.size());
}

TEST_F(TransferClient, ACallDuringACallIsRefused) {
  WORD inner = 0;
  // The hook dispatches a message, Fake runs OnDispatch, and that asks the client for a second
  // call while the first is still inside the provider.
  Script = [&](const ProviderCall &c) {
    if (c.Function == TF_GET_RECORDS) {
      // A window procedure run by the wait hook asks for another call.
      Fake.OnDispatch = [&] { inner = Call(TF_CLOSE_TRANSFER); };
      c.Hook();
    }
    return Reply{};
  };
  EXPECT_EQ(0, Call(TF_GET_RECORDS));
  EXPECT_EQ(8201, inner);
  // The inner call got 8201 from the client itself and never reached the provider; the outer call
  // still ends with 0.
  EXPECT_EQ((std::vector<BYTE>{TF_GET_RECORDS}), Functions());
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_NE(std::string::npos, Fake.Messages[0].Text.find("A previous request to the DLL has not finished"));
  EXPECT_FALSE(Client.Busy());
}

TEST_F(TransferClient, RequestsThatDoNotFitAreRefusedBeforeTheCall) {
  // The limits differ by one: an open may use 4095 bytes of the buffer, a send all 4096. The rows
  // stand on both sides of each limit, and 60000 lies far beyond it.
  const struct {
    BYTE function;
    WORD length;
    bool refused;
  } cases[] = {{TF_OPEN_TRANSFER, 4095, false},
               {TF_OPEN_TRANSFER, 4096, true},
               {TF_SEND_RECORDS, 4096, false},
               {TF_SEND_RECORDS, 4097, true},
               {TF_OPEN_TRANSFER, 60000, true}};
  for (const auto &c : cases) {
    Calls.clear();
    Fake.Messages.clear();
    // With this id and another system's name in place, preparing an open would first end
    // conversation 0x55. Finding the id unchanged shows that the length is checked before any of
    // that.
    ConversationId = 0x55;
    LastSystemName = "OTHER";
    const WORD rc = Call(c.function, c.length);
    EXPECT_EQ(c.refused ? 8193 : 0, rc) << c.length;
    EXPECT_EQ(c.refused, Calls.empty()) << c.length;
    if (c.refused) {
      ASSERT_EQ(1u, Fake.Messages.size());
      EXPECT_NE(std::string::npos, Fake.Messages[0].Text.find("Transfer request length not valid."));
      EXPECT_EQ(0x55u, ConversationId);  // nothing was prepared either
    }
  }
}

// ---- waits that end: Cancel, interrupts and the host's silence ------------

struct Deallocation {
  DWORD Conversation;
  WORD Type;
};
// Also the signal to the waiting provider: Waiting gives up as soon as this is not empty, so it
// must be cleared before each case.
std::vector<Deallocation> Deallocations;

WORD WINAPI FakeDeallocate(HWND, DWORD conversation, WORD type) {
  Deallocations.push_back({conversation, type});
  return 0;
}

// A provider waiting for the host: it calls the hook until the router's
// conversation is ended (then fails as a broken conversation), until the
// host answers after `answerAfter` hooks, or, as a guard, for 30 seconds.
struct Wait {
  // hooks starts at 0 and only grows, so it never equals -1.
  int answerAfter = -1;  // -1: the host never answers
  int hooks = 0;
};

Reply Waiting(const ProviderCall &call, Wait &wait) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    // Looked at before every hook, so a conversation ended during hook n ends the wait with hooks
    // equal to n. Tests read from that count how quickly the client reacted.
    if (!Deallocations.empty()) return Reply{TF_RC_CONVERSATION_FAILED, "", 0};
    if (wait.hooks == wait.answerAfter) return Reply{0, "", 0};
    ++wait.hooks;
    call.Hook();
  }
  ADD_FAILURE() << "the wait did not end";
  return Reply{0, "", 0};
}

class WaitingCall : public TransferClient {
 protected:
  // Starts in the middle of conversation 0x42 with S1, so that there is something to end. Tests
  // with several cases call this again themselves to get the same start for each.
  void SetUp() override {
    TransferClient::SetUp();
    Deallocations.clear();
    Client.Provider.Deallocate = FakeDeallocate;
    ConversationId = 0x42;
    LastSystemName = "S1";
    SentOptions.SystemName = "S1";
  }
};

TEST_F(WaitingCall, CancelEndsTheConversationUnlessAnUploadIsCommitting) {
  const struct {
    const char *what;
    int cancelAt;  // the dispatch that sets TransferCancelled; 0 never
    bool committing;
    bool deallocated;
  } cases[] = {
      {"cancelled at the first look", 1, false, true},
      {"cancelled after a while", 50, false, true},
      {"never cancelled: the host answers", 0, false, false},
      {"cancelled while the upload's data are complete", 1, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    UploadCommitting = c.committing;
    Fake.OnDispatch = [&] {
      // Cancels during the chosen dispatch. The client must notice within that same hook, which is
      // why wait.hooks is expected to equal cancelAt: 1 or 50, well before the answer at 200.
      if (Fake.Dispatches == c.cancelAt) TransferCancelled = true;
    };
    Wait wait;
    wait.answerAfter = 200;
    Script = [&](const ProviderCall &call) { return Waiting(call, wait); };
    const WORD rc = Call(TF_CLOSE_TRANSFER);
    if (c.deallocated) {
      ASSERT_EQ(1u, Deallocations.size());
      EXPECT_EQ(0x42u, Deallocations[0].Conversation);
      EXPECT_GT(Deallocations[0].Type, 2);  // abnormal: the host drops the statement
      EXPECT_EQ(c.cancelAt, wait.hooks);    // at once, not at the host's answer
      EXPECT_EQ(TF_RC_CONVERSATION_FAILED, rc);
      EXPECT_EQ("", LastSystemName);  // the next open starts a new conversation
      EXPECT_EQ("", SentOptions.SystemName);
    } else {
      EXPECT_TRUE(Deallocations.empty());
      EXPECT_EQ(200, wait.hooks);
      EXPECT_EQ(0, rc);
      EXPECT_EQ("S1", LastSystemName);
    }
    EXPECT_TRUE(Fake.Messages.empty());  // a cancel is no news
  }
}

TEST_F(WaitingCall, AWaitLongerThanHostTimeoutEndsTheConversation) {
  Client.Settings.HostTimeout = 1;
  Wait wait;
  // The host never answers here, so nothing but the time limit can end the wait.
  Script = [&](const ProviderCall &call) { return Waiting(call, wait); };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TF_RC_CONVERSATION_FAILED, Call(TF_GET_RECORDS));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_EQ(1u, Deallocations.size());
  EXPECT_EQ(0x42u, Deallocations[0].Conversation);
  ASSERT_EQ(1u, Fake.Messages.size());  // reported once, in the program's words
  EXPECT_EQ("The AS/400 system sent nothing for 1 seconds.  The conversation was ended.", Fake.Messages[0].Text);
  EXPECT_EQ("", LastSystemName);

  // An upload's close waits for its verdict no longer than any other call.
  SetUp();
  Client.Settings.HostTimeout = 1;
  UploadCommitting = true;
  // A cancel is ignored while the upload is committing, so the end of this wait can come only from
  // the time limit.
  TransferCancelled = true;
  Wait verdict;
  Script = [&](const ProviderCall &call) { return Waiting(call, verdict); };
  EXPECT_EQ(TF_RC_CONVERSATION_FAILED, Call(TF_CLOSE_TRANSFER));
  EXPECT_EQ(1u, Deallocations.size());
  // Its data had gone to the host: the report claims neither outcome.
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ(
      "The AS/400 system sent nothing for 1 seconds.  The conversation was ended.\r\n"
      "The AS/400 system had all the data of the upload.  Whether it replaced the member is not known.",
      Fake.Messages[0].Text);
}

TEST_F(WaitingCall, WaitsWithoutLimitOrWithoutARouterToEndThem) {
  // Each row lacks one thing needed to end a wait: a limit, the provider's Deallocate, or a
  // conversation id. The last two rows also cancel, and that must have no effect either.
  const struct {
    const char *what;
    unsigned timeout;
    bool cancel;
    bool router;
    DWORD conversation;
  } cases[] = {
      {"HostTimeout 0: no limit", 0, false, true, 0x42},
      {"no router library to end the conversation", 1, true, false, 0x42},
      {"no conversation yet", 1, true, true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Client.Settings.HostTimeout = c.timeout;
    if (!c.router) Client.Provider.Deallocate = nullptr;
    ConversationId = c.conversation;
    if (c.cancel) Fake.OnDispatch = [] { TransferCancelled = true; };
    Wait wait;
    wait.answerAfter = 1000;
    Script = [&](const ProviderCall &call) {
      // Sleeping 1100 ms before the first hook puts the wait past a 1-second limit from the start,
      // so a limit wrongly applied would show at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a host slower than a 1-second limit
      return Waiting(call, wait);
    };
    EXPECT_EQ(0, Call(TF_GET_RECORDS));
    EXPECT_TRUE(Deallocations.empty());
    EXPECT_EQ(1000, wait.hooks);
    EXPECT_TRUE(Fake.Messages.empty());
  }
}

TEST(HostTimeoutSetting, SecondsZeroForNoLimitElseTheDefault) {
  const struct {
    const char *value;  // nullptr: no entry
    unsigned seconds;
  } cases[] = {{nullptr, 300}, {"0", 0}, {"15", 15}, {"7 seconds", 7}, {"", 300}, {"none", 300}, {"-5", 300}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    const ProfileReader profile = [&](const char *section, const char *key, const char *fallback, size_t) {
      EXPECT_STREQ("FTS", section);
      EXPECT_STREQ("HostTimeout", key);
      // With no entry the reader returns the caller's fallback, as a profile read does, so the 300
      // of the first row comes by way of that fallback.
      return std::string(c.value ? c.value : fallback);
    };
    EXPECT_EQ(c.seconds, HostTimeoutSetting(profile));
  }
}

}  // namespace

}  // namespace tarn::program
