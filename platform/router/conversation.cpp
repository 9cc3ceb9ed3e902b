/*
 * Carries one APPC conversation over a socket as a stream of frames, with send control passing
 * between the two sides. On input, poll reads bytes into input_, parse_frames cuts whole frames
 * from it, on_frame changes the state or queues an event, and next_item turns events into logical
 * records and indications. Output gathers in frame_buffer_ and leaves through write_output, so
 * waiting data go ahead of a later frame. The handshake comes first: allocate on one side;
 * await_allocate, optionally await_sign_on, then answer_allocate on the other. A lost connection
 * or the partner's end goes through finish, which queues End behind what is still unread.
 */
#include "conversation.h"

#include <algorithm>
#include <chrono>

#include "appc_router.h"

namespace tarn::router {
namespace {

constexpr size_t kReadChunk = 65536;
// Bytes read in one poll before the caller gets its turn.
constexpr size_t kMaxReadPerPoll = 1u << 20;

using Clock = std::chrono::steady_clock;

// Stops at 0, which the callers take as timed out. A negative result would reach poll, where
// receive passes -1 for a wait without a deadline.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

Conversation::Conversation(net::Socket socket, Side side)
    : socket_(std::move(socket)),
      state_(side == Side::Pc ? State::Allocating : State::AwaitingAllocate),
      read_buffer_(kReadChunk) {
  socket_.set_send_timeout(60000);
}

// ---- handshake -------------------------------------------------------------

uint16_t Conversation::allocate(const AllocateFields &fields, int timeout_ms, const SignOnPrompt &prompt) {
  if (state_ != State::Allocating || finished_) return APPC_ABENDED;
  sign_on_asked_ = false;
  const std::vector<uint8_t> payload = allocate_payload(fields);
  // The same value is tested again when a request arrives, so a host that asks without having been
  // offered a sign-on gets an abend and the prompt is not called.
  const uint8_t flags = secured() && prompt ? kAllocateCanSignOn : 0;
  if (!write_frame(kFrameAllocate, payload.data(), payload.size(), flags)) return APPC_ABENDED;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!allocated_answered_ && !finished_) {
    if (sign_on_requested_) {
      sign_on_requested_ = false;
      sign_on_asked_ = true;
      SignOnFields sign_on;
      sign_on.user = fields.user;
      // A password goes only inside TLS, and only when the host asked.
      if (!flags || !prompt(&sign_on) || sign_on.user.empty() || sign_on.password.empty() ||
          sign_on.user.size() > kAllocateUserSize || sign_on.password.size() > kMaxPasswordSize) {
        const uint8_t abnormal = kDeallocateAbend;
        // The waiting host, in SignOnRequested, takes this DEALLOCATE as "no sign-on given" and
        // need not wait for its timeout. It has to go out before the socket is closed.
        write_frame(kFrameDeallocate, &abnormal, 1);
        finish(APPC_ABENDED, "no sign-on given");
        socket_.close();
        return kAllocateSecurityError;
      }
      std::vector<uint8_t> answer = sign_on_payload(sign_on);
      const bool sent = write_frame(kFrameSignOn, answer.data(), answer.size());
      std::fill(answer.begin(), answer.end(), 0);
      // write_output erases what it has sent, but erasing leaves the old bytes in the vector's
      // storage. Assigning zeros up to the capacity overwrites that storage without a
      // reallocation, and clear then leaves the buffer empty for the next frame.
      frame_buffer_.assign(frame_buffer_.capacity(), 0);  // the password's bytes
      frame_buffer_.clear();
      std::fill(sign_on.password.begin(), sign_on.password.end(), '\0');
      if (!sent) return APPC_ABENDED;
      // The prompt may have taken longer than the whole timeout, so the wait for the host's answer
      // starts anew.
      deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
      continue;
    }
    const int left = remaining_ms(deadline);
    if (left == 0) {
      finish(APPC_ABENDED, "no answer to ALLOCATE");
      socket_.close();
      return APPC_ABENDED;
    }
    poll(left);
  }
  if (!allocated_answered_) return APPC_ABENDED;
  if (allocated_result_ != kAllocateAccepted) {
    finish(APPC_ABENDED, "allocation refused with result " + std::to_string(allocated_result_));
    socket_.close();
  }
  return allocated_result_;
}

// The wanted state cannot be passed over unseen: parse_frames stops in AllocateReceived and in
// SignOnReceived until the caller acts. The result depends on the state and not on finished_, so a
// frame that arrived just before the connection ended still counts.
bool Conversation::await_state(State wanted, int timeout_ms, const char *missing) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (state_ != wanted && !finished_) {
    const int left = remaining_ms(deadline);
    if (left == 0) {
      finish(APPC_ABENDED, missing);
      return false;
    }
    poll(left);
  }
  return state_ == wanted;
}

