// The POSIX socket headers.
#ifndef TARN_PLATFORM_ROUTER_POSIX_SOCKET_API_H
#define TARN_PLATFORM_ROUTER_POSIX_SOCKET_API_H

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#endif
