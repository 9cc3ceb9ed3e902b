#include "net.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tarn::router::net {
namespace {

#ifdef _WIN32
using Native = SOCKET;
Native native(intptr_t h) { return static_cast<SOCKET>(h); }
void close_native(Native s) { closesocket(s); }
bool set_blocking(Native s, bool blocking) {
  u_long mode = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &mode) == 0;
}
bool connect_in_progress() { return WSAGetLastError() == WSAEWOULDBLOCK; }
std::string last_error_text() { return "socket error " + std::to_string(WSAGetLastError()); }
#else
using Native = int;
Native native(intptr_t h) { return static_cast<int>(h); }
void close_native(Native s) { ::close(s); }
bool set_blocking(Native s, bool blocking) {
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}
bool connect_in_progress() { return errno == EINPROGRESS; }
std::string last_error_text() { return std::strerror(errno); }
#endif

// Waits for one socket to become readable (or writable); 1 ready, 0 timeout, -1 failure.
int wait_socket(Native s, bool for_write, int timeout_ms) {
#ifdef _WIN32
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  fd_set err;
  FD_ZERO(&err);
  FD_SET(s, &err);
  const int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, &err,
                       timeout_ms < 0 ? nullptr : &tv);
  if (n == SOCKET_ERROR) return -1;
  if (n == 0) return 0;
  // A failed connect shows in the exception set; a reader sees it on recv.
  return FD_ISSET(s, &set) || !for_write ? 1 : -1;
#else
  pollfd p{s, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    return n == 0 ? 0 : 1;
  }
#endif
}

void set_no_delay(Native s) {
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
}

}  // namespace

bool startup() {
#ifdef _WIN32
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
#else
  return true;
#endif
}

Socket &Socket::operator=(Socket &&other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

int Socket::wait_readable(int timeout_ms) const {
  if (!valid()) return -1;
  return wait_socket(native(handle_.load()), false, timeout_ms);
}

long Socket::read_some(uint8_t *buffer, size_t n) const {
  if (!valid()) return -1;
  for (;;) {
    const int chunk = static_cast<int>(n > 1 << 20 ? 1 << 20 : n);
    const int got = ::recv(native(handle_.load()), reinterpret_cast<char *>(buffer), chunk, 0);
#ifndef _WIN32
    if (got < 0 && errno == EINTR) continue;
#endif
    return got < 0 ? -1 : got;
  }
}

bool Socket::write_all(const uint8_t *data, size_t n) const {
  if (!valid()) return false;
  while (n > 0) {
    const int chunk = static_cast<int>(n > 1 << 20 ? 1 << 20 : n);
#ifdef _WIN32
    const int sent = ::send(native(handle_.load()), reinterpret_cast<const char *>(data), chunk, 0);
#else
    const int sent = static_cast<int>(::send(native(handle_.load()), data, chunk, MSG_NOSIGNAL));
    if (sent < 0 && errno == EINTR) continue;
#endif
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

void Socket::set_send_timeout(int timeout_ms) const {
  if (!valid()) return;
#ifdef _WIN32
  DWORD t = static_cast<DWORD>(timeout_ms);
  setsockopt(native(handle_.load()), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&t), sizeof t);
#else
  timeval t{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(native(handle_.load()), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
#endif
}

void Socket::shutdown_both() const {
  if (!valid()) return;
#ifdef _WIN32
  ::shutdown(native(handle_.load()), SD_BOTH);
#else
  ::shutdown(native(handle_.load()), SHUT_RDWR);
#endif
}

void Socket::close() {
  const intptr_t h = handle_.exchange(kInvalid);
  if (h != kInvalid) close_native(native(h));
}

intptr_t Socket::release() { return handle_.exchange(kInvalid); }

Socket connect_tcp(const std::string &host, uint16_t port, int timeout_ms, std::string *error) {
  if (!startup()) {
    *error = "the socket layer could not be started";
    return Socket();
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    *error = "unknown host " + host;
    return Socket();
  }
  const Native s = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  Socket sock(static_cast<intptr_t>(s));
#ifdef _WIN32
  const bool made = s != INVALID_SOCKET;
#else
  const bool made = s >= 0;
#endif
  if (!made) {
    freeaddrinfo(found);
    *error = last_error_text();
    return Socket();
  }
  set_blocking(s, false);
  const int rc = ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (rc != 0) {
    if (!connect_in_progress()) {
      *error = "connect failed: " + last_error_text();
      return Socket();
    }
    if (wait_socket(s, true, timeout_ms) != 1) {
      *error = "connect to " + host + ":" + service + " failed or timed out";
      return Socket();
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&so_error), &len);
    if (so_error != 0) {
      *error = "connect to " + host + ":" + service + " refused";
      return Socket();
    }
  }
  set_blocking(s, true);
  set_no_delay(s);
  return sock;
}

bool Listener::open(const std::string &host, uint16_t port, std::string *error) {
  if (!startup()) {
    *error = "the socket layer could not be started";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    *error = "not an IPv4 address: " + host;
    return false;
  }
  sockaddr_in addr;
  std::memcpy(&addr, found->ai_addr, sizeof addr);
  freeaddrinfo(found);
  addr.sin_port = htons(port);
  const Native s = ::socket(AF_INET, SOCK_STREAM, 0);
  socket_ = Socket(static_cast<intptr_t>(s));
  if (!socket_.valid()) {
    *error = last_error_text();
    return false;
  }
#ifndef _WIN32
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
  if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 128) != 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + last_error_text();
    socket_.close();
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return true;
}

Socket Listener::accept(int timeout_ms) {
  if (socket_.wait_readable(timeout_ms) != 1) return Socket();
  const Native s = ::accept(native(socket_.handle()), nullptr, nullptr);
  Socket sock(static_cast<intptr_t>(s));
  if (sock.valid()) set_no_delay(s);
  return sock;
}

bool split_address(const std::string &address, std::string *host, uint16_t *port) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
  const std::string digits = address.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  if (value > 65535) return false;
  *host = address.substr(0, colon);
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace tarn::router::net
