/*
 * Accepts connections on one acceptor thread and gives each one whose ALLOCATE is accepted a
 * worker thread. A turn of run() polls the listener and the pending connections, moves those
 * along, accepts at most one newcomer, cuts conversations whose PC reads too slowly and joins
 * finished workers. A connection counts against its address from accept_waiting() until
 * forget_address(), also across its move from pending_ to workers_. Pending connections and
 * address counts belong to the acceptor thread, and to stop() once it has joined that thread;
 * workers_ is shared under workers_lock_.
 */
#include "host_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "authority.h"
#include "conversation.h"
#include "host_conversation.h"
#include "metrics.h"

namespace tarn::host {

// One lock spans the whole line, so lines of different threads do not mix. Number 0 stands for the
// server itself. The text goes out as given: words from the PC need printable() first to stay on
// one line.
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

// Logs a limit's first line at once, then at most one per interval_, counting the rest. With an
// interval of 10 s, lines at 0, 3, 5 and 12 s give two, the second ending in "and 2 more".
// Held-back lines show up only when a later one gets through.
void LimitLog::write(const std::string &limit, unsigned conversation, const std::string &text,
                     std::chrono::steady_clock::time_point now) {
  Held &h = limits_[limit];
  if (h.logged && now - h.last < interval_) {
    ++h.held_back;
    return;
  }
  const std::string more =
      h.held_back ? " (and " + std::to_string(h.held_back) + " more since the last such line)" : std::string();
  h.logged = true;
  h.last = now;
  h.held_back = 0;
  log_.write(conversation, text + more);
}

HostServer::HostServer(StatementEngine &engine, const ServerOptions &options, ConversationLog &log)
    : engine_(engine), options_(options), log_(log), limit_log_(log, options.limit_log_interval_ms) {}

bool HostServer::start(std::string *error) {
  if (!listener_.open(options_.host, options_.port, error)) return false;
  started_ = true;
  acceptor_ = std::thread([this] { run(); });
  return true;
}

namespace {

// Never negative, since poll() takes a negative timeout as a wait without end.
int ms_until(std::chrono::steady_clock::time_point when, std::chrono::steady_clock::time_point now) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string seconds_text(int ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
  return text;
}

}  // namespace

void HostServer::run() {
  // The longest wait of one turn: the slow-reader watch and the stop look
  // at least this often.
  constexpr int kTurnMs = 200;
  std::vector<pollfd> waits;
  std::vector<bool> ready;
  while (!stopping_) {
    Clock::time_point now = Clock::now();
    const bool listening = now >= accept_paused_until_;
    waits.clear();
    // During a pause the listener is left out: its queued connection would make every poll()
    // return at once.
    if (listening) waits.push_back({static_cast<int>(listener_.handle()), POLLIN, 0});
    int timeout = kTurnMs;
    if (!listening && now < accept_paused_until_) timeout = std::min(timeout, ms_until(accept_paused_until_, now));
    for (const PendingConnection &p : pending_) {
      waits.push_back({static_cast<int>(p.handle()), static_cast<short>(p.wants_write() ? POLLOUT : POLLIN), 0});
      timeout = std::min(timeout, ms_until(p.deadline(), now));
    }
    ::poll(waits.data(), waits.size(), timeout);
    if (stopping_) break;
    now = Clock::now();
    // The results match pending_ by position, behind the listener if it was polled. So
    // advance_pending() comes before accept_waiting(), which adds to pending_ and may drop its
    // front.
    const size_t first = listening ? 1 : 0;
    ready.assign(pending_.size(), false);
    for (size_t i = 0; i < ready.size(); ++i) ready[i] = waits[first + i].revents != 0;
    advance_pending(ready, now);
    if (listening && waits[0].revents) accept_waiting(now);
    watch_replies(now);
    reap(false);
  }
  for (const PendingConnection &p : pending_) forget_address(p.address());
  pending_.clear();
  pending_count_ = 0;
}

void HostServer::accept_waiting(Clock::time_point now) {
  sockaddr_in peer{};
  socklen_t peer_size = sizeof peer;
  const int fd =
      ::accept4(static_cast<int>(listener_.handle()), reinterpret_cast<sockaddr *>(&peer), &peer_size, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // The connection stays queued; trying again at once would only spin.
      if (accept_backoff_ms_ == 0) {
        metrics::registry().limits.add(metrics::Limit::Descriptors);
        log_.write(0, std::string("limit: cannot accept connections: ") + std::strerror(errno) +
                          "; new connections wait until descriptors are free");
      }
      // Repeated failures pause for 50, 100, 200, 400, 800, then 1000 ms each; the next accepted
      // connection resets this.
      accept_backoff_ms_ = accept_backoff_ms_ ? std::min(accept_backoff_ms_ * 2, 1000) : 50;
      accept_paused_until_ = now + std::chrono::milliseconds(accept_backoff_ms_);
    }
    return;
  }
  if (accept_backoff_ms_) {
    log_.write(0, "accepting connections again");
    accept_backoff_ms_ = 0;
  }
  router::net::Socket socket(fd);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  const std::string address = text;
  const unsigned number = ++next_number_;
  size_t &from_there = per_address_[address];
  if (from_there >= options_.max_per_address) {
    metrics::registry().limits.add(metrics::Limit::PerAddress);
    limit_log_.write(
        "per-address", number,
        "limit: connection from " + address + " closed, it has " + std::to_string(from_there) + " connections already",
        now);
    return;  // the socket closes
  }
  ++from_there;
  // At the cap the oldest makes room: a flood of idle connections then
  // holds no place for long, and an honest PC, which sends its ALLOCATE
  // at once, gets through.
  if (pending_.size() >= options_.max_logins) {
    const PendingConnection &oldest = pending_.front();
    metrics::registry().limits.add(metrics::Limit::Logins);
    limit_log_.write(
        "logins", oldest.number(),
        "limit: " + std::to_string(options_.max_logins) + " connections await ALLOCATE; the oldest of them closed",
        now);
    forget_address(oldest.address());
    pending_.pop_front();
  }
  pending_.emplace_back(std::move(socket), address, number, now + std::chrono::milliseconds(options_.login_timeout_ms),
                        options_.tls.get());
  pending_count_ = pending_.size();
}

