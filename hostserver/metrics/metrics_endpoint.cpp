/*
 * Serves the metrics and health pages from one thread that waits in poll on the listener and the
 * connected clients. start opens the listener and launches run; each turn of run moves the ready
 * clients one step with advance, drops those that are done or late, and then accepts at most one
 * new connection. While the thread runs, clients_ and accept_paused_until_ are touched by it alone
 * and need no lock; stopping_ is atomic because stop sets it from another thread.
 */
#include "metrics_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tarn::host::metrics {

// Both functions keep a reference to engine and are called on the endpoint's thread, so engine
// must outlive the endpoint that holds these pages.
Pages endpoint_pages(StatementEngine &engine) {
  return {[&engine] { return registry().text(engine.database_facts()); },
          [&engine] { return engine.database_facts().answers; }};
}

bool MetricsEndpoint::start(const std::string &host, uint16_t port, std::string *error) {
  if (!listener_.open(host, port, error)) return false;
  // A connection gone between the wait and the accept must not block the thread.
  const int fd = static_cast<int>(listener_.handle());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  started_ = true;
  thread_ = std::thread([this] { run(); });
  return true;
}

void MetricsEndpoint::stop() {
  if (!started_ || stopping_.exchange(true)) return;
  listener_.shutdown();
  // The join comes before the close, so that the thread cannot use a descriptor number already
  // closed and perhaps given out again.
  thread_.join();
  listener_.close();
  clients_.clear();
}

void MetricsEndpoint::run() {
  // The longest wait of one turn: the stop is seen at least this often.
  constexpr int kTurnMs = 200;
  std::vector<pollfd> waits;
  while (!stopping_) {
    Clock::time_point now = Clock::now();
    waits.clear();
    // While accepting fails for want of descriptors the listener is not
    // watched, so that the thread does not spin on it.
    const bool listening = now >= accept_paused_until_;
    waits.push_back({static_cast<int>(listener_.handle()), static_cast<short>(listening ? POLLIN : 0), 0});
    int timeout = kTurnMs;
    for (const Client &c : clients_) {
      waits.push_back(
          {static_cast<int>(c.socket.handle()), static_cast<short>(c.answer.empty() ? POLLIN : POLLOUT), 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count();
      // The nearest deadline shortens the wait: with 50 ms left for one client poll waits 50 ms
      // instead of 200, and a deadline already past gives 0.
      timeout = std::min(timeout, static_cast<int>(std::max<long long>(left, 0)));
    }
    ::poll(waits.data(), waits.size(), timeout);
    if (stopping_) break;
    now = Clock::now();
    size_t i = 1;
    for (auto it = clients_.begin(); it != clients_.end(); ++i) {
      const bool ready = waits[i].revents != 0;
      if ((ready && !advance(*it)) || now >= it->deadline)
        it = clients_.erase(it);  // closes the connection
      else
        ++it;
    }
    // Accepting comes last because it changes clients_ at both ends, which would shift the clients
    // against their entries in waits.
    if (waits[0].revents) accept_waiting(now);
  }
}

void MetricsEndpoint::accept_waiting(Clock::time_point now) {
  constexpr int kAcceptPauseMs = 100;
  const int fd = ::accept4(static_cast<int>(listener_.handle()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      accept_paused_until_ = now + std::chrono::milliseconds(kAcceptPauseMs);
    return;  // else gone already: the next turn goes on
  }
  if (clients_.size() >= kMaxClients) clients_.pop_front();
  clients_.push_back({router::net::Socket(fd), now + client_timeout_, {}, {}, 0});
}

bool MetricsEndpoint::advance(Client &c) {
  const int fd = static_cast<int>(c.socket.handle());
  if (c.answer.empty()) {
    char buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.received.append(buffer, static_cast<size_t>(n));
    const size_t head = request_head_length(c.received);
    if (head)
      c.answer = http_answer(c.received.substr(0, head), false, pages_);
    else if (c.received.size() > kMaxRequestHead)
      c.answer = http_answer(std::string(), true, pages_);
    else
      return true;
  }
  // A freshly made answer is sent in the same call; what the socket does not take now waits for
  // POLLOUT, with sent marking where to go on.
  const ssize_t n = ::send(fd, c.answer.data() + c.sent, c.answer.size() - c.sent, MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  c.sent += static_cast<size_t>(n);
  if (c.sent < c.answer.size()) return true;
  ::shutdown(fd, SHUT_WR);
  return false;
}

}  // namespace tarn::host::metrics
