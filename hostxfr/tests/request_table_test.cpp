// EHNTF_STF's checks of its caller and the table of requests.
#include <gtest/gtest.h>

#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

// The fixture is itself a Client, so tests use router, platform, id, window and the output
// variables directly. GoogleTest builds a new fixture for each test, so every test starts with an
// empty table and id 0.
class RequestTable : public ::testing::Test, protected Client {
 protected:
  // Opens a SELECT without fields on a new conversation; the host keeps
  // send control. Returns the new identifier and leaves id at 0.
  DWORD OpenNew() {
    ScriptConnect();
    ScriptReply({OpenReply(0x01, 0)}, false);
    EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_OK);
    const DWORD opened = id;
    // An open with a nonzero id is a further statement on that request. Clearing it makes the next
    // Open ask for a new conversation.
    id = 0;
    return opened;
  }
  // A further call on the request, from the hook of another call.
  WORD CallFor(DWORD conversation, BYTE function) {
    DWORD cid = conversation;
    char out[TF_REQUEST_BUFFER_SIZE];
    char *address;
    WORD length, second;
    // The nested call gets its own buffer and outputs, so it cannot overwrite those of the call
    // that is still waiting. It passes no wait hook, so CountingHook is not entered again from
    // here.
    return tf.Call(window, nullptr, &cid, function, out, sizeof out, 0, nullptr, 0, &address, &length, &second);
  }
};

// The first cases spoil the pointer under test together with the one checked after it, so the
// returned code shows which check comes first. The outputs keep their initial 0xFFFF in every
// case, including the two end-all calls.
TEST_F(RequestTable, CallerErrorsAreCheckedInOrderBeforeAnyOutputIsWritten) {
  struct Case {
    const char *what;
    std::function<void(Client &)> setUp;
    BYTE function;
    WORD expected;
  };
  const Case cases[] = {
      {"router not running comes first",
       [](Client &c) {
         // Both the router and the buffer are unusable here; the router's code must win.
         c.router.active = 0;
         c.platform.bad.insert(c.buffer);
       },
       TF_OPEN_TRANSFER, TF_RC_ROUTER_NOT_RUNNING},
      {"buffer before the output pointers",
       [](Client &c) {
         c.platform.bad.insert(c.buffer);
         c.platform.bad.insert(&c.returnAddress);
       },
       TF_GET_RECORDS, TF_RC_BAD_BUFFER},
      {"return address",
       [](Client &c) {
         c.platform.bad.insert(&c.returnAddress);
         c.platform.bad.insert(&c.returnLength);
       },
       TF_GET_RECORDS, TF_RC_BAD_RETURN_ADDRESS},
      {"return length",
       [](Client &c) {
         // Read-only rather than bad: the length can be read but not written, and that alone must
         // be refused.
         c.platform.readOnly.insert(&c.returnLength);
         c.platform.bad.insert(&c.returnSecond);
       },
       TF_GET_RECORDS, TF_RC_BAD_RETURN_LENGTH},
      {"secondary code, checked for end all too", [](Client &c) { c.platform.bad.insert(&c.returnSecond); }, TF_END_ALL,
       TF_RC_BAD_RETURN_SECOND},
      {"conversation identifier", [](Client &c) { c.platform.bad.insert(&c.id); }, TF_GET_TEMPLATE,
       TF_RC_BAD_CONV_ID_PTR},
      {"identifier not read by end all", [](Client &c) { c.platform.bad.insert(&c.id); }, TF_END_ALL, TF_RC_OK},
      {"identifier must take the new value on an open", [](Client &c) { c.platform.readOnly.insert(&c.id); },
       TF_OPEN_TRANSFER, TF_RC_BAD_CONV_ID_PTR},
      {"unknown identifier", [](Client &c) { c.id = 77; }, TF_GET_TEMPLATE, TF_RC_UNKNOWN_REQUEST},
      {"unknown identifier on an open", [](Client &c) { c.id = 77; }, TF_OPEN_TRANSFER, TF_RC_UNKNOWN_REQUEST},
      {"identifier 0 names no request", [](Client &) {}, TF_CLOSE_TRANSFER, TF_RC_UNKNOWN_REQUEST},
      {"unknown function without a request", [](Client &) {}, 9, TF_RC_UNKNOWN_REQUEST},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // A new Client for each case keeps the spoiled pointers of one case out of the next.
    Client c;
    k.setUp(c);
    // Marking the buffer bad only enters its address in a set that TestPlatform consults, so the
    // test can still write to it. The text is 22 characters long, the length passed below.
    std::strcpy(c.buffer, "SELECT * FROM LIB/FILE");
    EXPECT_EQ(c.Call(k.function, 22), k.expected);
    EXPECT_EQ(c.returnLength, 0xFFFF);
    EXPECT_EQ(c.returnSecond, 0xFFFF);
    EXPECT_EQ(c.tf.RequestCount(), 0u);
    EXPECT_EQ(c.router.Count("Allocate"), 0u);
  }
}

