#include "host_conversation.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "appc_router.h"
#include "charset.h"
#include "metrics.h"
#include "sign_on.h"
#include "status_report.h"

namespace tarn::host {

const std::vector<uint8_t> kTransferProgram(conversation::kTransactionProgram,
                                            conversation::kTransactionProgram +
                                                conversation::kTransactionProgramLength);

std::vector<uint8_t> startup_reply(uint16_t level) {
  return {0x00,      0x0A,           conversation::kStartUpId[0], conversation::kStartUpId[1],
          0x00,      0x00,           static_cast<uint8_t>(level), static_cast<uint8_t>(level >> 8),
          kHostMark, kVerdictAtClose};
}

std::string printable(std::string s) {
  for (char &c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  return s;
}

namespace {

using metrics::registry;
using router::Conversation;

// Status of the reports the conversation layer itself sends.
constexpr uint16_t kHostErrorStatus = 12288;

// Idle: the PC sent nothing within the time limit.
enum class Item { Record, Send, Error, End, Idle };

// How long the PC may send nothing: before an item starts, and once part of
// one (of a frame or of a record) has come.
struct TimeLimits {
  int between_ms;
  int inside_ms;
};

// Reads the next whole logical record or control event.
Item read_item(Conversation &c, std::vector<uint8_t> &record, const TimeLimits &limits, bool *inside) {
  using Clock = std::chrono::steady_clock;
  // Waits are cut into slices so that a frame begun meanwhile shortens the limit.
  constexpr int kSliceMs = 500;
  record.resize(kMaxMessage);
  size_t have = 0;
  Clock::time_point last = Clock::now();
  for (;;) {
    *inside = have > 0 || c.partial_input();
    const int limit = *inside ? limits.inside_ms : limits.between_ms;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
    if (waited >= limit) return Item::Idle;
    uint8_t what = 0;
    size_t length = 0;
    const int slice = static_cast<int>(std::min<long long>(limit - waited, kSliceMs));
    const uint16_t rc = c.receive(record.data() + have, kMaxMessage - have, &what, &length, nullptr, slice);
    if (rc == APPC_NOTHING_YET) continue;
    last = Clock::now();
    if (rc == APPC_PARTNER_ERROR) return Item::Error;
    if (rc != APPC_OK) return Item::End;
    if (what == APPC_WR_SEND) return Item::Send;
    have += length;
    if (what == APPC_WR_COMPLETE) {
      record.resize(have);
      return Item::Record;
    }
  }
}

std::string hex(const std::vector<uint8_t> &bytes) {
  std::string s;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    s += b;
  }
  return s;
}

// The statement as the log shows it: ANSI, printable, cut short.
std::string statement_text(const uint8_t *text, size_t n) {
  constexpr size_t kShown = 160;
  std::string s(n < kShown ? n : kShown, ' ');
  charset::ebcdic_to_ansi(text, reinterpret_cast<uint8_t *>(&s[0]), s.size());
  s = printable(s);
  if (n > kShown) s += "...";
  return s;
}

class Reply : public ReplyChannel {
 public:
  Reply(Conversation &c, ReplyMeter &meter) : c_(c), meter_(meter) {}
  ~Reply() override { meter_.replying = false; }
  Reply(const Reply &) = delete;
  Reply &operator=(const Reply &) = delete;

  bool send(const uint8_t *message, size_t length) override {
    if (stopped_) return false;
    if (!message || length < 4 || length > kMaxMessage ||
        (static_cast<size_t>(message[0]) << 8 | message[1]) != length) {
      stopped_ = true;
      why_ = "the engine wrote a malformed message";
      return false;
    }
    c_.poll(0);
    if (c_.request_to_send_pending()) {
      stopped_ = true;
      why_ = "request to send";
      return false;
    }
    meter_.replying = true;
    const uint16_t rc = c_.send_data(message, length, nullptr);
    if (rc != APPC_OK) {
      stopped_ = true;
      partner_error_ = rc == APPC_PARTNER_ERROR;
      why_ = rc == APPC_PARTNER_ERROR ? "ERROR from the PC" : "conversation ended";
      return false;
    }
    ++messages_;
    bytes_ += length;
    meter_.bytes += length;
    registry().bytes.add(metrics::Direction::ToPc, length);
    return true;
  }

  bool stop_requested() override {
    if (stopped_) return true;
    c_.poll(0);
    if (c_.request_to_send_pending())
      why_ = "request to send";
    else if (c_.ended())
      why_ = "conversation ended";
    else if (!c_.holds_send())
      why_ = "ERROR from the PC";  // read as the next event
    else
      return false;
    stopped_ = true;
    return true;
  }

  void waiting_for_records() override { meter_.replying = false; }

  bool fail(const uint8_t *report, size_t length) override {
    if (stopped_) return false;
    failed_ = true;
    if (c_.send_error(nullptr) != APPC_OK) return false;
    return send(report, length);
  }

  bool stopped() const { return stopped_; }
  // The reply ended with the host's ERROR and a status report.
  bool failed() const { return failed_; }
  // The PC's ERROR stopped the reply (and was reported here).
  bool partner_error() const { return partner_error_; }
  const std::string &why() const { return why_; }
  size_t messages() const { return messages_; }
  size_t bytes() const { return bytes_; }

 private:
  Conversation &c_;
  ReplyMeter &meter_;
  bool stopped_ = false;
  bool failed_ = false;
  bool partner_error_ = false;
  std::string why_;
  size_t messages_ = 0;
  size_t bytes_ = 0;
};

// The log's words for a PC silent for this long, while (what).
std::string silence(int ms, const char *what) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", ms / 1000.0);
  return std::string("nothing from the PC for ") + seconds + " s " + what;
}

class Serving {
 public:
  Serving(Conversation &c, Session &session, ConversationLog &log, unsigned number, const TimeLimits &limits,
          ReplyMeter &meter)
      : c_(c), session_(session), log_(log), number_(number), limits_(limits), meter_(meter) {}

