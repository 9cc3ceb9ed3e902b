// The metrics endpoint: GET /metrics and GET /health over HTTP, for the
// operator's scraper and health check. One thread serves every client
// without blocking; each may take at most kMaxRequestHead bytes and
// kClientTimeoutMs for its request and answer, and at most kMaxClients are
// served at once (a further one closes the oldest), so a slow or hostile
// client holds nothing for long.
#ifndef TARN_HOSTSERVER_METRICS_METRICS_ENDPOINT_H
#define TARN_HOSTSERVER_METRICS_METRICS_ENDPOINT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <thread>

#include "http_answer.h"
#include "metrics.h"
#include "net.h"

namespace tarn::host::metrics {

constexpr int kClientTimeoutMs = 10 * 1000;
constexpr size_t kMaxClients = 16;

// The pages of a server over engine: the registry's counters with the
// engine's database, and the health of that database.
Pages endpoint_pages(StatementEngine &engine);

class MetricsEndpoint {
 public:
  // client_timeout_ms: how long a client may take for its request and answer.
  explicit MetricsEndpoint(Pages pages, int client_timeout_ms = kClientTimeoutMs)
      : pages_(std::move(pages)), client_timeout_(client_timeout_ms) {}
  ~MetricsEndpoint() { stop(); }
  MetricsEndpoint(const MetricsEndpoint &) = delete;
  MetricsEndpoint &operator=(const MetricsEndpoint &) = delete;

  // Listens on host:port (port 0: any free port) and starts serving.
  bool start(const std::string &host, uint16_t port, std::string *error);
  uint16_t port() const { return listener_.port(); }
  void stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    router::net::Socket socket;
    Clock::time_point deadline;
    std::string received;
    std::string answer;  // once the request is read
    size_t sent = 0;
  };
  void run();
  void accept_waiting(Clock::time_point now);
  // False once the client is done with (answered, gone or broken).
  bool advance(Client &c);

  Pages pages_;
  std::chrono::milliseconds client_timeout_;
  router::net::Listener listener_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::list<Client> clients_;  // the thread's own, as is the pause below
  Clock::time_point accept_paused_until_;
};

}  // namespace tarn::host::metrics

#endif
