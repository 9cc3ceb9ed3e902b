/*
 * Opens, accepts, reads and writes TCP connections over IPv4. connect_tcp and Listener::accept
 * hand back a Socket that owns its handle and closes it when destroyed, so a failure shows as an
 * invalid Socket. Reads, writes and readiness waits go to the attached secure channel when there
 * is one, otherwise to the socket layer. connect_tcp and Listener::open start that layer
 * themselves before their first socket call.
 */
#include "net.h"

#include <cstdlib>
#include <cstring>

#include "socket_layer.h"

namespace tarn::router::net {
namespace {

using layer::last_error_text;
using layer::set_blocking;
using layer::wait_socket;

void set_no_delay(intptr_t s) {
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
}

}  // namespace

bool startup() { return layer::start(); }

Socket &Socket::operator=(Socket &&other) noexcept {
  if (this != &other) {
    // The old handle must be closed first, since taking over the other one overwrites it.
    close();
    secure_ = std::move(other.secure_);
    handle_ = other.release();
  }
  return *this;
}

int Socket::wait_readable(int timeout_ms) const {
  if (!valid()) return -1;
  // The channel has to answer here: it may already hold decrypted bytes while the socket itself is
  // quiet.
  if (secure_) return secure_->wait_readable(handle_.load(), timeout_ms);
  return wait_socket(handle_.load(), false, timeout_ms);
}

long Socket::read_some(uint8_t *buffer, size_t n) const {
  if (!valid()) return -1;
  if (secure_) return secure_->read_some(handle_.load(), buffer, n);
  const int chunk = static_cast<int>(n > 1 << 20 ? 1 << 20 : n);
  return layer::receive(handle_.load(), buffer, chunk);
}

bool Socket::write_all(const uint8_t *data, size_t n) const {
  if (!valid()) return false;
  if (secure_) return secure_->write_all(handle_.load(), data, n);
  while (n > 0) {
    // A send may take fewer bytes than asked, so the loop moves on by what was sent. Chunks stop
    // at 1 MiB to fit an int: 3000000 bytes are offered as 1048576, 1048576 and 902848 when each
    // send is complete.
    const int chunk = static_cast<int>(n > 1 << 20 ? 1 << 20 : n);
    const long sent = layer::send(handle_.load(), data, chunk);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

void Socket::set_send_timeout(int timeout_ms) const {
  if (!valid()) return;
  layer::set_send_timeout(handle_.load(), timeout_ms);
}

void Socket::shutdown_both() const {
  if (!valid()) return;
  layer::shutdown_both(handle_.load());
}

void Socket::close() {
  // The exchange lets one caller only obtain the handle, so a second close, or the destructor
  // after release(), closes nothing.
  const intptr_t h = handle_.exchange(kInvalid);
  if (h != kInvalid) layer::close_socket(h);
  secure_.reset();
}

std::string Socket::peer_address() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (!valid() || getpeername(handle_.load(), reinterpret_cast<sockaddr *>(&addr), &len) != 0 ||
      addr.sin_family != AF_INET)
    return std::string();
  // The address is stored in network order, so its first byte is the first number on any machine.
  const uint8_t *a = reinterpret_cast<const uint8_t *>(&addr.sin_addr);
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]) +
         ":" + std::to_string(ntohs(addr.sin_port));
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
  const intptr_t s = layer::open_socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  // From here sock owns s, and each early return below closes it.
  Socket sock(s);
  if (!sock.valid()) {
    freeaddrinfo(found);
    *error = last_error_text();
    return Socket();
  }
  // Non-blocking only while connecting, so that timeout_ms limits the wait and not the system's
  // own connect timeout.
  set_blocking(s, false);
  const int rc = ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (rc != 0) {
    if (!layer::connect_in_progress()) {
      *error = "connect failed: " + last_error_text();
      return Socket();
    }
    if (wait_socket(s, true, timeout_ms) != 1) {
      *error = "connect to " + host + ":" + service + " failed or timed out";
      return Socket();
    }
    // The wait also ends when the connection was refused; SO_ERROR tells which of the two
    // happened.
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
  // AI_NUMERICHOST refuses host names without looking them up.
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
  const intptr_t s = layer::open_socket(AF_INET, SOCK_STREAM, 0);
  // The assignment closes a listener opened earlier, before the bind below, so that it does not
  // hold the same port.
  socket_ = Socket(s);
  if (!socket_.valid()) {
    *error = last_error_text();
    return false;
  }
  layer::reuse_address(s);
  if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 128) != 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + last_error_text();
    socket_.close();
    return false;
  }
  socklen_t len = sizeof addr;
  // With port 0 the system picks the port, and only getsockname tells which one.
  getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return true;
}

Socket Listener::accept(int timeout_ms) {
  if (socket_.wait_readable(timeout_ms) != 1) return Socket();
  const intptr_t s = static_cast<intptr_t>(::accept(socket_.handle(), nullptr, nullptr));
  Socket sock(s);
  if (sock.valid()) set_no_delay(s);
  return sock;
}

bool split_address(const std::string &address, std::string *host, uint16_t *port) {
  // The last colon divides the text. At most five digits keep strtol far from overflow, and the
  // range check then refuses 70000. Port 0 passes, as a listener may ask for it; the outputs are
  // written only on success.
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