bool Conversation::await_allocate(AllocateFields *fields, int timeout_ms) {
  if (state_ == State::AwaitingAllocate && !await_state(State::AllocateReceived, timeout_ms, "no ALLOCATE in time"))
    return false;
  if (state_ != State::AllocateReceived) return false;
  *fields = allocate_fields_;
  return true;
}

bool Conversation::await_sign_on(SignOnFields *fields, int timeout_ms) {
  if (state_ != State::AllocateReceived) return false;
  if (!write_frame(kFrameSignOnRequest, nullptr, 0)) return false;
  // The state has to change before parse_frames runs, which does nothing in AllocateReceived and
  // would leave an early answer lying in input_.
  state_ = State::SignOnRequested;
  parse_frames();  // anything the partner sent right behind its ALLOCATE
  if (!await_state(State::SignOnReceived, timeout_ms, "no sign-on in time")) return false;
  *fields = sign_on_fields_;
  std::fill(sign_on_fields_.password.begin(), sign_on_fields_.password.end(), '\0');
  sign_on_fields_ = SignOnFields();
  return true;
}

void Conversation::answer_allocate(uint16_t result) {
  if (state_ != State::AllocateReceived && state_ != State::SignOnReceived) return;
  const uint8_t payload[2] = {static_cast<uint8_t>(result >> 8), static_cast<uint8_t>(result)};
  if (!write_frame(kFrameAllocated, payload, 2)) return;
  if (result != kAllocateAccepted) {
    finish(APPC_ABENDED, "allocation refused with result " + std::to_string(result));
    socket_.close();
    return;
  }
  state_ = State::Active;
  // The allocating side sends first. These flags mirror those on_frame sets there when it reads
  // the acceptance.
  holds_send_ = false;
  peer_holds_send_ = true;
  parse_frames();  // anything the partner sent right behind its ALLOCATE
}

// ---- input -----------------------------------------------------------------

void Conversation::poll(int timeout_ms) {
  // Above kMaxBufferedInput nothing more is read, and the rest waits in the socket until take or
  // drop_front_data lowers queued_bytes_. The limit is tested between reads, so one read can carry
  // the queue past it.
  if (!socket_.valid() || finished_ || closed_ || queued_bytes_ > kMaxBufferedInput) return;
  int ready = socket_.wait_readable(timeout_ms);
  size_t total = 0;
  while (ready == 1 && !finished_) {
    const long n = socket_.read_some(read_buffer_.data(), read_buffer_.size());
    if (n <= 0) {
      const bool mid_frame = input_.size() > input_used_;
      connection_lost(mid_frame ? "the connection ended in the middle of a frame"
                      : n == 0  ? "the partner closed the connection"
                                : "the connection failed");
      return;
    }
    input_.insert(input_.end(), read_buffer_.begin(), read_buffer_.begin() + n);
    parse_frames();
    total += static_cast<size_t>(n);
    if (total >= kMaxReadPerPoll || queued_bytes_ > kMaxBufferedInput) break;
    // A read that did not fill the buffer took what there was: asking the
    // socket again would cost a system call for nothing, most times.
    if (static_cast<size_t>(n) < read_buffer_.size()) break;
    ready = socket_.wait_readable(0);
  }
  // A frame may have ended the conversation and closed the socket inside the loop, so a failed
  // wait is news only while finished_ is false.
  if (ready < 0 && !finished_) connection_lost("the connection failed");
}