  // Statements and upload data until the conversation ends. Returns why
  // this host ended it, "" when the PC or the connection did.
  std::string run() {
    std::vector<uint8_t> record;
    for (;;) {
      bool inside = false;
      const Item item = read_item(c_, record, limits_, &inside);
      switch (item) {
        case Item::Record:
          registry().bytes.add(metrics::Direction::FromPc, record.size());
          // A record followed by another record is upload data; one followed
          // by SEND is a statement: keep it until the next event tells.
          if (have_pending_) data_message();
          pending_.swap(record);
          have_pending_ = true;
          break;
        case Item::Send:
          if (have_pending_) {
            have_pending_ = false;
            statement();
          } else if (!verdict_.empty()) {
            refuse(std::exchange(verdict_, {}));  // the upload just ended was not stored
          } else {
            c_.prepare_to_receive();  // nothing asked: hand send control back
          }
          break;
        case Item::Error:
          if (have_pending_) data_message();
          have_pending_ = false;
          statement_ended();
          break;
        case Item::End:
          return std::string();
        case Item::Idle:
          registry().limits.add(inside ? metrics::Limit::MessageTimeout : metrics::Limit::IdleTimeout);
          return inside ? silence(limits_.inside_ms, "in the middle of a message")
                        : silence(limits_.between_ms, "while waiting for its next statement");
      }
      if (c_.ended()) return std::string();
    }
  }

