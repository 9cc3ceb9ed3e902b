#include "host_server.h"

#include <ctime>

#include "conversation.h"
#include "host_conversation.h"

namespace tarn::host {

void ConversationLog::write(unsigned conversation, const std::string &text) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::time_t now = std::time(nullptr);
  std::tm parts;
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  if (conversation)
    std::fprintf(out_, "%s tarnhost [%u] %s\n", stamp, conversation, text.c_str());
  else
    std::fprintf(out_, "%s tarnhost %s\n", stamp, text.c_str());
  std::fflush(out_);
}

HostServer::HostServer(StatementEngine &engine, const ServerOptions &options, ConversationLog &log)
    : engine_(engine), options_(options), log_(log) {}

bool HostServer::start(std::string *error) {
  if (!listener_.open(options_.host, options_.port, error)) return false;
  started_ = true;
  acceptor_ = std::thread([this] { accept_loop(); });
  return true;
}

void HostServer::accept_loop() {
  while (!stopping_) {
    router::net::Socket socket = listener_.accept(200);
    reap(false);
    if (!socket.valid() || stopping_) continue;
    std::lock_guard<std::mutex> hold(workers_lock_);
    const bool full = active_locked() >= options_.max_conversations;
    workers_.emplace_back();
    Worker &w = workers_.back();
    w.conversation = std::make_shared<router::Conversation>(std::move(socket), router::Conversation::Side::Host);
    const unsigned number = ++next_number_;
    w.thread = std::thread([this, &w, number, full] {
      serve_conversation(*w.conversation, engine_, options_, log_, number, full);
      w.conversation->deallocate(router::kDeallocateAbend);  // closes the connection if still open
      w.done = true;
    });
  }
}

void HostServer::reap(bool all) {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> hold(workers_lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (all || it->done) {
        auto next = std::next(it);
        finished.splice(finished.end(), workers_, it);
        it = next;
      } else {
        ++it;
      }
    }
  }
  for (Worker &w : finished) w.thread.join();
}

size_t HostServer::active_conversations() {
  std::lock_guard<std::mutex> hold(workers_lock_);
  return active_locked();
}

size_t HostServer::active_locked() const {
  size_t n = 0;
  for (const Worker &w : workers_) n += w.done ? 0 : 1;
  return n;
}

void HostServer::stop() {
  if (!started_ || stopping_.exchange(true)) return;
  listener_.shutdown();
  acceptor_.join();
  listener_.close();
  {
    std::lock_guard<std::mutex> hold(workers_lock_);
    for (Worker &w : workers_) w.conversation->abort();
  }
  reap(true);
}

}  // namespace tarn::host
