#include "admission.h"

#include <utility>

namespace tarn::host {

PendingConnection::PendingConnection(router::net::Socket socket, std::string address, unsigned number,
                                     Clock::time_point deadline)
    : handle_(socket.handle()), address_(std::move(address)), number_(number), deadline_(deadline) {
  conversation_ = std::make_shared<router::Conversation>(std::move(socket), router::Conversation::Side::Host);
}

PendingConnection::Progress PendingConnection::advance() {
  conversation_->poll(0);
  if (conversation_->allocate_arrived()) {
    // A wait that returns at once: ALLOCATE is here.
    conversation_->await_allocate(&fields_, 0);
    return Progress::Allocated;
  }
  return conversation_->ended() ? Progress::Failed : Progress::Waiting;
}

}  // namespace tarn::host
