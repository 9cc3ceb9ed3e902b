// The Winsock headers.
#ifndef TARN_PLATFORM_ROUTER_WIN32_SOCKET_API_H
#define TARN_PLATFORM_ROUTER_WIN32_SOCKET_API_H

#include <winsock2.h>
#include <ws2tcpip.h>

#endif
