// The socket layer on Winsock.
#include "socket_layer.h"

namespace tarn::router::net::layer {
namespace {

// Carries out the router's socket calls on Winsock, passing handles as intptr_t so that callers
// need no Winsock types; native() turns them back. start() must succeed before the others are
// used. After a failure the reason is read from the thread's last Winsock error, so it has to be
// fetched before another socket call replaces it.
SOCKET native(intptr_t s) { return static_cast<SOCKET>(s); }

}  // namespace

bool start() {
  // The static is initialised once, even with several threads calling, and its result is kept: a
  // failed start is not tried again.
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

intptr_t open_socket(int family, int type, int protocol) {
  const SOCKET s = ::socket(family, type, protocol);
  return s != INVALID_SOCKET ? static_cast<intptr_t>(s) : -1;
}

void close_socket(intptr_t s) { closesocket(native(s)); }

bool set_blocking(intptr_t s, bool blocking) {
  u_long mode = blocking ? 0 : 1;
  return ioctlsocket(native(s), FIONBIO, &mode) == 0;
}

bool connect_in_progress() { return WSAGetLastError() == WSAEWOULDBLOCK; }

std::string last_error_text() { return "socket error " + std::to_string(WSAGetLastError()); }

int wait_socket(intptr_t s, bool for_write, int timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(native(s), &set);
  // 1500 ms becomes 1 s and 500000 microseconds. A negative timeout passes no timeval below, which
  // waits without limit.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  fd_set err;
  FD_ZERO(&err);
  FD_SET(native(s), &err);
  // Winsock ignores the first argument, so 0 will do.
  const int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, &err, timeout_ms < 0 ? nullptr : &tv);
  if (n == SOCKET_ERROR) return -1;
  if (n == 0) return 0;
  // A failed connect shows in the exception set; a reader sees it on recv.
  return FD_ISSET(native(s), &set) || !for_write ? 1 : -1;
}

long receive(intptr_t s, uint8_t *buffer, int n) {
  const int got = ::recv(native(s), reinterpret_cast<char *>(buffer), n, 0);
  return got < 0 ? -1 : got;
}

long send(intptr_t s, const uint8_t *data, int n) {
  return ::send(native(s), reinterpret_cast<const char *>(data), n, 0);
}

void set_send_timeout(intptr_t s, int timeout_ms) {
  DWORD t = static_cast<DWORD>(timeout_ms);
  setsockopt(native(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&t), sizeof t);
}

void shutdown_both(intptr_t s) { ::shutdown(native(s), SD_BOTH); }

void reuse_address(intptr_t) {}

}  // namespace tarn::router::net::layer