// i counts positions as polled and so advances on an erase too: when the second of three goes, the
// third still reads ready[2]. Progress is judged before expiry, so an ALLOCATE read just past the
// deadline is still admitted.
void HostServer::advance_pending(const std::vector<bool> &ready, Clock::time_point now) {
  auto it = pending_.begin();
  for (size_t i = 0; it != pending_.end(); ++i) {
    PendingConnection &p = *it;
    const PendingConnection::Progress progress =
        i < ready.size() && ready[i] ? p.advance() : PendingConnection::Progress::Waiting;
    if (progress == PendingConnection::Progress::Allocated) {
      admit(p);
    } else if (progress == PendingConnection::Progress::Failed) {
      limit_log_.write("ended before ALLOCATE", p.number(), "no conversation: " + p.why(), now);
      forget_address(p.address());
    } else if (p.expired(now)) {
      metrics::registry().limits.add(metrics::Limit::LoginTimeout);
      limit_log_.write("login timeout", p.number(),
                       "limit: no conversation, no ALLOCATE within " + seconds_text(options_.login_timeout_ms), now);
      forget_address(p.address());
    } else {
      ++it;
      continue;
    }
    it = pending_.erase(it);
  }
  pending_count_ = pending_.size();
}

// Counting the active workers and adding one happen under a single hold of workers_lock_. A
// refusal is answered here and releases the address; an accepted ALLOCATE is answered by
// serve_conversation() after the sign-on, and its address stays counted until reap().
void HostServer::admit(PendingConnection &p) {
  const router::AllocateFields fields = p.allocate_fields();
  const unsigned number = p.number();
  std::lock_guard<std::mutex> hold(workers_lock_);
  const bool full = active_locked() >= options_.max_conversations;
  const uint16_t result = judge_allocate(fields, options_, full);
  std::shared_ptr<router::Conversation> conversation = p.take_conversation();
  if (result != router::kAllocateAccepted) {
    answer_allocate(*conversation, fields, result, log_, number);
    forget_address(p.address());
    return;
  }
  workers_.emplace_back();
  Worker &w = workers_.back();
  w.conversation = std::move(conversation);
  w.address = p.address();
  w.number = number;
  // The thread keeps a reference to w, which holds because list nodes stay in place, even when
  // reap() splices them. done is set last: from then on the worker is not counted as active and
  // reap() may join it.
  w.thread = std::thread([this, &w, fields, number] {
    serve_conversation(*w.conversation, fields, engine_, options_, log_, number, w.meter);
    w.conversation->deallocate(router::kDeallocateAbend);  // closes the connection if still open
    w.done = true;
  });
}

