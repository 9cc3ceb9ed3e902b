// One LU 6.2-style basic conversation over a TCP connection: half-duplex
// send control, logical records, request to send, SendError with purging and
// deallocation. The same engine serves the PC side (the router stand-ins)
// and the host side (the host transfer server).
//
// Results are the router results of appc_router.h: 0 done; 1 the partner
// deallocated normally; 2 the partner sent ERROR; 7 nothing arrived yet; 41
// receive while holding send control; 70 the partner abended or the
// connection was lost (including any protocol error of the partner, after
// which the conversation is ended abnormally); 50 the conversation was
// deallocated here; 51 bad arguments.
//
// Not thread-safe: one caller at a time. abort() alone may be called from
// another thread.
#ifndef TARN_PLATFORM_ROUTER_CONVERSATION_H
#define TARN_PLATFORM_ROUTER_CONVERSATION_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "net.h"

namespace tarn::router {

// Bytes received but not yet read above which the engine stops reading the
// socket (TCP flow control then holds the partner back).
constexpr size_t kMaxBufferedInput = 4u << 20;

// How long after the last write gathered data may wait for more: a
// send_data later than that sends them.
constexpr int kGatherWaitMs = 50;

// Gives the user id and password the host asks for (the user id comes
// preset to the one of ALLOCATE); false when there are none.
using SignOnPrompt = std::function<bool(SignOnFields *)>;

class Conversation {
 public:
  enum class Side { Pc, Host };

  Conversation(net::Socket socket, Side side);
  Conversation(const Conversation &) = delete;
  Conversation &operator=(const Conversation &) = delete;
  // Gathered sending: the data of send_data wait in frames of up to 64 KB
  // and go out in one write on flush, with the next control frame
  // (prepare_to_receive, send_error, deallocate), or with the first
  // send_data whose data fill the frame or do not fit in it, or that comes
  // wait_ms or more after the last write (so that a slow sender still feeds
  // the partner). The partner is looked at only when data go out. Off:
  // every send_data is written at once.
  void set_gathering(bool on, int wait_ms = kGatherWaitMs) {
    gathering_ = on;
    gather_wait_ = std::chrono::milliseconds(wait_ms);
  }

  // PC side: sends ALLOCATE and waits up to timeout_ms for ALLOCATED.
  // Returns the host's result (0 accepted: this side holds send control), or
  // 70 when the connection failed or no valid answer came in time. On an
  // encrypted connection the host may ask for a password first: the prompt
  // gives it (the wait starts again after it). Without encryption or a
  // prompt no password is sent and the result is 2 (security error).
  uint16_t allocate(const AllocateFields &fields, int timeout_ms, const SignOnPrompt &prompt = SignOnPrompt());
  // PC side: the host asked for a password in the last allocate().
  bool sign_on_asked() const { return sign_on_asked_; }
  // Host side: waits up to timeout_ms for ALLOCATE; false when none came.
  bool await_allocate(AllocateFields *fields, int timeout_ms);
  // Host side: ALLOCATE has come (read by poll) and awaits its answer.
  bool allocate_arrived() const { return state_ == State::AllocateReceived; }
  // Host side, after ALLOCATE: asks the PC for a user id and password and
  // waits up to timeout_ms for them; false when none came.
  bool await_sign_on(SignOnFields *fields, int timeout_ms);
  // Host side: answers ALLOCATE. A nonzero result ends the conversation.
  void answer_allocate(uint16_t result);
  // The connection is encrypted (TLS).
  bool secured() const { return socket_.secured(); }
  // The connection, to be secured before ALLOCATE.
  net::Socket &transport() { return socket_; }

  uint16_t send_data(const uint8_t *data, size_t n, uint8_t *request_to_send);
  uint16_t flush();
  // Passes send control to the partner (SEND).
  uint16_t prepare_to_receive();
  // Logical-record receive: up to max bytes of the current record (*what 1
  // when they complete it, 2 when more remains), or *what 6 when the partner
  // passed send control.
  uint16_t receive_immediate(uint8_t *buffer, size_t max, uint8_t *what, size_t *length, uint8_t *request_to_send);
  // As receive_immediate, waiting up to timeout_ms (negative: for ever)
  // while the result would be 7.
  uint16_t receive(uint8_t *buffer, size_t max, uint8_t *what, size_t *length, uint8_t *request_to_send,
                   int timeout_ms);
  uint16_t request_to_send();
  // ERROR: with send control, ends what this side was sending; in receive
  // state, stops the partner and takes send control (the partner's data up
  // to its PURGED are dropped). 1 when the partner has ended.
  uint16_t send_error(uint8_t *request_to_send);
  // Sends DEALLOCATE with the caller's type (0 normal) and closes.
  uint16_t deallocate(uint8_t type);

