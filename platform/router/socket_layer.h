// The socket calls that differ between Winsock and POSIX, one file of them
// for each (win32/socket_layer.cpp, posix/socket_layer.cpp); net.cpp
// builds sockets, listeners and connections on them. Sockets are held as
// intptr_t, invalid as -1.
#ifndef TARN_PLATFORM_ROUTER_SOCKET_LAYER_H
#define TARN_PLATFORM_ROUTER_SOCKET_LAYER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "socket_api.h"

namespace tarn::router::net::layer {

// Starts the socket layer once; false when it cannot be started.
bool start();
// A new socket, or -1.
intptr_t open_socket(int family, int type, int protocol);
void close_socket(intptr_t s);
bool set_blocking(intptr_t s, bool blocking);
// After a non-blocking connect that did not complete at once: it goes on.
bool connect_in_progress();
std::string last_error_text();
// Waits for the socket to become readable (or writable); 1 ready, 0 timeout, -1 failure.
int wait_socket(intptr_t s, bool for_write, int timeout_ms);
// One receive or send of at most `n` bytes, interrupted calls repeated;
// the bytes moved, or -1 (0 from receive: the peer closed).
long receive(intptr_t s, uint8_t *buffer, int n);
long send(intptr_t s, const uint8_t *data, int n);
void set_send_timeout(intptr_t s, int timeout_ms);
void shutdown_both(intptr_t s);
// A listener may take its address again at once after a restart.
void reuse_address(intptr_t s);

}  // namespace tarn::router::net::layer

#endif