void Conversation::parse_frames() {
  // The two excluded states wait for a decision of the caller. Frames behind the ALLOCATE or the
  // sign-on stay in input_ until await_sign_on or answer_allocate moves the state and calls this
  // again.
  while (!finished_ && state_ != State::AllocateReceived && state_ != State::SignOnReceived) {
    const size_t have = input_.size() - input_used_;
    if (have < kFrameHeaderSize) break;
    const uint8_t *p = input_.data() + input_used_;
    const uint8_t type = p[0];
    const size_t length = static_cast<size_t>(p[2]) << 8 | p[3];
    // Checked on the header alone: a bad type or length ends the conversation at once instead of
    // waiting for a payload that may never come.
    if (!frame_length_allowed(type, length)) {
      protocol_error(frame_type_known(type) ? "frame of type " + std::to_string(type) + " with " +
                                                  std::to_string(length) + " payload bytes"
                                            : "unknown frame type " + std::to_string(type));
      return;
    }
    if (have < kFrameHeaderSize + length) break;
    input_used_ += kFrameHeaderSize + length;
    // The payload pointer leads into input_, so nothing called from on_frame may change that
    // vector; used bytes are removed only after the loop.
    on_frame(type, p[1], p + kFrameHeaderSize, length);
  }
  if (input_used_ == input_.size()) {
    input_.clear();
    input_used_ = 0;
  } else if (input_used_ > kReadChunk) {
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(input_used_));
    input_used_ = 0;
  }
}

void Conversation::on_frame(uint8_t type, uint8_t flags, const uint8_t *payload, size_t n) {
  if (state_ == State::Allocating) {
    if (type == kFrameSignOnRequest && !sign_on_asked_ && !sign_on_requested_) {
      sign_on_requested_ = true;
      return;
    }
    if (type != kFrameAllocated) return protocol_error("frame before ALLOCATED");
    allocated_result_ = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    allocated_answered_ = true;
    if (allocated_result_ == kAllocateAccepted) {
      state_ = State::Active;
      holds_send_ = true;
      peer_holds_send_ = false;
    }
    return;
  }
  if (state_ == State::AwaitingAllocate) {
    if (type != kFrameAllocate) return protocol_error("frame before ALLOCATE");
    parse_allocate_payload(payload, n, &allocate_fields_);
    allocate_fields_.flags = flags;
    state_ = State::AllocateReceived;
    return;
  }
  if (state_ == State::SignOnRequested) {
    if (type == kFrameDeallocate) {  // the PC has no sign-on to give
      socket_.close();
      finish(APPC_ABENDED, "the PC gave no sign-on");
      return;
    }
    if (type != kFrameSignOn || !parse_sign_on_payload(payload, n, &sign_on_fields_))
      return protocol_error("frame other than SIGN_ON after the request for it");
    state_ = State::SignOnReceived;
    return;
  }
  switch (type) {
    case kFrameData:
    case kFrameSend:
      if (purging_) return;  // stale: sent before the partner saw our ERROR
      if (!peer_holds_send_)
        return protocol_error(type == kFrameData ? "DATA without send control" : "SEND without send control");
      if (type == kFrameSend) {
        // The partner has given up send control, but this side gets it only when next_item hands
        // out the Send event. In between neither flag is set, so a send is refused until the
        // caller has received everything before it.
        peer_holds_send_ = false;
        events_.push_back(Event(Kind::Send));
      } else if (n > 0) {
        if (!events_.empty() && events_.back().kind == Kind::Data && events_.back().bytes.size() < kReadChunk) {
          events_.back().bytes.insert(events_.back().bytes.end(), payload, payload + n);
        } else {
          events_.emplace_back(Kind::Data);
          events_.back().bytes.assign(payload, payload + n);
        }
        queued_bytes_ += n;
      }
      return;
    case kFrameError:
      return on_partner_error(payload[0]);
    case kFrameRequestToSend:
      // Only meaningful while this side holds send control.
      if (!peer_holds_send_ && !purging_) rts_pending_ = true;
      return;
    case kFramePurged:
      purging_ = false;
      return;
    case kFrameDeallocate:
      socket_.close();
      finish(NormalDeallocation(payload[0]) ? APPC_DEALLOCATED : APPC_ABENDED,
             (NormalDeallocation(payload[0]) ? "the partner deallocated (type "
                                             : "the partner deallocated abnormally (type ") +
                 std::to_string(payload[0]) + ")");
      return;
    default:
      return protocol_error("frame of type " + std::to_string(type) + " in a conversation");
  }
}