// The request is looked up before the function is judged. With id 0, function 9 gives
// TF_RC_UNKNOWN_REQUEST in the table above; with a known id, an unknown function gets its own code
// and zeroed outputs.
TEST_F(RequestTable, UnknownFunctionOnAKnownRequestClearsTheOutputs) {
  id = OpenNew();
  for (BYTE function : {BYTE(0), BYTE(8), BYTE(255)}) {
    // Refilled in each round, so that a 0 found afterwards was written by this very call.
    returnLength = returnSecond = 0xFFFF;
    EXPECT_EQ(Call(function), TF_RC_UNKNOWN_FUNCTION);
    EXPECT_EQ(returnLength, 0);
    EXPECT_EQ(returnSecond, 0);
  }
  EXPECT_EQ(tf.RequestCount(), 1u);
}

TEST_F(RequestTable, NoMemoryForANewRequestLeavesTheTableAsItWas) {
  const DWORD kept = OpenNew();
  // The record, its conversation buffer, its work buffer.
  for (long succeeding : {0L, 1L, 2L}) {
    // With a budget of 0, 1 or 2 the first, second or third allocation fails. The router's log
    // must not grow, so all three are made before a conversation is asked for.
    platform.allocationsLeft = succeeding;
    const size_t callsBefore = router.calls.size();
    EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_NO_MEMORY);
    EXPECT_EQ(router.calls.size(), callsBefore);
    EXPECT_EQ(tf.RequestCount(), 1u);
  }
  // The limit is lifted before the kept request is used again, to show that it survived the three
  // failures.
  platform.allocationsLeft = -1;
  id = kept;
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
}

TEST_F(RequestTable, EndAllEndsOnlyTheWindowsRequests) {
  EXPECT_EQ(Call(TF_END_ALL), TF_RC_OK);  // none yet
  const DWORD first = OpenNew(), second = OpenNew();
  const HWND mine = window;
  // Requests belong to the window that opened them; this one must outlive the end-all of the first
  // window.
  window = reinterpret_cast<HWND>(0x5678);
  const DWORD other = OpenNew();
  window = mine;
  router.calls.clear();

  EXPECT_EQ(Call(TF_END_ALL), TF_RC_OK);
  // Each of the two ended requests still has an open SELECT, so each costs one SendError and one
  // Deallocate.
  EXPECT_EQ(router.Count("SendError"), 2u);
  EXPECT_EQ(router.deallocateTypes, (std::vector<WORD>{2, 2}));
  for (DWORD ended : {first, second}) {
    id = ended;
    EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_UNKNOWN_REQUEST);
  }
  // An identifier is looked up together with its window, so the surviving request is found only
  // from its own.
  window = reinterpret_cast<HWND>(0x5678);
  id = other;
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
}

