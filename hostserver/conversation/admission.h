// A connection on its way to a conversation. The listener's thread drives
// every such connection at once without blocking: when its socket is ready,
// advance() takes what has arrived and moves it on through its steps: the
// TLS handshake when the server has a certificate, then awaiting ALLOCATE.
// The sign-on that may follow ALLOCATE runs on the conversation's thread.
#ifndef TARN_HOSTSERVER_CONVERSATION_ADMISSION_H
#define TARN_HOSTSERVER_CONVERSATION_ADMISSION_H

#include <chrono>
#include <memory>
#include <string>

#include "conversation.h"
#include "tls.h"

namespace tarn::host {

class PendingConnection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Progress { Waiting, Allocated, Failed };

  // tls: the server's certificate, or null for a connection in the clear.
  PendingConnection(router::net::Socket socket, std::string address, unsigned number, Clock::time_point deadline,
                    const router::tls::ServerContext *tls);

  // The socket to wait on, and whether for writing (else for reading).
  intptr_t handle() const { return handle_; }
  bool wants_write() const { return false; }
  // Called when the socket is ready: Allocated once ALLOCATE has come (its
  // fields in allocate_fields(); the answer is the caller's), Failed when
  // the connection ended or broke the protocol (why() says how).
  Progress advance();
  bool expired(Clock::time_point now) const { return now >= deadline_; }
  Clock::time_point deadline() const { return deadline_; }

  const std::string &address() const { return address_; }
  unsigned number() const { return number_; }
  const router::AllocateFields &allocate_fields() const { return fields_; }
  std::string why() const { return failure_.empty() ? conversation_->end_reason() : failure_; }
  // The conversation, for its thread once admitted.
  std::shared_ptr<router::Conversation> take_conversation() { return std::move(conversation_); }

 private:
  std::shared_ptr<router::Conversation> conversation_;
  intptr_t handle_;
  std::string address_;
  unsigned number_;
  Clock::time_point deadline_;
  router::AllocateFields fields_;
  std::unique_ptr<router::tls::ServerContext::Handshake> handshake_;  // until it is done
  std::string failure_;
};

}  // namespace tarn::host

#endif
