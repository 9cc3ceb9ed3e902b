/*
 * Takes a new connection from its optional TLS handshake to a received ALLOCATE, each call going
 * as far as the bytes that have come allow; the answer to ALLOCATE is left to the caller.
 */
#include "admission.h"

#include <utility>

namespace tarn::host {

PendingConnection::PendingConnection(router::net::Socket socket, std::string address, unsigned number,
                                     Clock::time_point deadline, const router::tls::ServerContext *tls)
    : handle_(socket.handle()), address_(std::move(address)), number_(number), deadline_(deadline) {
  // The socket is moved away here, so handle_ has to be read from it earlier, in the initializer
  // list.
  conversation_ = std::make_shared<router::Conversation>(std::move(socket), router::Conversation::Side::Host);
  if (tls) handshake_ = tls->begin_accept();
}

PendingConnection::Progress PendingConnection::advance() {
  if (handshake_) {
    std::string error;
    switch (handshake_->step(conversation_->transport(), &error)) {
      case router::tls::ServerContext::Handshake::Step::Waiting:
        return Progress::Waiting;
      case router::tls::ServerContext::Handshake::Step::Failed:
        failure_ = "TLS with " + address_ + " failed: " + error;
        return Progress::Failed;
      case router::tls::ServerContext::Handshake::Step::Done:
        handshake_.reset();  // ALLOCATE may have come with its last bytes
        break;
    }
  }
  conversation_->poll(0);
  if (conversation_->allocate_arrived()) {
    // A wait that returns at once: ALLOCATE is here.
    conversation_->await_allocate(&fields_, 0);
    return Progress::Allocated;
  }
  // failure_ stays empty on this path, so why() gives the conversation's own end reason.
  return conversation_->ended() ? Progress::Failed : Progress::Waiting;
}

}  // namespace tarn::host