void Conversation::on_partner_error(uint8_t in_receive_state) {
  if (in_receive_state == 0) {
    if (purging_) return;  // stale, like its data
    if (!peer_holds_send_) return protocol_error("ERROR 0 without send control");
    // The partner reports an error in its own sending: the event queues behind its data, and it
    // keeps send control.
    events_.push_back(Event(Kind::Error, 0));
    return;
  }
  // The partner, receiving, stops us: our reply ends here (what is gathered
  // of it is dropped), we confirm with PURGED and receive; the partner holds
  // send control now.
  frame_buffer_.clear();
  open_data_ = 0;
  write_frame(kFramePurged, nullptr, 0);
  // Set only if this side was sending, so that the next send call reports the stop. Otherwise the
  // Error event alone tells the caller, through next_item.
  if (holds_send_) interrupted_ = true;
  holds_send_ = false;
  peer_holds_send_ = true;
  rts_pending_ = false;
  out_remaining_ = 0;
  out_length_high_ = -1;
  // The partner has taken send control back, so a SEND still unread must not hand it out later.
  events_.erase(std::remove_if(events_.begin(), events_.end(), [](const Event &e) { return e.kind == Kind::Send; }),
                events_.end());
  events_.push_back(Event(Kind::Error, 1));
}

void Conversation::finish(uint16_t code, const std::string &reason) {
  // The first end counts: a later failure changes neither the reason nor the code.
  if (finished_) return;
  finished_ = true;
  end_reason_ = reason;
  partner_normal_end_ = code == APPC_DEALLOCATED;
  events_.push_back(Event(Kind::End, static_cast<uint8_t>(code)));
  std::vector<uint8_t>().swap(read_buffer_);  // nothing more is read
}

void Conversation::protocol_error(const std::string &reason) {
  // Gathered data are dropped so that the abend frame goes out alone. Unread events go too, so the
  // caller gets no data from a stream that broke the rules; finish comes last because its End
  // event must outlive that clearing.
  frame_buffer_.clear();
  open_data_ = 0;
  const uint8_t abnormal = kDeallocateAbend;
  write_frame(kFrameDeallocate, &abnormal, 1);
  socket_.shutdown_both();
  socket_.close();
  events_.clear();
  queued_bytes_ = 0;
  in_remaining_ = 0;
  finish(APPC_ABENDED, "protocol error: " + reason);
}

void Conversation::connection_lost(const std::string &reason) {
  // Queued events stay, so data that arrived before the loss can still be received ahead of End.
  socket_.close();
  finish(APPC_ABENDED, reason);
}

uint16_t Conversation::end_code() const {
  // End stays in the queue when next_item reports it, so the code can be read here again and
  // again.
  for (const Event &e : events_)
    if (e.kind == Kind::End) return e.code;
  return finished_ ? APPC_ABENDED : 0;
}

bool Conversation::write_frame(uint8_t type, const uint8_t *payload, size_t n, uint8_t flags) {
  if (!socket_.valid()) return false;
  // Header and payload, behind any gathered data, go out in one send.
  open_data_ = 0;
  append_frame(frame_buffer_, type, payload, n, flags);
  return write_output();
}

// Appends to the DATA frame at the end of the output, starting a new one
// when there is none or it is full.
void Conversation::gather_data(const uint8_t *data, size_t n) {
  while (n > 0) {
    if (open_data_ == 0) append_frame(frame_buffer_, kFrameData, nullptr, 0);
    const size_t step = std::min(n, kMaxFramePayload - open_data_);
    frame_buffer_.insert(frame_buffer_.end(), data, data + step);
    open_data_ += step;
    // Found anew on each round, since the insert may have moved the buffer. Counting back from the
    // end passes open_data_ payload bytes and then the header; with 300 bytes in the frame, its
    // length field becomes 01 2C.
    uint8_t *header = frame_buffer_.data() + frame_buffer_.size() - open_data_ - kFrameHeaderSize;
    header[2] = static_cast<uint8_t>(open_data_ >> 8);
    header[3] = static_cast<uint8_t>(open_data_);
    data += step;
    n -= step;
    if (open_data_ == kMaxFramePayload) open_data_ = 0;
  }
}

// Sends the whole frames of the output; a DATA frame still filling stays.
bool Conversation::write_output() {
  // A frame still filling lies at the end of the buffer, and its header's length is not final.
  // Once open_data_ is 0 the same bytes count as whole, which is how callers release them.
  const size_t open = open_data_ > 0 ? kFrameHeaderSize + open_data_ : 0;
  const size_t whole = frame_buffer_.size() - open;
  if (whole == 0) return true;
  if (!socket_.write_all(frame_buffer_.data(), whole)) {
    frame_buffer_.clear();
    open_data_ = 0;
    connection_lost("the connection failed while sending");
    return false;
  }
  frame_buffer_.erase(frame_buffer_.begin(), frame_buffer_.begin() + static_cast<long>(whole));
  written_at_ = Clock::now();
  return true;
}

