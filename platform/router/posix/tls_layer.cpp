// TLS with OpenSSL. The engine works on memory buffers and this file moves
// the bytes between them and the socket, so that a wait for readable data
// is a wait for decrypted bytes (TLS records that carry none, such as
// session tickets, do not make the socket look readable to the caller).
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <vector>

#include "decrypted_bytes.h"
#include "socket_layer.h"
#include "tls.h"

namespace tarn::router::tls {
namespace {

namespace layer = net::layer;
using Clock = std::chrono::steady_clock;

// Never negative, because a negative timeout means waiting without limit in the waits below.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reports the oldest queued error and empties the queue, since a leftover entry would mislead a
// later SSL_get_error on this thread.
std::string openssl_error(const char *what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// One TLS connection. Incoming bytes go from the socket through pull into in_, and decrypt turns
// them into plain_, from which reads are served. Outgoing bytes go through SSL_write into out_,
// and flush sends them. The socket handle comes with each call and is not owned here.
class Channel : public net::SecureChannel {
 public:
  explicit Channel(SSL *ssl) : ssl_(ssl), in_(BIO_new(BIO_s_mem())), out_(BIO_new(BIO_s_mem())) {
    BIO_set_mem_eof_return(in_, -1);  // an empty input buffer means "wait", not the end
    // The SSL takes ownership of both buffers, so the SSL_free in the destructor frees them too
    // and nothing else may.
    SSL_set_bio(ssl_, in_, out_);
  }
  ~Channel() override { SSL_free(ssl_); }

  enum class Progress { Done, NeedsInput, Failed };

  // Runs the handshake as far as the bytes the engine holds allow.
  Progress advance_handshake(intptr_t s, std::string *error) {
    const int rc = SSL_do_handshake(ssl_);
    // The reason must be fetched right after the handshake call, before other OpenSSL calls touch
    // the error queue it consults.
    const int reason = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, rc);
    // Whatever the engine wrote goes out, its alert on failure too.
    if (!flush(s) && reason == SSL_ERROR_NONE) {
      *error = "the connection failed during the TLS handshake";
      return Progress::Failed;
    }
    if (reason == SSL_ERROR_NONE) return Progress::Done;
    if (reason != SSL_ERROR_WANT_READ) {
      // A refused certificate is looked for first, as it tells a person more than the general
      // handshake error.
      const long verify = SSL_get_verify_result(ssl_);
      *error = verify != X509_V_OK ? std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify)
                                   : openssl_error("TLS handshake failed");
      return Progress::Failed;
    }
    return Progress::NeedsInput;
  }

  // Takes what the socket holds into the engine without waiting: 1 bytes
  // came, 0 none, -1 the connection ended or failed.
  int take_available(intptr_t s) { return pull(s, 0); }

  // Runs the handshake to its end within timeout_ms.
  bool handshake(intptr_t s, int timeout_ms, std::string *error) {
    // One deadline covers all rounds: with 30000 ms allowed and 12000 used, the next pull waits
    // 18000 at most.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      // The engine runs before any wait, because a client has to send the first message; a server
      // just asks for input here.
      const Progress progress = advance_handshake(s, error);
      if (progress != Progress::NeedsInput) return progress == Progress::Done;
      const int got = pull(s, remaining_ms(deadline));
      if (got <= 0) {
        *error = got == 0 ? "no TLS handshake in time" : "the connection ended during the TLS handshake";
        return false;
      }
    }
  }

  SSL *ssl() const { return ssl_; }