// End all works from the newest request to the oldest. It ends the newest, meets the busy one,
// returns TF_RC_BUSY and never reaches the oldest, which leaves two of three requests.
TEST_F(RequestTable, EndAllStopsAtTheFirstBusyRequest) {
  const DWORD oldest = OpenNew(), busy = OpenNew(), newest = OpenNew();
  WORD nested = 0xFFFF, sameRequest = 0xFFFF;
  // CountingHook clears the action before running it, so these calls are made once. Their results
  // are kept in locals and checked after the outer call has returned.
  g_hookAction = [&] {
    sameRequest = CallFor(busy, TF_GET_TEMPLATE);
    nested = CallFor(0, TF_END_ALL);
  };
  // A second statement on the busy request waits for send control: the
  // hook runs while it waits, and ends all from there.
  router.PushCode(APPC_NOTHING_YET);
  // All conversations draw on one receive script, so entries must stand in the order of use: the
  // nested close takes its entry before the waiting statement resumes.
  router.PushSend();  // the newest request's close
  router.PushSend();  // send control for the busy request's statement
  router.PushMessage(OpenReply(0x01, 0));
  id = busy;
  EXPECT_EQ(Open("SELECT * FROM LIB/OTHER"), TF_RC_OK);
  EXPECT_EQ(sameRequest, TF_RC_BUSY);
  EXPECT_EQ(nested, TF_RC_BUSY);

  EXPECT_EQ(CallFor(newest, TF_CLOSE_TRANSFER), TF_RC_UNKNOWN_REQUEST);
  EXPECT_EQ(CallFor(oldest, TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(CallFor(busy, TF_CLOSE_TRANSFER), TF_RC_OK);
  // Closing a transfer ends only the statement; both requests stay in the table.
  EXPECT_EQ(tf.RequestCount(), 2u);
}

TEST_F(RequestTable, EqualIdentifiersInTwoWindowsNameTwoRequests) {
  const DWORD shared = router.nextConversation;
  const DWORD first = OpenNew();
  // Setting the counter back makes the router hand out the same number again, so only the window
  // tells the two requests apart.
  router.nextConversation = shared;
  window = reinterpret_cast<HWND>(0x5678);
  const DWORD second = OpenNew();
  ASSERT_EQ(first, second);

  id = shared;
  EXPECT_EQ(Call(TF_END_CONVERSATION), TF_RC_OK);
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_UNKNOWN_REQUEST);
  // The request ended above was the second window's; the first window's must still answer to the
  // same number.
  window = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_OK);
}

TEST_F(RequestTable, EndConversationClosesDeallocatesAndForgets) {
  id = OpenNew();
  router.deallocateResult = APPC_BAD_CONVERSATION;  // ignored
  router.calls.clear();
  EXPECT_EQ(Call(TF_END_CONVERSATION), TF_RC_OK);
  // The receive script is empty, so ReceiveImmediate answers with the exhausted code; the
  // SendError and the Deallocate follow all the same.
  EXPECT_EQ(router.calls, (std::vector<std::string>{"ReceiveImmediate", "SendError", "Deallocate"}));
  EXPECT_EQ(router.deallocateTypes, std::vector<WORD>{2});
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_UNKNOWN_REQUEST);
}

TEST_F(RequestTable, AFailedStartUpKeepsTheRequestUnderItsNewIdentifier) {
  // This is the only scripted receive, so the conversation is allocated but its start-up reply
  // fails.
  router.PushCode(APPC_ABENDED);
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_CONNECT_FAILED);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(returnAddress, buffer);
  EXPECT_EQ(returnLength, 0);
  EXPECT_EQ(router.Count("Deallocate"), 1u);
  // The request stays although its conversation is gone, so the caller still has to end it under
  // the identifier it was given.
  EXPECT_EQ(tf.RequestCount(), 1u);

  // The conversation is gone already: ending the request asks nothing more
  // of the router.
  router.calls.clear();
  EXPECT_EQ(Call(TF_END_CONVERSATION), TF_RC_OK);
  EXPECT_TRUE(router.calls.empty());
  EXPECT_EQ(tf.RequestCount(), 0u);
}

TEST_F(RequestTable, AFailedAllocationLeavesNothing) {
  // ScriptedRouter::Allocate returns this code before it hands out a number, so there is neither
  // an identifier to return nor a conversation to deallocate.
  router.allocateResult = 3;
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_CONNECT_FAILED);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(tf.RequestCount(), 0u);
  EXPECT_EQ(router.Count("Deallocate"), 0u);
}

TEST_F(RequestTable, AHostThatEndsTheConversationIsForgotten) {
  id = OpenNew();
  // Unlike a failed start-up, an end by the host on a running conversation removes the request at
  // once, without a call to end it.
  router.PushCode(APPC_DEALLOCATED);
  EXPECT_EQ(Open("SELECT * FROM LIB/OTHER"), TF_RC_HOST_ENDED);
  EXPECT_EQ(tf.RequestCount(), 0u);
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_UNKNOWN_REQUEST);
}

TEST_F(RequestTable, UnloadReleasesEveryRequestWithoutTheRouter) {
  OpenNew();
  OpenNew();
  const size_t calls = router.calls.size();
  // The table is emptied with two SELECTs still open, yet the router's log must not grow: no
  // SendError and no Deallocate.
  tf.ReleaseAll();
  EXPECT_EQ(tf.RequestCount(), 0u);
  EXPECT_EQ(router.calls.size(), calls);
}

}  // namespace
}  // namespace tarn::hostxfr::testing