 private:
  void statement() {
    if (!verdict_.empty()) {
      // The upload before this statement was not stored: that comes first,
      // and the statement is not run.
      log_.write(number_, "statement not run: the upload before it was not stored");
      refuse(std::exchange(verdict_, {}));
      return;
    }
    if (pending_.size() < 4) {
      log_.write(number_, "message of " + std::to_string(pending_.size()) + " bytes is no statement");
      registry().refusals.add(metrics::Refusal::Statement);
      send_report(status_report(kHostErrorStatus, "Statement message not valid."));
      c_.prepare_to_receive();
      return;
    }
    statement_open_ = true;
    upload_abandoned_ = false;
    log_.write(number_, "statement: " + statement_text(pending_.data() + 4, pending_.size() - 4));
    Reply reply(c_, meter_);
    try {
      session_.statement(pending_.data() + 4, pending_.size() - 4, reply);
    } catch (const std::exception &e) {
      log_.write(number_, std::string("statement failed: ") + e.what());
    }
    if (reply.messages() == 0 && !reply.stopped()) {
      log_.write(number_, "no reply from the engine");
      registry().refusals.add(metrics::Refusal::Statement);
      send_report(status_report(kHostErrorStatus, "Host error while running the statement."));
    }
    log_.write(number_, "reply: " + std::to_string(reply.messages()) + " messages, " + std::to_string(reply.bytes()) +
                            " bytes" + (reply.stopped() ? ", stopped: " + reply.why() : std::string()) +
                            (reply.failed() ? ", ended by a host error" : std::string()));
    // The PC's ERROR, when a send reported it, has ended the statement; else
    // the reply is over (or cut short by a request to send): send control
    // goes to the PC. An ERROR still unread comes as the next event.
    if (reply.partner_error() || (c_.holds_send() && c_.prepare_to_receive() == APPC_PARTNER_ERROR)) statement_ended();
  }

  // An upload's records are stored now; when they cannot be, the report
  // waits for send control (the PC hands it over for the verdict).
  void statement_ended() {
    if (statement_open_) {
      if (!upload_abandoned_) verdict_ = session_.end_statement();
      if (!verdict_.empty()) registry().refusals.add(metrics::Refusal::UploadNotStored);
      log_.write(number_,
                 verdict_.empty() ? "statement ended by the PC" : "statement ended by the PC; upload not stored");
    }
    statement_open_ = false;
  }

  // ERROR (which stops the PC if it is sending, dropping the rest), the
  // report, then send control to the PC.
  void refuse(const std::vector<uint8_t> &report) {
    if (c_.send_error(nullptr) != APPC_OK) return;
    send_report(report);
    c_.prepare_to_receive();
  }

  void data_message() {
    if (upload_abandoned_) return;  // the PC has been told; its rest is dropped
    std::vector<uint8_t> report;
    try {
      report = session_.data(pending_.data(), pending_.size());
    } catch (const std::exception &e) {
      log_.write(number_, std::string("upload data failed: ") + e.what());
      report = status_report(kHostErrorStatus, "Host error while receiving the data.");
    }
    if (report.empty()) return;
    // The PC holds send control: stop it (ERROR, purging what it still
    // sends), then the report, then send control back.
    upload_abandoned_ = true;
    registry().refusals.add(metrics::Refusal::UploadData);
    log_.write(number_,
               "upload data refused, status " + std::to_string(report.size() >= 6 ? report[4] << 8 | report[5] : 0));
    refuse(report);
  }

  void send_report(const std::vector<uint8_t> &report) {
    if (c_.send_data(report.data(), report.size(), nullptr) == APPC_OK)
      registry().bytes.add(metrics::Direction::ToPc, report.size());
  }