// ---- sending ---------------------------------------------------------------

// look: reads what the partner sent first (its ERROR, REQUEST_TO_SEND or end).
uint16_t Conversation::send_state_check(bool look) {
  if (closed_) return APPC_BAD_CONVERSATION;
  if (state_ != State::Active && !finished_) return APPC_STATE_CHECK;
  if (look) poll(0);
  if (!holds_send_) {
    if (take_interruption()) return APPC_PARTNER_ERROR;
    return finished_ ? end_code() : APPC_STATE_CHECK;
  }
  return finished_ ? end_code() : APPC_OK;
}

// The partner's ERROR stopped our sending and the caller has not been told:
// true, once, and the ERROR is no longer there to receive.
bool Conversation::take_interruption() {
  if (holds_send_ || !interrupted_) return false;
  interrupted_ = false;
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->kind == Kind::Error && it->code == 1) {
      events_.erase(it);
      break;
    }
  }
  return true;
}

uint16_t Conversation::send_data(const uint8_t *data, size_t n, uint8_t *request_to_send) {
  if (!data && n > 0) return APPC_BAD_ARGUMENT;
  // Gathered, data wait for more. What waits goes out, these data with it,
  // when they fill its frame or do not fit in it, or when nothing went out
  // for the gathering wait (a slow sender: its partner hears from it as
  // often as without gathering), and the partner is looked at then. Frames
  // end where sends end: the partner never waits inside a message for the
  // next send.
  const size_t filled = open_data_ + n;  // the frame's payload with these data
  const bool goes = filled >= kMaxFramePayload || (gathering_ && Clock::now() - written_at_ >= gather_wait_);
  const uint16_t check = send_state_check(!gathering_ || goes);
  report_rts(request_to_send);
  if (check != APPC_OK) return check;
  // Every logical record must carry a length from 2 to 32767.
  size_t remaining = out_remaining_;
  // The record position is tracked in copies and stored only after the data are accepted, so a
  // call refused for a bad length leaves it unchanged and sends nothing.
  int high = out_length_high_;
  // The length counts its own two bytes. For 00 05 a b c, high becomes 0, ll is 5 and remaining 3,
  // and after c the next byte starts a new length. If a call ends right after 00, high stays 0 and
  // the next call supplies the low byte; -1 means that no half length is pending.
  for (size_t i = 0; i < n;) {
    if (remaining > 0) {
      const size_t step = std::min(remaining, n - i);
      remaining -= step;
      i += step;
    } else if (high < 0) {
      high = data[i++];
    } else {
      const size_t ll = static_cast<size_t>(high) << 8 | data[i++];
      high = -1;
      if (ll < kMinLogicalRecord || ll > kMaxLogicalRecord) return APPC_BAD_ARGUMENT;
      remaining = ll - 2;
    }
  }
  if (gathering_) {
    if (filled > kMaxFramePayload) open_data_ = 0;  // these data start a frame of their own
    gather_data(data, n);
    if (goes) open_data_ = 0;
    if (!write_output()) return APPC_ABENDED;
  } else {
    for (size_t sent = 0; sent < n;) {
      // Without gathering, each piece goes out at once in its own frame. Records may span frames,
      // so the cut need not fall on a record's end.
      const size_t chunk = std::min(n - sent, kMaxFramePayload);
      if (!write_frame(kFrameData, data + sent, chunk)) return APPC_ABENDED;
      sent += chunk;
    }
  }
  out_remaining_ = remaining;
  out_length_high_ = high;
  return APPC_OK;
}

uint16_t Conversation::flush() {
  if (closed_) return APPC_BAD_CONVERSATION;
  open_data_ = 0;
  write_output();
  poll(0);
  return finished_ ? end_code() : APPC_OK;
}

uint16_t Conversation::prepare_to_receive() {
  const uint16_t check = send_state_check();
  if (check != APPC_OK) return check;
  // A SEND in the middle of a record would make the receiver's next_item end the conversation as a
  // protocol error.
  if (out_remaining_ > 0 || out_length_high_ >= 0) return APPC_BAD_ARGUMENT;  // record unfinished
  if (!write_frame(kFrameSend, nullptr, 0)) return APPC_ABENDED;
  holds_send_ = false;
  peer_holds_send_ = true;
  rts_pending_ = false;
  return APPC_OK;
}