void HostServer::watch_replies(Clock::time_point now) {
  const auto window = std::chrono::milliseconds(options_.reply_rate_window_ms);
  // The bytes due in one window: 1000 a second over 5000 ms make 5000. A minimum rate of 0 gives a
  // floor of 0, which no unsigned count is below, so nobody is cut.
  const uint64_t floor = options_.min_reply_rate * static_cast<uint64_t>(options_.reply_rate_window_ms) / 1000;
  std::lock_guard<std::mutex> hold(workers_lock_);
  for (Worker &w : workers_) {
    // Time spent outside a reply, such as waiting for records, must not count as slow reading, so
    // the window starts afresh afterwards.
    if (w.done || !w.meter.replying || w.meter.cut) {
      w.watching = false;
      continue;
    }
    const uint64_t bytes = w.meter.bytes;
    if (!w.watching || now - w.window_start >= window) {
      if (w.watching && bytes - w.window_bytes < floor) {
        // Set before abort(), so that the worker finds it when the aborted conversation ends and
        // records the outcome as a cut.
        w.meter.cut = true;
        metrics::registry().limits.add(metrics::Limit::SlowReader);
        w.conversation->abort();
        limit_log_.write("slow reader", w.number,
                         "limit: conversation cut, the PC took " + std::to_string(bytes - w.window_bytes) +
                             " bytes of its reply in " + seconds_text(options_.reply_rate_window_ms) + ", fewer than " +
                             std::to_string(options_.min_reply_rate) + " a second",
                         now);
        continue;
      }
      w.watching = true;
      w.window_start = now;
      w.window_bytes = bytes;
    }
  }
}

// To be called once for each counted connection that goes. Dropping the entry at zero keeps the
// map from growing with every address seen.
void HostServer::forget_address(const std::string &address) {
  auto it = per_address_.find(address);
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

// Moves workers out under the lock but joins them outside it, so that active_conversations() need
// not wait for a thread to end. With all set, running workers are joined too, so stop() aborts
// their conversations first.
void HostServer::reap(bool all) {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> hold(workers_lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (all || it->done) {
        // Taken before the splice, after which the iterator walks finished instead.
        auto next = std::next(it);
        finished.splice(finished.end(), workers_, it);
        it = next;
      } else {
        ++it;
      }
    }
  }
  for (Worker &w : finished) {
    w.thread.join();
    forget_address(w.address);
  }
}

size_t HostServer::active_conversations() {
  std::lock_guard<std::mutex> hold(workers_lock_);
  return active_locked();
}

// The caller holds workers_lock_; admit() already does when it asks, and must not lock it twice.
size_t HostServer::active_locked() const {
  size_t n = 0;
  for (const Worker &w : workers_) n += w.done ? 0 : 1;
  return n;
}

// With the acceptor joined first, no new worker can appear after the abort loop. Only the first
// call does the work; a second returns at once, perhaps before the first is through.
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
