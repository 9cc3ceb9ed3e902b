// The socket layer on POSIX.
#include "socket_layer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarn::router::net::layer {

bool start() { return true; }

intptr_t open_socket(int family, int type, int protocol) {
  const int s = ::socket(family, type, protocol);
  return s >= 0 ? s : -1;
}

void close_socket(intptr_t s) { ::close(static_cast<int>(s)); }

// Reads the current flags first so that only O_NONBLOCK changes and the descriptor's other flags
// survive.
bool set_blocking(intptr_t s, bool blocking) {
  const int flags = fcntl(static_cast<int>(s), F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(static_cast<int>(s), F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool connect_in_progress() { return errno == EINPROGRESS; }

std::string last_error_text() { return std::strerror(errno); }

// A result of 1 also covers an error or hang-up, which poll reports unasked; the next call on the
// socket then reveals which it is. Signals do not end the wait.
int wait_socket(intptr_t s, bool for_write, int timeout_ms) {
  pollfd p{static_cast<int>(s), static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    return n == 0 ? 0 : 1;
  }
}

// A result of 0 is passed on as the partner's orderly end of the stream, distinct from -1.
long receive(intptr_t s, uint8_t *buffer, int n) {
  for (;;) {
    const long got = ::recv(static_cast<int>(s), buffer, static_cast<size_t>(n), 0);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : got;
  }
}

long send(intptr_t s, const uint8_t *data, int n) {
  for (;;) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by default
    // ends the process.
    const long sent = ::send(static_cast<int>(s), data, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent;
  }
}

void set_send_timeout(intptr_t s, int timeout_ms) {
  // Splits into seconds and microseconds: 2500 ms gives 2 and 500000. A timeout of 0 means no
  // limit.
  timeval t{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(static_cast<int>(s), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// The descriptor stays open, so its number cannot be reused until close_socket.
void shutdown_both(intptr_t s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }

void reuse_address(intptr_t s) {
  int one = 1;
  setsockopt(static_cast<int>(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

}  // namespace tarn::router::net::layer