uint16_t Conversation::request_to_send() {
  if (closed_) return APPC_BAD_CONVERSATION;
  if (finished_) return end_code();
  if (holds_send_ || state_ != State::Active) return APPC_OK;
  return write_frame(kFrameRequestToSend, nullptr, 0) ? APPC_OK : APPC_ABENDED;
}

uint16_t Conversation::send_error(uint8_t *request_to_send) {
  if (closed_) return APPC_BAD_CONVERSATION;
  poll(0);
  report_rts(request_to_send);
  if (finished_) return APPC_DEALLOCATED;
  if (state_ != State::Active) return APPC_STATE_CHECK;
  // The partner's ERROR came first: told as to SendData, and nothing sent,
  // so that the report that follows it is not purged unread.
  if (take_interruption()) return APPC_PARTNER_ERROR;
  // 0 tells the partner that our own sending failed, and it reads that in order behind our data. 1
  // tells it to stop sending: it drops what it has gathered and confirms with PURGED.
  const uint8_t in_receive_state = holds_send_ ? 0 : 1;
  if (!write_frame(kFrameError, &in_receive_state, 1)) return APPC_DEALLOCATED;
  out_remaining_ = 0;
  out_length_high_ = -1;
  if (in_receive_state) {
    // Everything the partner sent up to its PURGED is stale.
    purging_ = true;
    events_.erase(std::remove_if(events_.begin(), events_.end(), [](const Event &e) { return e.kind != Kind::End; }),
                  events_.end());
    queued_bytes_ = 0;
    in_remaining_ = 0;
    interrupted_ = false;
    // Send control is taken without waiting for PURGED. Until that arrives, purging_ makes
    // on_frame discard the DATA and SEND frames that crossed our ERROR.
    holds_send_ = true;
    peer_holds_send_ = false;
    rts_pending_ = false;
  }
  return APPC_OK;
}

uint16_t Conversation::deallocate(uint8_t type) {
  if (closed_) return APPC_BAD_CONVERSATION;
  if (!finished_ && socket_.valid()) write_frame(kFrameDeallocate, &type, 1);
  socket_.shutdown_both();
  socket_.close();
  closed_ = true;
  // Keeps the earlier reason when the partner or a failure had already ended the conversation.
  if (end_reason_.empty()) end_reason_ = "deallocated by this side";
  return APPC_OK;
}

// ---- receiving -------------------------------------------------------------

void Conversation::report_rts(uint8_t *request_to_send) const {
  if (request_to_send) *request_to_send = rts_pending_ ? 1 : 0;
}

uint16_t Conversation::receive_immediate(uint8_t *buffer, size_t max, uint8_t *what, size_t *length,
                                         uint8_t *request_to_send) {
  *length = 0;
  *what = 0;
  if (closed_) return APPC_BAD_CONVERSATION;
  if (!buffer || max == 0) return APPC_BAD_ARGUMENT;
  // What has arrived already is handed out without asking the socket: the
  // stream is in order, so nothing read now could come before it.
  if (state_ == State::Active && !holds_send_ && !events_.empty()) {
    const uint16_t rc = next_item(buffer, max, what, length);
    if (rc != APPC_NOTHING_YET) {
      report_rts(request_to_send);
      return rc;
    }
  }
  poll(0);
  report_rts(request_to_send);
  if (state_ != State::Active && !finished_) return APPC_STATE_CHECK;
  if (holds_send_) return APPC_STATE_CHECK;
  return next_item(buffer, max, what, length);
}

uint16_t Conversation::receive(uint8_t *buffer, size_t max, uint8_t *what, size_t *length, uint8_t *request_to_send,
                               int timeout_ms) {
  // A negative timeout waits without limit and never looks at this deadline; 0 makes one attempt
  // and returns APPC_NOTHING_YET if nothing is complete.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    const uint16_t rc = receive_immediate(buffer, max, what, length, request_to_send);
    if (rc != APPC_NOTHING_YET) return rc;
    int wait = -1;
    if (timeout_ms >= 0) {
      wait = remaining_ms(deadline);
      if (wait == 0) return rc;
    }
    poll(wait);
  }
}

