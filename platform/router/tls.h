// TLS over a connected socket: the PC side verifies the host's certificate
// against a CA file or a pinned fingerprint; the host side (POSIX only)
// serves a certificate and its key. TLS 1.2 is the lowest version either
// side speaks. OpenSSL natively (posix/tls.cpp), SChannel through SSPI on
// Windows (win32/tls.cpp).
#ifndef TARN_PLATFORM_ROUTER_TLS_H
#define TARN_PLATFORM_ROUTER_TLS_H

#include <memory>
#include <string>

#include "net.h"

namespace tarn::router::tls {

// How the PC knows the host's certificate. One of the two is set.
struct Trust {
  std::string ca_file;  // PEM: the host's certificate must chain to one of these and name the host
  std::string sha256;   // 64 lower-case hexadecimal digits: the certificate itself
};

// "ca:FILE" or "sha256:HEX" (pairs of digits may be separated by colons, as
// `openssl x509 -fingerprint -sha256` prints them); false when neither.
bool parse_trust(const std::string &text, Trust *trust);

// Runs the handshake as the client of host_name (the name or address the
// connection was made to, which the certificate must carry when verified
// by a CA file) and attaches the channel to the socket. False with *error
// (the reason, for a person) when the handshake failed or the certificate
// was not accepted; the socket is then to be closed.
bool connect(net::Socket &socket, const std::string &host_name, const Trust &trust, int timeout_ms, std::string *error);

#ifndef _WIN32
// The host's certificate and key, loaded once and shared by every connection.
class ServerContext {
 public:
  ServerContext();
  ~ServerContext();
  ServerContext(const ServerContext &) = delete;
  ServerContext &operator=(const ServerContext &) = delete;

  // PEM files: the certificate (followed by its chain, if any) and its key.
  bool load(const std::string &cert_file, const std::string &key_file, std::string *error);
  // Runs the handshake as the server and attaches the channel to the socket.
  bool accept(net::Socket &socket, int timeout_ms, std::string *error) const;

  // A server handshake driven a step at a time by a caller that waits for
  // the socket itself, so that one thread can lead many handshakes.
  class Handshake {
   public:
    enum class Step { Waiting, Done, Failed };
    virtual ~Handshake() = default;
    // Takes what has arrived on the socket without waiting; Done once the
    // channel is attached to it, Failed with *error when the handshake or
    // the connection failed.
    virtual Step step(net::Socket &socket, std::string *error) = 0;
  };
  std::unique_ptr<Handshake> begin_accept() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
#endif

}  // namespace tarn::router::tls

#endif