  int wait_readable(intptr_t s, int timeout_ms) override {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      // Decrypting comes before waiting: whole records may have come in with an earlier read, and
      // the socket would not become readable for them again.
      decrypt(s);
      // The end counts as readable, as it does on a plain socket, so the caller goes on to read
      // and learns of it.
      if (!plain_.empty() || ended_) return 1;
      // A record without data brings the loop back here with less time: if a session ticket comes
      // 200 ms into a wait of 1000, 800 ms remain.
      const int ready = layer::wait_socket(s, false, timeout_ms < 0 ? -1 : remaining_ms(deadline));
      if (ready <= 0) return ready;
      if (pull(s, 0) < 0) ended_ = true;  // the caller's read tells the end
    }
  }

  long read_some(intptr_t s, uint8_t *buffer, size_t n) override {
    // With nothing decrypted this blocks without limit; callers that need a timeout call
    // wait_readable first.
    if (plain_.empty() && !ended_ && wait_readable(s, -1) < 0) return -1;
    // Reached only once plain_ is drained, so data that came ahead of the end is delivered before
    // the end is told.
    if (plain_.empty()) return failed_ ? -1 : 0;
    return static_cast<long>(plain_.take(buffer, n));
  }

  bool write_all(intptr_t s, const uint8_t *data, size_t n) override {
    while (n > 0) {
      // 16384 bytes is the most a TLS record carries, so each chunk fits one record: 40000 bytes
      // go as 16384, 16384 and 7232. Flushing after each keeps out_ small.
      const int chunk = static_cast<int>(n > 16384 ? 16384 : n);
      if (SSL_write(ssl_, data, chunk) != chunk) return false;
      if (!flush(s)) return false;
      data += chunk;
      n -= static_cast<size_t>(chunk);
    }
    return true;
  }

 private:
  // Sends what the engine has written.
  bool flush(intptr_t s) {
    char buffer[16384];
    int n;
    // n is first the count taken from out_ and then what is left to send, since a send may take
    // only part. An empty out_ ends the outer loop.
    while ((n = BIO_read(out_, buffer, sizeof buffer)) > 0) {
      const uint8_t *p = reinterpret_cast<const uint8_t *>(buffer);
      while (n > 0) {
        const long sent = layer::send(s, p, n);
        if (sent <= 0) return false;
        p += sent;
        n -= static_cast<int>(sent);
      }
    }
    return true;
  }

  // One read from the socket into the engine: 1 bytes came, 0 none in
  // time, -1 the connection ended or failed.
  int pull(intptr_t s, int timeout_ms) {
    // A timeout of 0 only polls, which is how take_available and wait_readable avoid blocking
    // here.
    const int ready = layer::wait_socket(s, false, timeout_ms);
    if (ready <= 0) return ready;
    uint8_t buffer[16384];
    const long n = layer::receive(s, buffer, sizeof buffer);
    // A receive of 0 is the orderly end of the TCP stream; it is reported like a failure, since no
    // more input can come.
    if (n <= 0) return -1;
    BIO_write(in_, buffer, static_cast<int>(n));
    return 1;
  }

  // Decrypts whatever whole records the engine holds.
  void decrypt(intptr_t s) {
    uint8_t buffer[16384];
    while (!ended_) {
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n > 0) {
        plain_.add(buffer, n);
        continue;
      }
      const int reason = SSL_get_error(ssl_, n);
      // The rest of a partial record is still to come; what is there stays in the engine until the
      // next pull.
      if (reason == SSL_ERROR_WANT_READ) break;
      ended_ = true;
      // SSL_ERROR_ZERO_RETURN means that the partner sent close_notify.
      failed_ = reason != SSL_ERROR_ZERO_RETURN;
      ERR_clear_error();
    }
    flush(s);  // a key update may want an answer
  }

  SSL *ssl_;
  BIO *in_;
  BIO *out_;
  DecryptedBytes plain_;
  bool ended_ = false;   // close_notify, or the connection ended
  bool failed_ = false;  // not by close_notify
};

// SHA-256 of the certificate in lower-case hex, two digits a byte: 0xAF gives "af", 64 digits in
// all. check_pin compares the text exactly, so a pin must be lower-case and without separators.
std::string hex_digest(X509 *cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!X509_digest(cert, EVP_sha256(), digest, &n)) return std::string();
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < n; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

// A pinned certificate is the one whose fingerprint was named, and is in
// its validity period.
bool check_pin(SSL *ssl, const std::string &sha256, std::string *error) {
  // This call adds a reference, so each path after the null check must reach the X509_free below.
  X509 *cert = SSL_get1_peer_certificate(ssl);
  if (!cert) {
    *error = "the host sent no certificate";
    return false;
  }
  bool ok = false;
  // X509_cmp_current_time gives 0 for a time it cannot read; both date tests count 0 as a refusal.
  if (hex_digest(cert) != sha256)
    *error = "certificate not accepted: its fingerprint is not the one pinned for this system";
  else if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0)
    *error = "certificate not accepted: certificate is not yet valid";
  else if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0)
    *error = "certificate not accepted: certificate has expired";
  else
    ok = true;
  X509_free(cert);
  return ok;
}