  Conversation &c_;
  Session &session_;
  ConversationLog &log_;
  unsigned number_;
  TimeLimits limits_;
  ReplyMeter &meter_;
  std::vector<uint8_t> pending_;
  bool have_pending_ = false;
  bool statement_open_ = false;
  bool upload_abandoned_ = false;
  std::vector<uint8_t> verdict_;  // report of an upload that was not stored
};

// The refusal an ALLOCATE's answer counts as, for each refused answer.
metrics::Refusal allocate_refusal(uint16_t result) {
  switch (result) {
    case router::kAllocateTpNotFound:
      return metrics::Refusal::ProgramNotFound;
    case router::kAllocateSecurityError:
      return metrics::Refusal::UserNotAllowed;
    case router::kAllocateSystemNotServed:
      return metrics::Refusal::SystemNotServed;
    default:
      return metrics::Refusal::TooManyConversations;
  }
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

uint16_t judge_allocate(const router::AllocateFields &given, const ServerOptions &options, bool full) {
  router::AllocateFields fields = given;
  uint16_t result = router::kAllocateAccepted;
  // The name may come with the NUL its caller ended it with.
  while (!fields.tp.empty() && fields.tp.back() == 0) fields.tp.pop_back();
  std::string system = fields.system;
  while (!system.empty() && system.back() == ' ') system.pop_back();
  if (!options.systems.empty() && !options.systems.count(upper(system)))
    result = router::kAllocateSystemNotServed;
  else if (fields.tp != kTransferProgram)
    result = router::kAllocateTpNotFound;
  else if (full)
    result = router::kAllocateResourceFailure;
  return result;
}

void answer_allocate(Conversation &c, const router::AllocateFields &fields, uint16_t result, ConversationLog &log,
                     unsigned number) {
  log.write(number, "allocate system '" + printable(fields.system) + "' user '" + printable(fields.user) +
                        "' program " + hex(fields.tp) + ": " +
                        (result == 0   ? "accepted"
                         : result == 1 ? "refused, transaction program not found"
                         : result == 2 ? "refused, user not allowed"
                         : result == 3 ? "refused, system not served"
                                       : "refused, too many conversations"));
  c.answer_allocate(result);
  if (result == router::kAllocateAccepted) return;
  registry().conversations.add(metrics::Outcome::Refused);
  registry().refusals.add(allocate_refusal(result));
  if (result == router::kAllocateResourceFailure) registry().limits.add(metrics::Limit::Conversations);
}

void serve_conversation(Conversation &c, const router::AllocateFields &fields, StatementEngine &engine,
                        const ServerOptions &options, ConversationLog &log, unsigned number, ReplyMeter &meter) {
  std::string user;
  const uint16_t result = verify_sign_on(c, fields, options, log, number, &user);
  if (c.ended()) return;
  answer_allocate(c, fields, result, log, number);
  if (result != router::kAllocateAccepted) return;
  metrics::OpenConversation open;

  // Start-up: the PC's StartUpMessage, then its SEND.
  // The PC sends it right after ALLOCATE: the shorter limit holds throughout.
  const TimeLimits startup_limits{options.message_timeout_ms, options.message_timeout_ms};
  std::vector<uint8_t> startup, next;
  bool inside = false;
  Item item = read_item(c, startup, startup_limits, &inside);
  if (item == Item::Record) item = startup.size() < 8 ? Item::End : read_item(c, next, startup_limits, &inside);
  if (item != Item::Send) {
    if (item == Item::Idle) registry().limits.add(metrics::Limit::MessageTimeout);
    open.ended(metrics::Outcome::StartUpFailed);
    log.write(number, "start-up failed: " + (item == Item::Idle ? silence(options.message_timeout_ms, "after ALLOCATE")
                                             : c.ended()        ? c.end_reason()
                                                                : std::string("no start-up message")));
    if (!c.ended()) c.deallocate(router::kDeallocateAbend);
    return;
  }
  SessionInfo info;
  info.system = fields.system;
  info.user = user;
  info.host_level = options.level;
  info.pc_level = static_cast<uint16_t>(startup[7] << 8 | startup[6]);
  info.check_authority = options.check_users;
  std::unique_ptr<Session> session;
  try {
    session = engine.open_session(info);
  } catch (const std::exception &e) {
    log.write(number, std::string("no session: ") + e.what());
  }
  if (!session) {
    open.ended(metrics::Outcome::StartUpFailed);
    c.deallocate(router::kDeallocateAbend);
    return;
  }
  const std::vector<uint8_t> reply = startup_reply(options.level);
  c.send_data(reply.data(), reply.size(), nullptr);
  c.prepare_to_receive();
  char levels[64];
  std::snprintf(levels, sizeof levels, "start-up: PC level %04X, host level %04X", info.pc_level, options.level);
  log.write(number, levels);

  const std::string ended_here =
      Serving(c, *session, log, number, TimeLimits{options.idle_timeout_ms, options.message_timeout_ms}, meter).run();
  session->end_conversation();
  open.ended(meter.cut                          ? metrics::Outcome::Cut
             : !ended_here.empty()              ? metrics::Outcome::TimedOut
             : c.partner_deallocated_normally() ? metrics::Outcome::Completed
                                                : metrics::Outcome::Abended);
  log.write(number, "conversation ended: " + (meter.cut ? std::string("cut, the PC took its reply too slowly")
                                              : ended_here.empty() ? c.end_reason()
                                                                   : ended_here));
}

}  // namespace tarn::host
