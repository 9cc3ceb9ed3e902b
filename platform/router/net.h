// TCP sockets for the conversation engine: POSIX sockets natively, Winsock in
// the Windows build. Blocking sockets; reads are preceded by a readiness wait.
#ifndef TARN_PLATFORM_ROUTER_NET_H
#define TARN_PLATFORM_ROUTER_NET_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarn::router::net {

// Starts the socket layer once per process (Winsock); true when usable.
bool startup();

// A secure channel (TLS) over a connected socket: what the socket's reads
// and writes go through once it is attached (tls.h makes them).
class SecureChannel {
 public:
  virtual ~SecureChannel() = default;
  // As Socket::wait_readable, for decrypted bytes.
  virtual int wait_readable(intptr_t s, int timeout_ms) = 0;
  // As Socket::read_some: decrypted bytes, 0 at the end, -1 on failure.
  virtual long read_some(intptr_t s, uint8_t *buffer, size_t n) = 0;
  virtual bool write_all(intptr_t s, const uint8_t *data, size_t n) = 0;
};

class Socket {
 public:
  Socket() = default;
  explicit Socket(intptr_t handle) : handle_(handle) {}
  Socket(Socket &&other) noexcept : secure_(std::move(other.secure_)), handle_(other.release()) {}
  Socket &operator=(Socket &&other) noexcept;
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  ~Socket() { close(); }

  bool valid() const { return handle_.load() != kInvalid; }
  intptr_t handle() const { return handle_.load(); }
  // Waits up to timeout_ms (negative: for ever) for bytes or the end of the
  // stream. 1 readable, 0 timed out, -1 failure.
  int wait_readable(int timeout_ms) const;
  // Reads at most n bytes: the count, 0 at the end of the stream, -1 on failure.
  long read_some(uint8_t *buffer, size_t n) const;
  // Writes everything; false when the connection failed or the send timed out.
  bool write_all(const uint8_t *data, size_t n) const;
  // Sends of more than timeout_ms fail (a partner that stopped reading).
  void set_send_timeout(int timeout_ms) const;
  // Ends both directions; a thread blocked on the socket wakes up.
  void shutdown_both() const;
  void close();
  intptr_t release();
  // From now on reads and writes go through the channel.
  void attach(std::unique_ptr<SecureChannel> channel) { secure_ = std::move(channel); }
  bool secured() const { return secure_ != nullptr; }
  // The partner's address as "A.B.C.D:PORT"; "" when unknown.
  std::string peer_address() const;

 private:
  static constexpr intptr_t kInvalid = -1;
  std::unique_ptr<SecureChannel> secure_;
  // Atomic so that shutdown_both may come from another thread while the
  // owner closes.
  std::atomic<intptr_t> handle_{kInvalid};
};

// Connects to host:port (numeric IPv4 address or a name) within timeout_ms.
Socket connect_tcp(const std::string &host, uint16_t port, int timeout_ms, std::string *error);

class Listener {
 public:
  // Binds host:port (port 0: any free port) and listens.
  bool open(const std::string &host, uint16_t port, std::string *error);
  uint16_t port() const { return port_; }
  // The listening socket, for a caller that waits on it among others.
  intptr_t handle() const { return socket_.handle(); }
  // Waits up to timeout_ms for a connection; an invalid socket when none came.
  Socket accept(int timeout_ms);
  void close() { socket_.close(); }
  // Makes a blocked accept return (for shutting down from another thread).
  void shutdown() const { socket_.shutdown_both(); }

 private:
  Socket socket_;
  uint16_t port_ = 0;
};

// Splits "HOST:PORT"; false when malformed.
bool split_address(const std::string &address, std::string *host, uint16_t *port);

}  // namespace tarn::router::net

#endif