// Only tells addresses from names, by digits and dots; it does not check that the address is well
// formed.
bool is_ip_address(const std::string &host) {
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

// Trust comes either from a CA file, checked by OpenSSL during the handshake together with the
// host name or address, or from a pinned fingerprint, checked by check_pin afterwards. The channel
// is attached only once that has passed. On false the socket has no channel and is part-way
// through a handshake, so the caller must drop it.
bool connect(net::Socket &socket, const std::string &host_name, const Trust &trust, int timeout_ms,
             std::string *error) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    *error = openssl_error("TLS could not be started");
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (trust.sha256.empty()) {
    if (SSL_CTX_load_verify_locations(ctx, trust.ca_file.c_str(), nullptr) != 1) {
      *error = openssl_error(("cannot read the CA file " + trust.ca_file).c_str());
      SSL_CTX_free(ctx);
      return false;
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  } else {
    // OpenSSL's own verdict is set aside for a pin, which may name a self-signed certificate;
    // check_pin decides below.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  }
  SSL *ssl = SSL_new(ctx);
  SSL_CTX_free(ctx);  // the connection holds its own reference
  if (!ssl) {
    *error = openssl_error("TLS could not be started");
    return false;
  }
  if (is_ip_address(host_name)) {
    // An address is matched against the IP entries of the certificate, not its DNS names.
    if (trust.sha256.empty()) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host_name.c_str());
  } else {
    // Tells the host which name is wanted, so that it can choose a certificate; the extension
    // carries names only, not addresses.
    SSL_set_tlsext_host_name(ssl, host_name.c_str());
    if (trust.sha256.empty()) SSL_set1_host(ssl, host_name.c_str());
  }
  SSL_set_connect_state(ssl);
  // The channel owns ssl from here, so the early returns free it.
  auto channel = std::make_unique<Channel>(ssl);
  if (!channel->handshake(socket.handle(), timeout_ms, error)) return false;
  if (!trust.sha256.empty() && !check_pin(channel->ssl(), trust.sha256, error)) return false;
  socket.attach(std::move(channel));
  return true;
}

struct ServerContext::Impl {
  SSL_CTX *ctx = nullptr;
  // SSL_CTX_free accepts null, so a context that was never loaded can be destroyed.
  ~Impl() { SSL_CTX_free(ctx); }
};

ServerContext::ServerContext() : impl_(std::make_unique<Impl>()) {}
ServerContext::~ServerContext() = default;

// Builds the new context aside and swaps it in only when certificate and key are read and match,
// so a failed reload leaves the former one in use.
bool ServerContext::load(const std::string &cert_file, const std::string &key_file, std::string *error) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) {
    *error = openssl_error("TLS could not be started");
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_num_tickets(ctx, 0);  // no resumption: nothing is sent after the handshake
  if (SSL_CTX_use_certificate_chain_file(ctx, cert_file.c_str()) != 1) {
    *error = openssl_error(("cannot read the certificate " + cert_file).c_str());
  } else if (SSL_CTX_use_PrivateKey_file(ctx, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = openssl_error(("cannot read the key " + key_file).c_str());
  } else if (SSL_CTX_check_private_key(ctx) != 1) {
    *error = "the key " + key_file + " does not belong to the certificate " + cert_file;
  } else {
    // Connections begun with the old context hold their own references to it and go on.
    SSL_CTX_free(impl_->ctx);
    impl_->ctx = ctx;
    return true;
  }
  SSL_CTX_free(ctx);
  return false;
}

namespace {

// A server handshake for a caller that serves many sockets: step never waits, and is called again
// when the socket has become readable. A null channel means that the setup failed, which the first
// step reports.
class SteppedHandshake : public ServerContext::Handshake {
 public:
  explicit SteppedHandshake(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}

  Step step(net::Socket &socket, std::string *error) override {
    if (!channel_) {
      *error = "TLS could not be started";
      return Step::Failed;
    }
    // Goes on until the socket is empty or the handshake is decided, since bytes already taken
    // into the engine would not wake the caller again.
    for (;;) {
      const Channel::Progress progress = channel_->advance_handshake(socket.handle(), error);
      if (progress == Channel::Progress::Done) {
        // The channel now belongs to the socket; a further step would find none and fail.
        socket.attach(std::move(channel_));
        return Step::Done;
      }
      if (progress == Channel::Progress::Failed) return Step::Failed;
      const int got = channel_->take_available(socket.handle());
      if (got == 0) return Step::Waiting;
      if (got < 0) {
        *error = "the connection ended during the TLS handshake";
        return Step::Failed;
      }
    }
  }

 private:
  std::unique_ptr<Channel> channel_;
};

}  // namespace

std::unique_ptr<ServerContext::Handshake> ServerContext::begin_accept() const {
  SSL *ssl = impl_->ctx ? SSL_new(impl_->ctx) : nullptr;
  // The caller gets an object even without a loaded certificate, and learns of the failure from
  // step.
  if (!ssl) return std::make_unique<SteppedHandshake>(nullptr);
  SSL_set_accept_state(ssl);
  return std::make_unique<SteppedHandshake>(std::make_unique<Channel>(ssl));
}

// The waiting counterpart of begin_accept: blocks until the handshake ends or timeout_ms has
// passed, and attaches the channel only on success.
bool ServerContext::accept(net::Socket &socket, int timeout_ms, std::string *error) const {
  SSL *ssl = impl_->ctx ? SSL_new(impl_->ctx) : nullptr;
  if (!ssl) {
    *error = openssl_error("TLS could not be started");
    return false;
  }
  SSL_set_accept_state(ssl);
  auto channel = std::make_unique<Channel>(ssl);
  if (!channel->handshake(socket.handle(), timeout_ms, error)) return false;
  socket.attach(std::move(channel));
  return true;
}

}  // namespace tarn::router::tls
