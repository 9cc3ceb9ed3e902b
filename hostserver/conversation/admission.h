// A connection on its way to a conversation. The listener's thread drives
// every such connection at once without blocking: when its socket is ready,
// advance() takes what has arrived and moves it on through its steps. Today
// there is one step, awaiting ALLOCATE; a step before it (a TLS handshake)
// or after it (a sign-on before ALLOCATED) is another state of this machine.
#ifndef TARN_HOSTSERVER_CONVERSATION_ADMISSION_H
#define TARN_HOSTSERVER_CONVERSATION_ADMISSION_H

#include <chrono>
#include <memory>
#include <string>

#include "conversation.h"

namespace tarn::host {

class PendingConnection {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Progress { Waiting, Allocated, Failed };

  PendingConnection(router::net::Socket socket, std::string address, unsigned number, Clock::time_point deadline);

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
  std::string why() const { return conversation_->end_reason(); }
  // The conversation, for its thread once admitted.
  std::shared_ptr<router::Conversation> take_conversation() { return std::move(conversation_); }

 private:
  std::shared_ptr<router::Conversation> conversation_;
  intptr_t handle_;
  std::string address_;
  unsigned number_;
  Clock::time_point deadline_;
  router::AllocateFields fields_;
};

}  // namespace tarn::host

#endif
