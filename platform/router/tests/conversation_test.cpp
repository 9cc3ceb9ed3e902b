// Two conversation engines against each other over loopback: every state and
// result of the transport, and a raw peer for input the engine must refuse.
#include <gtest/gtest.h>

#include "loopback.h"

namespace tarn::router {
namespace {

using namespace loopback;

// Allocate leaves the two sides in opposite states: the PC may send and the host may only receive.
// The last two checks also separate the two kinds of "no": a receive out of turn is
// APPC_STATE_CHECK, while a permitted receive that finds nothing within its wait is
// APPC_NOTHING_YET.
TEST(Handshake, AcceptedAllocateGivesThePcSendControl) {
  // Starts at a value the test does not expect, so the check below passes only if allocated_pair
  // stored the result of the Allocate.
  uint16_t rc = 99;
  Pair p = allocated_pair(kAllocateAccepted, &rc);
  EXPECT_EQ(rc, APPC_OK);
  EXPECT_EQ(p.received.system, "S1");
  EXPECT_EQ(p.received.user, "QUSER");
  EXPECT_EQ(p.received.tp, (std::vector<uint8_t>{0x30, 0xF0, 0xF1, 0xF6}));
  EXPECT_TRUE(p.pc->holds_send());
  EXPECT_FALSE(p.host->holds_send());
  // The host starts in receive state; the PC may not receive yet.
  EXPECT_EQ(receive(*p.pc).rc, APPC_STATE_CHECK);
  EXPECT_EQ(receive(*p.host, kMaxLogicalRecord, 50).rc, APPC_NOTHING_YET);
}

// The host's 16-bit answer must come back from the Allocate unchanged, without being mapped to a
// general failure. A refusal also ends the conversation on the PC, so a later send cannot succeed.
TEST(Handshake, RefusedAllocatePassesTheHostsResult) {
  for (uint16_t answer :
       {kAllocateTpNotFound, kAllocateSecurityError, kAllocateSystemNotServed, kAllocateResourceFailure}) {
    uint16_t rc = 0;
    Pair p = allocated_pair(answer, &rc);
    EXPECT_EQ(rc, answer);
    EXPECT_TRUE(p.pc->ended());
    EXPECT_NE(send(*p.pc, record("x")), APPC_OK);
  }
}

// The host end stays open and silent until after the check, so it is the 100 ms wait that ends the
// Allocate and not a closed connection. A peer that never answers gives the same result as a lost
// one, APPC_ABENDED.
TEST(Handshake, NoAnswerEndsTheAllocateWith70) {
  SocketPair s = socket_pair();
  Conversation pc(std::move(s.pc), Conversation::Side::Pc);
  AllocateFields f;
  f.tp = {1};
  EXPECT_EQ(pc.allocate(f, 100), APPC_ABENDED);
  s.host.close();
}

TEST(Records, ArePiecedOutByTheCallersMaximum) {
  struct Case {
    // The body does not count the two length bytes in front of it: a body of 10 makes a record of
    // 12, so a maximum of 12 takes it whole. With 32765 the record is 32767 bytes, which a maximum
    // of 16384 splits into 16384 + 16383.
    size_t body, max;
    std::vector<uint8_t> whats;  // WhatReceived of each receive of the record
  };
  const Case cases[] = {
      {0, 32767, {1}},     // the shortest record: only its length
      {10, 12, {1}},       // exactly fits
      {10, 5, {2, 2, 1}},  // 5 + 5 + 2
      {10, 1, std::vector<uint8_t>(12, 2)},
      {32765, 32767, {1}},  // the longest record
      {32765, 16384, {2, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "body " << c.body << " max " << c.max);
    Pair p = allocated_pair();
    std::string body(c.body, 'a');
    // A repeating alphabet rather than one letter, so that pieces lost, repeated or swapped would
    // show in the comparison of the bytes.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    const std::vector<uint8_t> r = record(body);
    // Split across two DATA frames to show frame boundaries carry no meaning.
    const size_t half = r.size() / 2;
    // For the empty body the record is 2 bytes and half is 1, so even the length field is cut in
    // two here. The receiver must therefore put a length together across frames.
    ASSERT_EQ(p.pc->send_data(r.data(), half, nullptr), APPC_OK);
    ASSERT_EQ(p.pc->send_data(r.data() + half, r.size() - half, nullptr), APPC_OK);
    std::vector<uint8_t> got, whats;
    // Testing for an empty list first lets the loop run once before there is a last result to look
    // at. It then goes on until a receive reports something other than a part.
    while (whats.empty() || whats.back() == APPC_WR_PART) {
      const Received x = receive(*p.host, c.max);
      ASSERT_EQ(x.rc, APPC_OK);
      whats.push_back(x.what);
      got.insert(got.end(), x.bytes.begin(), x.bytes.end());
    }
    std::vector<uint8_t> expected = c.whats;
    // The case with maximum 1 lists twelve parts for its 12 bytes. The receive that takes the last
    // byte completes the record, so its entry is changed here.
    if (c.max == 1) expected.back() = APPC_WR_COMPLETE;
    EXPECT_EQ(whats, expected);
    EXPECT_EQ(got, r);
  }
}

// Three records are joined into one buffer and handed over in a single call. The receiver has to
// cut them apart by the length each one carries, since one receive never returns bytes of two
// records.
TEST(Records, SeveralInOneSendArriveOneAtATime) {
  Pair p = allocated_pair();
  std::vector<uint8_t> all = record("first");
  for (const char *t : {"second", "third"}) {
    const auto r = record(t);
    all.insert(all.end(), r.begin(), r.end());
  }
  ASSERT_EQ(send(*p.pc, all), APPC_OK);
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  for (const char *t : {"first", "second", "third"}) {
    const Received x = receive(*p.host);
    EXPECT_EQ(x.rc, APPC_OK);
    EXPECT_EQ(x.what, APPC_WR_COMPLETE);
    EXPECT_EQ(x.bytes, record(t));
  }
  // Passing send control is reported by a receive of its own, after the last record has been read
  // and with no bytes. A caller must therefore receive once more after the final record to learn
  // that it may send.
  const Received s = receive(*p.host);
  EXPECT_EQ(s.rc, APPC_OK);
  EXPECT_EQ(s.what, APPC_WR_SEND);
  EXPECT_TRUE(s.bytes.empty());
}

TEST(SendControl, PassesBackAndForth) {
  Pair p = allocated_pair();
  // Neither side may send or receive out of turn.
  EXPECT_EQ(send(*p.host, record("x")), APPC_STATE_CHECK);
  // Only the side holding send control can give it away, so a receiver that tries is refused, just
  // as it is for sending.
  EXPECT_EQ(p.host->prepare_to_receive(), APPC_STATE_CHECK);
  ASSERT_EQ(send(*p.pc, record("request")), APPC_OK);
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(send(*p.pc, record("x")), APPC_STATE_CHECK);
  EXPECT_EQ(receive(*p.host).bytes, record("request"));
  EXPECT_EQ(receive(*p.host).what, APPC_WR_SEND);
  EXPECT_TRUE(p.host->holds_send());
  // Reading the SEND indication ends the host's right to receive. From here it must send, or give
  // control back, before it can receive again.
  EXPECT_EQ(receive(*p.host).rc, APPC_STATE_CHECK);
  // Nothing yet on the PC until the host sends.
  EXPECT_EQ(receive(*p.pc, kMaxLogicalRecord, 0).rc, APPC_NOTHING_YET);
  ASSERT_EQ(send(*p.host, record("reply")), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(receive(*p.pc).bytes, record("reply"));
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
  EXPECT_TRUE(p.pc->holds_send());
  // With nothing waiting to go out, a flush still succeeds.
  EXPECT_EQ(p.pc->flush(), APPC_OK);
}

TEST(SendControl, RecordsMustBeWholeAndWellFormed) {
  Pair p = allocated_pair();
  // A record's length counts its own two bytes, so 1 is impossible and 2 is the least. 0x8000 is
  // 32768, one more than the longest record of 32767. Both are refused as soon as the two length
  // bytes are there, without a body.
  const uint8_t too_short[] = {0x00, 0x01};
  const uint8_t too_long[] = {0x80, 0x00};
  EXPECT_EQ(p.pc->send_data(too_short, 2, nullptr), APPC_BAD_ARGUMENT);
  EXPECT_EQ(p.pc->send_data(too_long, 2, nullptr), APPC_BAD_ARGUMENT);
  EXPECT_EQ(p.pc->send_data(nullptr, 4, nullptr), APPC_BAD_ARGUMENT);
  // A record split after its first length byte continues in the next call.
  const std::vector<uint8_t> r = record("abc");
  // The 5-byte record is cut after one byte, so its length is not yet known when the call returns.
  // The engine has to keep that byte and join it to the next call's data.
  ASSERT_EQ(p.pc->send_data(r.data(), 1, nullptr), APPC_OK);
  // The refusal must leave the conversation as it was: the PC keeps send control and the half-sent
  // record, and the next call can finish it.
  EXPECT_EQ(p.pc->prepare_to_receive(), APPC_BAD_ARGUMENT);  // the record is unfinished
  ASSERT_EQ(p.pc->send_data(r.data() + 1, r.size() - 1, nullptr), APPC_OK);
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(receive(*p.host).bytes, r);  // nothing of the refused calls went out
  EXPECT_EQ(receive(*p.host).what, APPC_WR_SEND);
}

TEST(RequestToSend, IsReportedToTheSenderUntilItPassesControl) {
  Pair p = allocated_pair();
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  ASSERT_EQ(receive(*p.host).what, APPC_WR_SEND);
  // Neither 0 nor 1, so the check after the first send shows that send_data wrote the flag even
  // though no request was pending.
  uint8_t rts = 9;
  ASSERT_EQ(send(*p.host, record("one"), &rts), APPC_OK);
  EXPECT_EQ(rts, 0);
  ASSERT_EQ(p.pc->request_to_send(), APPC_OK);
  // The request travels over the socket and may not have arrived when the PC's call returns.
  // Without this bounded wait the send of "two" could run first and report 0.
  for (int i = 0; i < 100 && !p.host->request_to_send_pending(); ++i) p.host->poll(50);
  ASSERT_EQ(send(*p.host, record("two"), &rts), APPC_OK);
  EXPECT_EQ(rts, 1);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  // Giving up send control answers the request, so the flag is cleared and will not be reported
  // again when the host next holds control.
  EXPECT_FALSE(p.host->request_to_send_pending());
  EXPECT_EQ(receive(*p.pc).bytes, record("one"));
  EXPECT_EQ(receive(*p.pc).bytes, record("two"));
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
  // A request to send from the side holding send control means nothing.
  EXPECT_EQ(p.pc->request_to_send(), APPC_OK);
}

// An error made by the side that holds send control keeps its place in the stream. The receiver
// gets the record sent before it, then the error alone, then what was sent after it, each from a
// separate receive.
TEST(Errors, FromTheSenderKeepWhatCameBeforeReadable) {
  Pair p = allocated_pair();
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  ASSERT_EQ(receive(*p.host).what, APPC_WR_SEND);
  ASSERT_EQ(send(*p.host, record("before")), APPC_OK);
  ASSERT_EQ(p.host->send_error(nullptr), APPC_OK);
  EXPECT_TRUE(p.host->holds_send());  // the sender keeps send control
  ASSERT_EQ(send(*p.host, record("report")), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);

  EXPECT_EQ(receive(*p.pc).bytes, record("before"));
  const Received e = receive(*p.pc);
  EXPECT_EQ(e.rc, APPC_PARTNER_ERROR);
  EXPECT_TRUE(e.bytes.empty());
  EXPECT_EQ(receive(*p.pc).bytes, record("report"));  // 2 only once
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
}

TEST(Errors, ErrorTruncatesTheRecordItsSenderWasSending) {
  Pair p = allocated_pair();
  const std::vector<uint8_t> r = record("0123456789");
  // Sends 5 of the record's 12 bytes: the length and three characters. The other 7 never follow,
  // so the host must drop the fragment when the error arrives and read "next" as the start of a
  // new record.
  ASSERT_EQ(p.pc->send_data(r.data(), 5, nullptr), APPC_OK);
  ASSERT_EQ(p.pc->send_error(nullptr), APPC_OK);
  ASSERT_EQ(send(*p.pc, record("next")), APPC_OK);
  EXPECT_EQ(receive(*p.host).rc, APPC_PARTNER_ERROR);
  EXPECT_EQ(receive(*p.host).bytes, record("next"));
}

// After a purge: the PC's next request and the host's answer go through,
// and nothing stale reaches either side.
void next_exchange_is_clean(Pair &p) {
  // On entry the PC must hold send control and the host must be receiving; the exchange ends with
  // control back at the PC. A failed ASSERT here leaves only this helper, so the calling test runs
  // on.
  ASSERT_EQ(send(*p.pc, record("next")), APPC_OK);
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(receive(*p.host).bytes, record("next"));
  EXPECT_EQ(receive(*p.host).what, APPC_WR_SEND);
  ASSERT_EQ(send(*p.host, record("fresh")), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  EXPECT_EQ(receive(*p.pc).bytes, record("fresh"));
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
}

TEST(Errors, SendErrorAfterThePartnersErrorTellsOfItFirst) {
  // The PC sends data; the host, receiving, refuses it with ERROR and a
  // report. A SendError the PC makes after that ERROR came in answers 2 and
  // sends nothing: the report stays readable, then the SendError goes out.
  Pair p = allocated_pair();
  ASSERT_EQ(send(*p.pc, record("data")), APPC_OK);
  ASSERT_EQ(receive(*p.host).bytes, record("data"));
  ASSERT_EQ(p.host->send_error(nullptr), APPC_OK);
  ASSERT_EQ(send(*p.host, record("report")), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  // Polling takes in the host's ERROR without a receive call, and that alone takes send control
  // from the PC. Waiting for it matters: a SendError made before the ERROR arrived would take
  // another path than the one tested here.
  for (int i = 0; i < 100 && p.pc->holds_send(); ++i) p.pc->poll(50);
  EXPECT_EQ(p.pc->send_error(nullptr), APPC_PARTNER_ERROR);
  EXPECT_EQ(receive(*p.pc).bytes, record("report"));
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
  // The same call now succeeds, because the first error has been reported and reading the SEND
  // gave the PC control again. The PC keeps that control after its own error, which the exchange
  // below relies on.
  ASSERT_EQ(p.pc->send_error(nullptr), APPC_OK);
  EXPECT_EQ(receive(*p.host).rc, APPC_PARTNER_ERROR);
  next_exchange_is_clean(p);
}

// The host is in the middle of a long reply when the PC stops it.
struct Interrupted : ::testing::Test {
  // Brings the conversation to the point where the PC has read one of twenty replies and then
  // calls SendError while receiving. Nineteen stale records are still under way or unread, and the
  // tests check that none of them surfaces later.
  void SetUp() override {
    p = allocated_pair();
    ASSERT_EQ(send(*p.pc, record("statement")), APPC_OK);
    ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
    ASSERT_EQ(receive(*p.host).bytes, record("statement"));
    ASSERT_EQ(receive(*p.host).what, APPC_WR_SEND);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(send(*p.host, record("stale " + std::to_string(i))), APPC_OK);
    ASSERT_EQ(receive(*p.pc).bytes, record("stale 0"));
    // A SendError from the receiving side takes send control at once, without waiting for the
    // partner. Until the host has read the ERROR both sides believe they hold control, which is
    // why the tests call wait_for_error before checking the host.
    ASSERT_EQ(p.pc->send_error(nullptr), APPC_OK);
    EXPECT_TRUE(p.pc->holds_send());
  }
  // Waits until the host has taken in the PC's ERROR.
  void wait_for_error() {
    for (int i = 0; i < 100 && p.host->holds_send(); ++i) p.host->poll(50);
  }
  Pair p;
};

// The error is reported by whichever operation the host makes first, here a send. That send is
// refused with APPC_PARTNER_ERROR; the next is only out of turn, because control has moved to the
// PC.
TEST_F(Interrupted, SenderLearnsItFromSendDataOnce) {
  wait_for_error();
  EXPECT_FALSE(p.host->holds_send());
  EXPECT_EQ(send(*p.host, record("more")), APPC_PARTNER_ERROR);
  EXPECT_EQ(send(*p.host, record("more")), APPC_STATE_CHECK);
  next_exchange_is_clean(p);
}

TEST_F(Interrupted, ReceiverSeesTheErrorAsResult2) {
  wait_for_error();
  // A wait of 0 is enough because the ERROR has already been taken in. The second receive finds
  // nothing, which shows that the first one used the report up.
  EXPECT_EQ(receive(*p.host, kMaxLogicalRecord, 0).rc, APPC_PARTNER_ERROR);
  EXPECT_EQ(receive(*p.host, kMaxLogicalRecord, 0).rc, APPC_NOTHING_YET);
  // The ERROR was reported already; sending is now simply out of turn.
  EXPECT_EQ(send(*p.host, record("more")), APPC_STATE_CHECK);
}

TEST(Purging, SendCrossingTheErrorIsDropped) {
  // The host finished its reply, but the PC stops it before reading the SEND.
  Pair p = allocated_pair();
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  ASSERT_EQ(receive(*p.host).what, APPC_WR_SEND);
  // Here the host gives up control by itself before it learns of the error, unlike in the
  // Interrupted tests. The PC then has to discard "two", "three" and also the SEND, which would
  // otherwise look like a later handover of control.
  for (const char *t : {"one", "two", "three"}) ASSERT_EQ(send(*p.host, record(t)), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  ASSERT_EQ(receive(*p.pc).bytes, record("one"));
  p.pc->poll(200);  // the rest and the SEND are in, unread
  ASSERT_EQ(p.pc->send_error(nullptr), APPC_OK);
  EXPECT_TRUE(p.pc->holds_send());
  EXPECT_EQ(receive(*p.host).rc, APPC_PARTNER_ERROR);
  next_exchange_is_clean(p);
}

TEST(Deallocation, TellsThePartnerNormalOrAbnormal) {
  struct Case {
    uint8_t type;
    uint16_t expected;
  };
  // Types 0, 1 and 2 reach the partner as a normal end, 3 and 255 as an abnormal one. The values
  // on either side of the boundary are covered, and the largest a byte can hold.
  for (const Case c : {Case{0, APPC_DEALLOCATED}, Case{1, APPC_DEALLOCATED}, Case{2, APPC_DEALLOCATED},
                       Case{3, APPC_ABENDED}, Case{255, APPC_ABENDED}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Pair p = allocated_pair();
    ASSERT_EQ(send(*p.pc, record("last words")), APPC_OK);
    ASSERT_EQ(p.pc->deallocate(c.type), APPC_OK);
    EXPECT_EQ(receive(*p.host).bytes, record("last words"));  // data before it stay readable
    EXPECT_EQ(receive(*p.host).rc, c.expected);
    // Asked twice on purpose: the end of a conversation is not used up by being reported, unlike a
    // partner's error, which is given once.
    EXPECT_EQ(receive(*p.host).rc, c.expected);
    EXPECT_TRUE(p.host->ended());
    // SendError gives APPC_DEALLOCATED on an ended conversation even where receive gives
    // APPC_ABENDED, so its result does not tell how the conversation ended.
    EXPECT_EQ(p.host->send_error(nullptr), APPC_DEALLOCATED);
    // This side's own operations after its Deallocate.
    EXPECT_EQ(send(*p.pc, record("x")), APPC_BAD_CONVERSATION);
    EXPECT_EQ(receive(*p.pc).rc, APPC_BAD_CONVERSATION);
    EXPECT_EQ(p.pc->deallocate(0), APPC_BAD_CONVERSATION);
  }
}

TEST(Deallocation, SendDataSeesThePartnersEnd) {
  Pair p = allocated_pair();
  // The host ends the conversation while it is receiving: Deallocate does not need send control.
  ASSERT_EQ(p.host->deallocate(0), APPC_OK);
  uint16_t rc = APPC_OK;
  // A send can still succeed while the DEALLOCATE is on its way, so the test repeats poll and send
  // until one fails. The count keeps a missing frame from hanging the test.
  for (int i = 0; i < 100 && rc == APPC_OK; ++i) {
    p.pc->poll(50);
    rc = send(*p.pc, record("x"));
  }
  EXPECT_EQ(rc, APPC_DEALLOCATED);
}

TEST(Deallocation, LostConnectionIs70) {
  Pair p = allocated_pair();
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  p.host.reset();  // closes without DEALLOCATE
  EXPECT_EQ(receive(*p.pc).rc, APPC_ABENDED);
  EXPECT_EQ(p.pc->request_to_send(), APPC_ABENDED);
  EXPECT_EQ(p.pc->send_error(nullptr), APPC_DEALLOCATED);

  // The second conversation loses its host while the PC holds send control, so the loss has to be
  // noticed by sending instead of receiving. Both ways must end in APPC_ABENDED.
  Pair q = allocated_pair();
  q.host.reset();
  uint16_t rc = APPC_OK;
  for (int i = 0; i < 100 && rc == APPC_OK; ++i) {
    q.pc->poll(50);
    rc = send(*q.pc, record("x"));
  }
  EXPECT_EQ(rc, APPC_ABENDED);
  EXPECT_EQ(q.pc->flush(), APPC_ABENDED);
}

TEST(LocalFailures, BadArgumentsAre51) {
  Pair p = allocated_pair();
  // Puts the PC in receive state first, so that the null buffer and the zero length are what the
  // calls are refused for, and not the state.
  ASSERT_EQ(p.pc->prepare_to_receive(), APPC_OK);
  uint8_t buf[4], what = 0;
  size_t n = 0;
  EXPECT_EQ(p.pc->receive_immediate(nullptr, 4, &what, &n, nullptr), APPC_BAD_ARGUMENT);
  EXPECT_EQ(p.pc->receive_immediate(buf, 0, &what, &n, nullptr), APPC_BAD_ARGUMENT);
}

// A raw peer plays the host and sends what a correct one never would.
struct BadInput {
  const char *name;
  // Decides which state the bad bytes meet: with true the PC is receiving, with false it still
  // holds send control.
  bool pc_passes_control;  // the PC hands send control over first
  std::vector<uint8_t> bytes;
  bool expect_abnormal_deallocate;  // the engine ends the conversation itself
};

class RawHost : public ::testing::TestWithParam<BadInput> {};

TEST_P(RawHost, EndsTheConversationWith70) {
  const BadInput &in = GetParam();
  SocketPair s = socket_pair();
  Conversation pc(std::move(s.pc), Conversation::Side::Pc);
  // Allocate blocks until an answer comes, so the raw host has to run beside it. The thread uses
  // s.host by reference and is joined before the test itself touches that socket.
  std::thread host([&] {
    read_raw(s.host, kFrameHeaderSize + 18 + 4);  // ALLOCATE
    const auto ok = frame(kFrameAllocated, {0, 0});
    s.host.write_all(ok.data(), ok.size());
  });
  AllocateFields f;
  f.tp = {0x30, 0xF0, 0xF1, 0xF6};
  ASSERT_EQ(pc.allocate(f, kWait), APPC_OK);
  host.join();
  if (in.pc_passes_control) {
    ASSERT_EQ(pc.prepare_to_receive(), APPC_OK);
    // Takes the SEND frame off the socket, so that the read at the end of the test begins at the
    // DEALLOCATE frame.
    ASSERT_EQ(read_raw(s.host, kFrameHeaderSize), frame(kFrameSend));
  }
  ASSERT_TRUE(s.host.write_all(in.bytes.data(), in.bytes.size()));
  // Only the cut-off frame closes the socket: its header announces 0x0064 = 100 bytes and far
  // fewer follow. In the other cases the socket must stay open, because the engine's own
  // DEALLOCATE is read from it below.
  if (!in.expect_abnormal_deallocate) s.host.close();  // gone in the middle of a frame

  uint16_t rc = APPC_OK;
  // The three results let through are those the PC can give before the bad bytes have been taken
  // in. The operation is chosen by who holds send control, so both kinds of case run through the
  // same loop.
  for (int i = 0; i < 100 && (rc == APPC_OK || rc == APPC_NOTHING_YET || rc == APPC_STATE_CHECK); ++i) {
    pc.poll(50);
    rc = pc.holds_send() ? send(pc, record("x")) : receive(pc, kMaxLogicalRecord, 0).rc;
  }
  EXPECT_EQ(rc, APPC_ABENDED);
  EXPECT_TRUE(pc.ended());
  EXPECT_FALSE(pc.end_reason().empty());
  if (in.expect_abnormal_deallocate) {
    const std::vector<uint8_t> got = read_raw(s.host, kFrameHeaderSize + 1);
    EXPECT_EQ(got, frame(kFrameDeallocate, {kDeallocateAbend})) << pc.end_reason();
  }
}

std::vector<uint8_t> data_frame(std::vector<uint8_t> bytes) { return frame(kFrameData, bytes); }

// In the two WithoutSendControl cases the frames are well formed and wrong only because the PC
// holds send control. The others hand control over first, so the fault lies in the frame or record
// itself.
INSTANTIATE_TEST_SUITE_P(
    Frames, RawHost,
    ::testing::Values(BadInput{"UnknownType", true, frame(0x7F), true},
                      BadInput{"SendWithPayload", true, frame(kFrameSend, {1, 2, 3}), true},
                      BadInput{"ErrorWithoutByte", true, frame(kFrameError), true},
                      BadInput{"AllocatedAgain", true, frame(kFrameAllocated, {0, 0}), true},
                      BadInput{"RecordLengthBelow2", true, data_frame({0x00, 0x01, 0x41}), true},
                      BadInput{"RecordLengthAbove32767", true, data_frame({0x80, 0x00}), true},
                      BadInput{"SendInsideARecord", true,
                               [] {
                                 // The record claims 8 bytes but brings 4, its length included.
                                 // The SEND that follows would pass control with the record still
                                 // 4 bytes short.
                                 auto b = data_frame({0x00, 0x08, 1, 2});
                                 const auto s = frame(kFrameSend);
                                 b.insert(b.end(), s.begin(), s.end());
                                 return b;
                               }(),
                               true},
                      BadInput{"DataWithoutSendControl", false, data_frame(record("x")), true},
                      BadInput{"SendWithoutSendControl", false, frame(kFrameSend), true},
                      BadInput{
                          "DisconnectInTheMiddleOfAFrame", true, {kFrameData, 0, 0x00, 0x64, 0x00, 0x64, 1, 2}, false}),
    [](const ::testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

// Gathered sending: the PC's data leave in frames of up to 64 KB, at the
// latest with the frame that gives up send control or on flush.
enum class Ending { PrepareToReceive, Flush, SendError, Deallocate };

struct GatherCase {
  const char *name;
  // The size includes the two length bytes, so it must be at least 2; the test subtracts them to
  // get the body.
  size_t record_size, records;
  Ending ending;
  std::vector<size_t> data_frames;  // payload sizes of the DATA frames
  std::vector<uint8_t> last_frame;  // the frame after them; empty for none
};

// Reads whole frames from a raw socket until data_bytes of DATA payload came,
// then `more` frames.
std::vector<std::vector<uint8_t>> read_frames(net::Socket &s, size_t data_bytes, size_t more) {
  std::vector<std::vector<uint8_t>> frames;
  size_t data = 0;
  while (data < data_bytes || more > 0) {
    std::vector<uint8_t> f = read_raw(s, kFrameHeaderSize);
    // A short header means that no further frame could be read. The frames gathered so far are
    // returned, and the caller's comparison shows what is missing.
    if (f.size() < kFrameHeaderSize) break;
    const std::vector<uint8_t> payload = read_raw(s, static_cast<size_t>(f[2]) << 8 | f[3]);
    f.insert(f.end(), payload.begin(), payload.end());
    // Once data_bytes have come, a further DATA frame counts as one of the `more`. An unexpected
    // one is then returned in place of the closing frame and fails the comparison.
    if (f[0] == kFrameData && data < data_bytes)
      data += payload.size();
    else
      --more;
    frames.push_back(std::move(f));
  }
  return frames;
}

class GatheredFrames : public ::testing::TestWithParam<GatherCase> {};

TEST_P(GatheredFrames, SmallSendsLeaveInFullFramesWhenSendControlIsGivenUp) {
  const GatherCase &c = GetParam();
  SocketPair s = socket_pair();
  Conversation pc(std::move(s.pc), Conversation::Side::Pc);
  // With a wait that never runs out, time cannot push data out. Only a frame that can take no
  // more, or the ending, sends them, so the frame sizes can be predicted.
  pc.set_gathering(true, kNeverDue);
  std::thread host([&] {
    read_raw(s.host, kFrameHeaderSize + 18 + 4);  // ALLOCATE
    const auto ok = frame(kFrameAllocated, {0, 0});
    s.host.write_all(ok.data(), ok.size());
  });
  AllocateFields f;
  f.tp = {0x30, 0xF0, 0xF1, 0xF6};
  ASSERT_EQ(pc.allocate(f, kWait), APPC_OK);
  host.join();

  std::vector<uint8_t> sent;
  for (size_t i = 0; i < c.records; ++i) {
    const std::vector<uint8_t> r = record(std::string(c.record_size - 2, static_cast<char>('A' + i % 26)));
    ASSERT_EQ(send(pc, r), APPC_OK);
    sent.insert(sent.end(), r.begin(), r.end());
  }
  switch (c.ending) {
    case Ending::PrepareToReceive:
      ASSERT_EQ(pc.prepare_to_receive(), APPC_OK);
      break;
    case Ending::Flush:
      ASSERT_EQ(pc.flush(), APPC_OK);
      break;
    case Ending::SendError:
      ASSERT_EQ(pc.send_error(nullptr), APPC_OK);
      break;
    case Ending::Deallocate:
      ASSERT_EQ(pc.deallocate(0), APPC_OK);
      break;
  }

  const auto frames = read_frames(s.host, sent.size(), c.last_frame.empty() ? 0 : 1);
  std::vector<size_t> sizes;
  std::vector<uint8_t> data;
  // Bounded by both counts, so that too few frames show up as unequal lists and not as a read past
  // the end.
  for (size_t i = 0; i < c.data_frames.size() && i < frames.size(); ++i) {
    EXPECT_EQ(frames[i][0], kFrameData);
    sizes.push_back(frames[i].size() - kFrameHeaderSize);
    data.insert(data.end(), frames[i].begin() + kFrameHeaderSize, frames[i].end());
  }
  EXPECT_EQ(sizes, c.data_frames);
  EXPECT_EQ(data, sent);
  // Must stop the test on failure, because frames.back() below needs at least one frame.
  ASSERT_EQ(frames.size(), c.data_frames.size() + (c.last_frame.empty() ? 0 : 1));
  if (!c.last_frame.empty()) {
    EXPECT_EQ(frames.back(), c.last_frame);
  }
}

// A frame's length has 16 bits, so it holds at most 65535 bytes. Fifteen messages of 4096 make
// 61440 and a sixteenth would make 65536. With 40 messages the sixteenth goes out in a frame of
// its own, this happens twice, and the flush takes the last 8. Two of the longest records make
// 65534, so the third needs another frame.
INSTANTIATE_TEST_SUITE_P(
    Sends, GatheredFrames,
    ::testing::Values(
        GatherCase{
            "UploadMessagesThenPrepareToReceive", 4096, 15, Ending::PrepareToReceive, {61440}, frame(kFrameSend)},
        // A frame ends where a send ends: never inside a message.
        GatherCase{
            "FramesEndWithASendThenFlush", 4096, 40, Ending::Flush, {15 * 4096, 4096, 15 * 4096, 4096, 8 * 4096}, {}},
        GatherCase{"LongestRecordsThenPrepareToReceive",
                   kMaxLogicalRecord,
                   3,
                   Ending::PrepareToReceive,
                   {2 * kMaxLogicalRecord, kMaxLogicalRecord},
                   frame(kFrameSend)},
        GatherCase{"ShortRecordsThenSendError", 12, 3, Ending::SendError, {36}, frame(kFrameError, {0})},
        GatherCase{"ShortRecordsThenDeallocate", 100, 2, Ending::Deallocate, {200}, frame(kFrameDeallocate, {0})}),
    [](const ::testing::TestParamInfo<GatherCase> &info) { return std::string(info.param.name); });

// The frames of one write, as "DATA 200, SEND".
std::string frames_of(const std::vector<uint8_t> &write) {
  std::string out;
  // Steps from header to header by the length each one gives, so payload bytes are never taken for
  // a frame type. A rest too short for a header is left out.
  for (size_t at = 0; at + kFrameHeaderSize <= write.size();) {
    const size_t length = static_cast<size_t>(write[at + 2]) << 8 | write[at + 3];
    const uint8_t type = write[at];
    out += out.empty() ? "" : ", ";
    out += type == kFrameData         ? "DATA " + std::to_string(length)
           : type == kFrameSend       ? std::string("SEND")
           : type == kFrameError      ? std::string("ERROR")
           : type == kFrameDeallocate ? std::string("DEALLOCATE")
                                      : "type " + std::to_string(type);
    at += kFrameHeaderSize + length;
  }
  return out;
}

// Where GatherCase looks at the frames on the wire, this looks at how they are grouped into
// writes, and tells those made during the sends from those made by the ending.
struct WriteCase {
  const char *name;
  bool gathering;
  int wait_ms;
  size_t record_size, records;
  Ending ending;
  int looks;                               // readiness waits during the sends
  std::vector<std::string> while_sending;  // the writes during the sends
  std::vector<std::string> at_end;         // the writes of the ending
};

class GatheredWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(GatheredWrites, SmallSendsShareWrites) {
  const WriteCase &c = GetParam();
  SocketPair s = socket_pair();
  Conversation pc(std::move(s.pc), Conversation::Side::Pc);
  std::thread host([&] {
    read_raw(s.host, kFrameHeaderSize + 18 + 4);  // ALLOCATE
    const auto ok = frame(kFrameAllocated, {0, 0});
    s.host.write_all(ok.data(), ok.size());
  });
  AllocateFields f;
  f.tp = {0x30, 0xF0, 0xF1, 0xF6};
  ASSERT_EQ(pc.allocate(f, kWait), APPC_OK);
  host.join();
  std::vector<std::vector<uint8_t>> writes;
  int looks = 0;
  // Attached only after the handshake, so the ALLOCATE is in neither the writes nor the count of
  // looks.
  pc.transport().attach(std::make_unique<RecordingChannel>(&writes, &looks));
  pc.set_gathering(c.gathering, c.wait_ms);

  for (size_t i = 0; i < c.records; ++i)
    ASSERT_EQ(send(pc, record(std::string(c.record_size - 2, static_cast<char>('A' + i % 26)))), APPC_OK);
  std::vector<std::string> described;
  for (const auto &w : writes) described.push_back(frames_of(w));
  // For 40 messages of 4096 bytes, the sixteenth does not fit behind the 61440 bytes gathered, so
  // both frames leave in one write. The second such write brings the total to 32 messages, and 8 x
  // 4096 = 32768 bytes stay for the flush.
  EXPECT_EQ(described, c.while_sending);
  // Checked before the ending, whose own waits are therefore not counted. In each case the number
  // equals that of the writes made during the sends.
  EXPECT_EQ(looks, c.looks);
  writes.clear();
  switch (c.ending) {
    case Ending::PrepareToReceive:
      ASSERT_EQ(pc.prepare_to_receive(), APPC_OK);
      break;
    case Ending::Flush:
      ASSERT_EQ(pc.flush(), APPC_OK);
      break;
    case Ending::SendError:
      ASSERT_EQ(pc.send_error(nullptr), APPC_OK);
      break;
    case Ending::Deallocate:
      ASSERT_EQ(pc.deallocate(0), APPC_OK);
      break;
  }
  described.clear();
  for (const auto &w : writes) described.push_back(frames_of(w));
  EXPECT_EQ(described, c.at_end);
}

// The partner is looked at only when data go out.
INSTANTIATE_TEST_SUITE_P(
    Sends, GatheredWrites,
    ::testing::Values(
        WriteCase{"UploadMessagesGoWithTheSend",
                  true,
                  kNeverDue,
                  4096,
                  15,
                  Ending::PrepareToReceive,
                  0,
                  {},
                  {"DATA 61440, SEND"}},
        // A send that does not fit in the frame goes with it.
        WriteCase{"FullFramesGoAtOnce",
                  true,
                  kNeverDue,
                  4096,
                  40,
                  Ending::Flush,
                  2,
                  {"DATA 61440, DATA 4096", "DATA 61440, DATA 4096"},
                  {"DATA 32768"}},
        // 5 x 13107 = 65535: the send that fills the frame goes with it.
        WriteCase{
            "AFilledFrameGoesAtOnce", true, kNeverDue, 13107, 6, Ending::Flush, 1, {"DATA 65535"}, {"DATA 13107"}},
        WriteCase{"SendErrorTakesTheRecords", true, kNeverDue, 12, 3, Ending::SendError, 0, {}, {"DATA 36, ERROR"}},
        WriteCase{
            "DeallocateTakesTheRecords", true, kNeverDue, 100, 2, Ending::Deallocate, 0, {}, {"DATA 200, DEALLOCATE"}},
        // Sends that come the gathering wait or more after the last write
        // (here: every one) go at once.
        WriteCase{"ASlowSendersDataGoAtOnce",
                  true,
                  0,
                  100,
                  3,
                  Ending::PrepareToReceive,
                  3,
                  {"DATA 100", "DATA 100", "DATA 100"},
                  {"SEND"}},
        WriteCase{"WithoutGatheringEverySendIsAWrite",
                  false,
                  kNeverDue,
                  100,
                  3,
                  Ending::PrepareToReceive,
                  3,
                  {"DATA 100", "DATA 100", "DATA 100"},
                  {"SEND"}}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST(GatheredSending, ThePartnersErrorIsSeenWhenAFrameGoesOut) {
  Pair p = allocated_pair();
  p.pc->set_gathering(true, kNeverDue);
  // This record is only gathered and stays on the PC, so the call succeeds without telling
  // anything about the host.
  ASSERT_EQ(send(*p.pc, record("begun")), APPC_OK);
  // The host, receiving, stops the PC and takes send control.
  ASSERT_EQ(p.host->send_error(nullptr), APPC_OK);
  const std::vector<uint8_t> message = record(std::string(4094, 'x'));
  uint16_t rc = APPC_OK;
  // Sends go on returning APPC_OK while they only fill the frame. The 7 bytes of "begun" and
  // fifteen messages of 4096 make 61447, so the sixteenth message is the first that forces a write
  // and with it a look at the partner. The limit lets the host's ERROR arrive late.
  for (int i = 0; i < 1000 && rc == APPC_OK; ++i) rc = send(*p.pc, message);
  EXPECT_EQ(rc, APPC_PARTNER_ERROR);
  EXPECT_FALSE(p.pc->holds_send());
  // Nothing the PC gathered reaches the host: it hears the host's reply.
  ASSERT_EQ(send(*p.host, record("status")), APPC_OK);
  ASSERT_EQ(p.host->prepare_to_receive(), APPC_OK);
  // The failed send has already reported the error, so this receive gives the host's record and
  // not a second APPC_PARTNER_ERROR.
  const Received r = receive(*p.pc);
  EXPECT_EQ(r.rc, APPC_OK);
  EXPECT_EQ(r.bytes, record("status"));
  EXPECT_EQ(receive(*p.pc).what, APPC_WR_SEND);
}

}  // namespace
}  // namespace tarn::router
