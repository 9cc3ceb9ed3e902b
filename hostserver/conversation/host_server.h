// The host transfer server's listener. One thread accepts connections and
// carries each through to its ALLOCATE without a thread of its own; an
// accepted conversation then runs on its own thread. The same thread holds
// the limits: connections awaiting ALLOCATE, connections from one address,
// running out of file descriptors, and replies the PC takes too slowly.
#ifndef TARN_HOSTSERVER_CONVERSATION_HOST_SERVER_H
#define TARN_HOSTSERVER_CONVERSATION_HOST_SERVER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../statement_engine.h"
#include "admission.h"
#include "net.h"
#include "tls.h"

namespace tarn::host {

// Level this host announces in its start-up reply unless told otherwise.
constexpr uint16_t kDefaultHostLevel = conversation::kLevelNullMap;
// Conversations served at once unless told otherwise; ALLOCATE beyond gets
// a resource failure.
constexpr size_t kDefaultMaxConversations = 512;
// How long a PC may send nothing: while the host waits for its next
// statement (it may be thinking), and in the middle of a message or before
// its start-up message (it should be sending).
constexpr int kDefaultIdleTimeoutMs = 30 * 60 * 1000;
constexpr int kDefaultMessageTimeoutMs = 60 * 1000;
// Connections that have not completed ALLOCATE: at most this many at once
// (a further one closes the oldest), each for at most this long.
constexpr size_t kDefaultMaxLogins = 64;
constexpr int kDefaultLoginTimeoutMs = 10 * 1000;
// Connections from one address at once, awaiting ALLOCATE or in conversation.
constexpr size_t kDefaultMaxPerAddress = 128;
// A reply the PC takes at fewer bytes a second than this, over a whole
// window of this length, ends the conversation.
constexpr uint64_t kDefaultMinReplyRate = 1024;
constexpr int kDefaultReplyRateWindowMs = 60 * 1000;
// A limit that bites is logged at most once in this interval.
constexpr int kDefaultLimitLogIntervalMs = 10 * 1000;

struct ServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port
  uint16_t level = kDefaultHostLevel;
  // With check_users, ALLOCATE must name one of users (upper case); those
  // with a password hash (sign_on.h) sign on with it.
  bool check_users = false;
  std::set<std::string> users;
  std::map<std::string, std::string> passwords;
  // Set: every connection is TLS, its handshake first.
  std::shared_ptr<const router::tls::ServerContext> tls;
  // Systems served (upper case); ALLOCATE for another gets "system not
  // served". Empty: any.
  std::set<std::string> systems;
  size_t max_conversations = kDefaultMaxConversations;
  int idle_timeout_ms = kDefaultIdleTimeoutMs;
  int message_timeout_ms = kDefaultMessageTimeoutMs;
  size_t max_logins = kDefaultMaxLogins;
  int login_timeout_ms = kDefaultLoginTimeoutMs;
  size_t max_per_address = kDefaultMaxPerAddress;
  uint64_t min_reply_rate = kDefaultMinReplyRate;
  int reply_rate_window_ms = kDefaultReplyRateWindowMs;
  int limit_log_interval_ms = kDefaultLimitLogIntervalMs;
};

// One line per event, from any thread.
class ConversationLog {
 public:
  explicit ConversationLog(std::FILE *out) : out_(out) {}
  void write(unsigned conversation, const std::string &text);

 private:
  std::mutex lock_;
  std::FILE *out_;
};

// What the listener's watch over slow readers sees of a conversation: the
// bytes of its replies so far, whether a reply is being sent (from its first
// message on), and whether the watch cut the conversation.
struct ReplyMeter {
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> replying{false};
  std::atomic<bool> cut{false};
};

// The lines of the limits that bite: for each limit at most one line an
// interval, the next one counting those held back, so that a flood cannot
// fill the disk. For one thread.
class LimitLog {
 public:
  LimitLog(ConversationLog &log, int interval_ms) : log_(log), interval_(interval_ms) {}
  void write(const std::string &limit, unsigned conversation, const std::string &text,
             std::chrono::steady_clock::time_point now);

 private:
  struct Held {
    bool logged = false;
    std::chrono::steady_clock::time_point last;
    unsigned held_back = 0;
  };
  ConversationLog &log_;
  std::chrono::milliseconds interval_;
  std::map<std::string, Held> limits_;
};

class HostServer {
 public:
  HostServer(StatementEngine &engine, const ServerOptions &options, ConversationLog &log);
  ~HostServer() { stop(); }
  HostServer(const HostServer &) = delete;
  HostServer &operator=(const HostServer &) = delete;

  bool start(std::string *error);
  uint16_t port() const { return listener_.port(); }
  // Stops accepting, ends every conversation (abnormally for the PC) and
  // waits for their threads.
  void stop();
  size_t active_conversations();
  // Connections accepted that have not completed ALLOCATE.
  size_t pending_connections() const { return pending_count_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Worker {
    std::thread thread;
    std::shared_ptr<router::Conversation> conversation;
    std::string address;
    unsigned number = 0;
    ReplyMeter meter;
    std::atomic<bool> done{false};
    // The watch over slow readers: the window under way.
    bool watching = false;
    Clock::time_point window_start;
    uint64_t window_bytes = 0;
  };
  void run();
  void accept_waiting(Clock::time_point now);
  void advance_pending(const std::vector<bool> &ready, Clock::time_point now);
  void admit(PendingConnection &p);
  void watch_replies(Clock::time_point now);
  void reap(bool all);
  void forget_address(const std::string &address);
  size_t active_locked() const;  // with workers_lock_ held

  StatementEngine &engine_;
  ServerOptions options_;
  ConversationLog &log_;
  LimitLog limit_log_;
  router::net::Listener listener_;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::mutex workers_lock_;
  std::list<Worker> workers_;
  unsigned next_number_ = 0;
  // The listener thread's own.
  std::list<PendingConnection> pending_;
  std::atomic<size_t> pending_count_{0};
  std::map<std::string, size_t> per_address_;
  Clock::time_point accept_paused_until_;
  int accept_backoff_ms_ = 0;  // 0: accept is not failing
};

}  // namespace tarn::host

#endif
