// The host transfer server's listener: accepts connections, runs one
// conversation per connection on its own thread, and stops on request.
#ifndef TARN_HOSTSERVER_CONVERSATION_HOST_SERVER_H
#define TARN_HOSTSERVER_CONVERSATION_HOST_SERVER_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "../statement_engine.h"
#include "net.h"
#include "tls.h"

namespace tarn::router {
class Conversation;
}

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
  int allocate_timeout_ms = 30000;
  int idle_timeout_ms = kDefaultIdleTimeoutMs;
  int message_timeout_ms = kDefaultMessageTimeoutMs;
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

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<router::Conversation> conversation;
    std::atomic<bool> done{false};
  };
  void accept_loop();
  void reap(bool all);
  size_t active_locked() const;  // with workers_lock_ held

  StatementEngine &engine_;
  ServerOptions options_;
  ConversationLog &log_;
  router::net::Listener listener_;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::mutex workers_lock_;
  std::list<Worker> workers_;
  unsigned next_number_ = 0;
};

}  // namespace tarn::host

#endif
