// The PC side of a transfer conversation, for driving the host server.
#ifndef TARN_HOSTSERVER_CONVERSATION_TESTS_PC_CLIENT_H
#define TARN_HOSTSERVER_CONVERSATION_TESTS_PC_CLIENT_H

#include <memory>
#include <string>
#include <vector>

#include "appc_router.h"
#include "charset.h"
#include "conversation.h"
#include "conversation_facts.h"

namespace tarn::host::testing {

constexpr int kWait = 10000;
const std::vector<uint8_t> kProgram(conversation::kTransactionProgram,
                                    conversation::kTransactionProgram + conversation::kTransactionProgramLength);
const std::vector<uint8_t> kStartUpMessage(conversation::kPcStartUpMessage,
                                           conversation::kPcStartUpMessage + conversation::kStartUpLength);

// A message is a two-byte length, high byte first, then 0x14 0x08, then the text in EBCDIC. The
// length counts these four header bytes too: "ABC" gives n = 7 and the header 00 07 14 08. It has
// only 16 bits, so the text may be at most 65531 characters.
inline std::vector<uint8_t> message(const std::string &ansi) {
  const size_t n = ansi.size() + 4;
  std::vector<uint8_t> m = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0x14, 0x08};
  m.resize(n);
  charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(ansi.data()), m.data() + 4, ansi.size());
  return m;
}

// The ANSI text from offset 4 of a host message.
inline std::string text_of(const std::vector<uint8_t> &m, size_t from = 4) {
  // A message that ends at or before the offset has no text. The test also keeps the size
  // subtraction below from wrapping.
  if (m.size() <= from) return "";
  std::string s(m.size() - from, ' ');
  charset::ebcdic_to_ansi(m.data() + from, reinterpret_cast<uint8_t *>(&s[0]), s.size());
  return s;
}

// The status is read high byte first from offsets 4 and 5. A message too short to hold one gives
// 0xFFFF, so a comparison with another expected status fails instead of reading past the end.
inline uint16_t status_of(const std::vector<uint8_t> &m) {
  return m.size() >= 6 ? static_cast<uint16_t>(m[4] << 8 | m[5]) : 0xFFFF;
}

// Message text of a status report (length at offset 10, text from 12).
inline std::string report_text(const std::vector<uint8_t> &m) {
  if (m.size() < 12) return "";
  return text_of(std::vector<uint8_t>(m.begin(), m.begin() + 12 + (m[10] << 8 | m[11])), 12);
}

class Pc {
 public:
  // Connects and allocates at once. A refusal does not throw: it is left in allocate_result, so a
  // test can expect one as well as success.
  explicit Pc(uint16_t port, const std::string &user = "QUSER", const std::vector<uint8_t> &tp = kProgram) {
    std::string error;
    router::net::Socket s = router::net::connect_tcp("127.0.0.1", port, kWait, &error);
    c = std::make_unique<router::Conversation>(std::move(s), router::Conversation::Side::Pc);
    router::AllocateFields f;
    f.system = "TEST";
    f.user = user;
    f.tp = tp;
    allocate_result = c->allocate(f, kWait);
  }

  // Start-up exchange; the host's reply message (empty on failure).
  std::vector<uint8_t> startup() {
    // The PC has to give up the right to send before the host can answer, so prepare_to_receive
    // comes between sending and receiving.
    if (c->send_data(kStartUpMessage.data(), kStartUpMessage.size(), nullptr) != APPC_OK ||
        c->prepare_to_receive() != APPC_OK)
      return {};
    std::vector<std::vector<uint8_t>> got;
    // Exactly one message must arrive before the host hands back SEND; none, or two, count as a
    // failed start-up.
    if (receive_until_send(&got) != APPC_OK || got.size() != 1) return {};
    return got[0];
  }

  // Sends a statement and collects the reply messages up to the host's SEND.
  std::vector<std::vector<uint8_t>> statement(const std::string &text) {
    std::vector<std::vector<uint8_t>> got;
    send(message(text));
    c->prepare_to_receive();
    // last_rc tells how the receiving ended. Messages that came in before a failure are still
    // returned.
    last_rc = receive_until_send(&got);
    return got;
  }

  // Sends one message and keeps the right to send, so an upload can call it many times in a row.
  // Use statement() when a reply is due.
  uint16_t send(const std::vector<uint8_t> &m) { return c->send_data(m.data(), m.size(), nullptr); }

  // One whole record, or an empty vector with the result in last_rc (WR 6: last_what).
  std::vector<uint8_t> next() {
    std::vector<uint8_t> m(32767);
    size_t have = 0;
    for (;;) {
      size_t n = 0;
      // A record can arrive in several parts. Each is written behind the bytes already held, and
      // only APPC_WR_COMPLETE ends the record.
      last_rc = c->receive(m.data() + have, m.size() - have, &last_what, &n, nullptr, kWait);
      if (last_rc != APPC_OK || last_what == APPC_WR_SEND) return {};
      have += n;
      if (last_what == APPC_WR_COMPLETE) {
        m.resize(have);
        return m;
      }
    }
  }

  // Collects records until next() returns an empty vector, which it does both when the host hands
  // over SEND and on a failure. Records received before a failure stay in got.
  uint16_t receive_until_send(std::vector<std::vector<uint8_t>> *got) {
    for (;;) {
      std::vector<uint8_t> m = next();
      if (m.empty()) return last_what == APPC_WR_SEND && last_rc == APPC_OK ? APPC_OK : last_rc;
      got->push_back(std::move(m));
    }
  }

  // Public so that tests can deallocate, send an error or poll in the middle of a conversation.
  std::unique_ptr<router::Conversation> c;
  uint16_t allocate_result = 0;
  uint16_t last_rc = 0;
  uint8_t last_what = 0;
};

}  // namespace tarn::host::testing

#endif