  bool holds_send() const { return holds_send_; }
  bool request_to_send_pending() const { return rts_pending_; }
  // Part of a frame or of a logical record has arrived, not the rest.
  bool partial_input() const { return input_.size() > input_used_ || front_data() > 0; }
  // The partner deallocated, the connection was lost, or this side ended it.
  bool ended() const { return finished_ || closed_; }
  const std::string &end_reason() const { return end_reason_; }
  // The partner ended the conversation with a normal deallocation.
  bool partner_deallocated_normally() const { return partner_normal_end_; }
  // Reads what has arrived, waiting up to timeout_ms for the first bytes.
  void poll(int timeout_ms);
  // From another thread: makes a blocked receive return 70.
  void abort() const { socket_.shutdown_both(); }

 private:
  enum class State { Allocating, AwaitingAllocate, AllocateReceived, SignOnRequested, SignOnReceived, Active };
  enum class Kind { Data, Send, Error, End };
  struct Event {
    explicit Event(Kind k, uint8_t c = 0) : kind(k), code(c) {}
    Kind kind;
    uint8_t code;  // Error: the partner's byte; End: 1 or 70
    std::vector<uint8_t> bytes;
    size_t offset = 0;
  };

  void parse_frames();
  void on_frame(uint8_t type, uint8_t flags, const uint8_t *payload, size_t n);
  void on_partner_error(uint8_t in_receive_state);
  bool write_frame(uint8_t type, const uint8_t *payload, size_t n, uint8_t flags = 0);
  void gather_data(const uint8_t *data, size_t n);
  bool write_output();
  bool await_state(State wanted, int timeout_ms, const char *missing);
  void finish(uint16_t code, const std::string &reason);
  void protocol_error(const std::string &reason);
  void connection_lost(const std::string &reason);
  uint16_t end_code() const;
  uint16_t send_state_check(bool look = true);
  bool take_interruption();
  uint16_t next_item(uint8_t *buffer, size_t max, uint8_t *what, size_t *length);
  size_t front_data() const;
  uint8_t peek(size_t index) const;
  void take(uint8_t *out, size_t n);
  bool event_after_data() const;
  void drop_front_data();
  void report_rts(uint8_t *request_to_send) const;

  net::Socket socket_;
  State state_;
  std::vector<uint8_t> input_;
  size_t input_used_ = 0;
  std::vector<uint8_t> read_buffer_;
  std::vector<uint8_t> frame_buffer_;  // frames to be sent in one write
  size_t open_data_ = 0;               // payload bytes of the DATA frame at its end
  bool gathering_ = false;
  std::chrono::milliseconds gather_wait_{kGatherWaitMs};
  std::chrono::steady_clock::time_point written_at_;  // of the last write
  std::deque<Event> events_;
  size_t queued_bytes_ = 0;

  bool holds_send_ = false;       // as the caller sees it
  bool peer_holds_send_ = false;  // as the frames show it
  bool purging_ = false;          // ERROR sent in receive state, PURGED not yet in
  bool interrupted_ = false;      // the partner's ERROR stopped this side's sending
  bool rts_pending_ = false;
  bool finished_ = false;     // End event queued
  bool closed_ = false;       // deallocated by this side
  size_t in_remaining_ = 0;   // bytes of the current inbound record still to read
  size_t out_remaining_ = 0;  // bytes of the current outbound record still to send
  int out_length_high_ = -1;  // first LL byte of an outbound record split after it
  uint16_t allocated_result_ = 0;
  bool allocated_answered_ = false;
  bool sign_on_requested_ = false;  // PC side: the request is not answered yet
  bool sign_on_asked_ = false;
  AllocateFields allocate_fields_;
  SignOnFields sign_on_fields_;
  std::string end_reason_;
  bool partner_normal_end_ = false;
};

}  // namespace tarn::router

#endif