size_t Conversation::front_data() const {
  size_t n = 0;
  for (const Event &e : events_) {
    if (e.kind != Kind::Data) break;
    n += e.bytes.size() - e.offset;
  }
  return n;
}

bool Conversation::event_after_data() const {
  for (const Event &e : events_)
    if (e.kind != Kind::Data) return true;
  return false;
}

uint8_t Conversation::peek(size_t index) const {
  // The two bytes of a record's length may lie in different events, so the index is carried across
  // them.
  for (const Event &e : events_) {
    const size_t here = e.bytes.size() - e.offset;
    if (index < here) return e.bytes[e.offset + index];
    index -= here;
  }
  return 0;
}

void Conversation::take(uint8_t *out, size_t n) {
  // The caller must have checked that front_data() is at least n, because the loop takes the front
  // event to be data. Lowering queued_bytes_ is also what lets poll read again after the limit.
  queued_bytes_ -= n;
  while (n > 0) {
    Event &e = events_.front();
    const size_t step = std::min(n, e.bytes.size() - e.offset);
    std::copy(e.bytes.begin() + static_cast<long>(e.offset), e.bytes.begin() + static_cast<long>(e.offset + step), out);
    out += step;
    n -= step;
    e.offset += step;
    if (e.offset == e.bytes.size()) events_.pop_front();
  }
}

void Conversation::drop_front_data() {
  while (!events_.empty() && events_.front().kind == Kind::Data) {
    queued_bytes_ -= events_.front().bytes.size() - events_.front().offset;
    events_.pop_front();
  }
  in_remaining_ = 0;
}

uint16_t Conversation::next_item(uint8_t *buffer, size_t max, uint8_t *what, size_t *length) {
  // in_remaining_ is what the current record still owes the caller, its two length bytes included,
  // since they are only peeked at and then handed out with the data. For 00 05 a b c and a max of
  // 3, the first call gives 00 05 a as APPC_WR_PART and leaves 2; the second gives b c as
  // APPC_WR_COMPLETE. Nothing is handed out until the whole portion is there: with 4 of the 5
  // bytes and a larger buffer, the answer is APPC_NOTHING_YET.
  for (;;) {
    const size_t available = front_data();
    if (available > 0 || in_remaining_ > 0) {
      bool complete = true;
      if (in_remaining_ == 0) {
        if (available < 2) {
          complete = false;
        } else {
          const size_t ll = static_cast<size_t>(peek(0)) << 8 | peek(1);
          if (ll < kMinLogicalRecord || ll > kMaxLogicalRecord) {
            protocol_error("logical record length " + std::to_string(ll));
            return APPC_ABENDED;
          }
          in_remaining_ = ll;
        }
      }
      if (complete) {
        const size_t need = std::min(max, in_remaining_);
        if (available >= need) {
          take(buffer, need);
          in_remaining_ -= need;
          *length = need;
          *what = in_remaining_ > 0 ? APPC_WR_PART : APPC_WR_COMPLETE;
          return APPC_OK;
        }
      }
      if (!event_after_data()) return APPC_NOTHING_YET;
      // An event cuts the record short. ERROR may truncate what its sender was
      // sending, and an ended conversation leaves it unfinished; SEND may not.
      const auto cut =
          std::find_if(events_.begin(), events_.end(), [](const Event &e) { return e.kind != Kind::Data; });
      if (cut->kind == Kind::Send) {
        protocol_error("SEND inside a logical record");
        return APPC_ABENDED;
      }
      // The unfinished rest is dropped, and the next round reports the ERROR or End that cut it
      // short.
      drop_front_data();
      continue;
    }
    if (events_.empty()) return APPC_NOTHING_YET;
    Event &e = events_.front();
    switch (e.kind) {
      case Kind::Send:
        events_.pop_front();
        // Only now may this side send; on_frame cleared the partner's flag when the SEND arrived.
        holds_send_ = true;
        *what = APPC_WR_SEND;
        return APPC_OK;
      case Kind::Error:
        // The caller learns of the stop here, so the next send call must not report it a second
        // time.
        if (e.code == 1) interrupted_ = false;
        events_.pop_front();
        return APPC_PARTNER_ERROR;
      case Kind::End:
        // The event is not removed, so each further receive gets the same end code.
        return e.code;
      case Kind::Data:
        break;
    }
  }
}

}  // namespace tarn::router
