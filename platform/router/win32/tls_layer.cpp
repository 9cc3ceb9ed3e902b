// TLS with SChannel through SSPI (the PC side only). The host's
// certificate is checked here, not by the system's stores: against the
// certificates of the CA file (one of them must have signed it), or
// against the pinned fingerprint; then its validity period and, for a CA
// file, the host name.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "decrypted_bytes.h"
#include "socket_layer.h"
#include "tls.h"

// The tree builds for Windows XP, whose headers leave SHA-256 out; the
// providers since XP SP3 (and Wine's) have it.
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)  // ALG_SID_SHA_256
#endif

namespace tarn::router::tls {
namespace {

namespace layer = net::layer;
using Clock = std::chrono::steady_clock;

// Clamps at 0 because a negative timeout means waiting without limit in wait_readable(); a
// deadline passed by 5 ms must give 0, not -5.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string status_text(const char *what, SECURITY_STATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(status));
  return std::string(what) + " (SSPI status " + code + ")";
}

// A send may take only part of the data, so the loop advances by what was accepted until nothing
// is left. The 65536 cap keeps the length within int. False means the stream broke off, possibly
// after some bytes had gone out.
bool send_all(intptr_t s, const uint8_t *data, size_t n) {
  while (n > 0) {
    const long sent = layer::send(s, data, static_cast<int>(n > 65536 ? 65536 : n));
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Appends what one read of the socket gives: 1 bytes came, 0 none in time,
// -1 the connection ended or failed.
int pull(intptr_t s, std::vector<uint8_t> &into, int timeout_ms) {
  // Waiting first bounds the receive by the timeout. A wait result of 0 or below is passed on as
  // it is, so a failed wait and an ended connection look alike to the caller.
  const int ready = layer::wait_socket(s, false, timeout_ms);
  if (ready <= 0) return ready;
  uint8_t buffer[16384];
  const long n = layer::receive(s, buffer, sizeof buffer);
  if (n <= 0) return -1;
  into.insert(into.end(), buffer, buffer + n);
  return 1;
}

// One TLS session over a socket it does not own; the handle comes in with each call. handshake()
// must succeed before the other methods are used, since they need context_ and sizes_. Received
// bytes collect in cipher_, decrypt() moves their contents to plain_, and read_some() hands them
// out.
class Channel : public net::SecureChannel {
 public:
  Channel() = default;
  // The flags record what was really obtained, so a handshake that stopped halfway releases just
  // that. The context goes before the credentials it was made from.
  ~Channel() override {
    if (have_context_) DeleteSecurityContext(&context_);
    if (have_credentials_) FreeCredentialsHandle(&credentials_);
  }

  // Trades tokens with the host until SChannel reports SEC_E_OK, then asks for the record sizes
  // that write_all() needs. Success says nothing about who the host is; connect() checks the
  // certificate afterwards. The error text is set on each path that returns false.
  bool handshake(intptr_t s, const std::string &host_name, int timeout_ms, std::string *error) {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // Manual validation tells SChannel not to judge the host's certificate, which makes
    // accept_certificate() the deciding check. The other flag keeps it from picking a client
    // certificate of the user by itself.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    SECURITY_STATUS status =
        AcquireCredentialsHandleA(nullptr, const_cast<SEC_CHAR *>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &cred,
                                  nullptr, nullptr, &credentials_, nullptr);
    if (status != SEC_E_OK) {
      *error = status_text("TLS could not be started", status);
      return false;
    }
    have_credentials_ = true;
    // One deadline covers the whole handshake. With a fresh timeout for each read, a host sending
    // a few bytes at a time could stretch it without end.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    const ULONG wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                         ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                         ISC_REQ_MANUAL_CRED_VALIDATION;
    // The handshake reads straight into cipher_, so application bytes that arrive behind its last
    // message stay there and decrypt() finds them later.
    std::vector<uint8_t> &input = cipher_;
    bool first = true;
    for (;;) {
      // Built anew each round, because reading more can move the vector's storage and SChannel
      // rewrites the buffer types. The empty second buffer is where it reports unused bytes.
      SecBuffer in_buffers[2] = {{static_cast<unsigned long>(input.size()), SECBUFFER_TOKEN, input.data()},
                                 {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc in_desc = {SECBUFFER_VERSION, 2, in_buffers};
      SecBuffer out_buffer = {0, SECBUFFER_TOKEN, nullptr};
      SecBufferDesc out_desc = {SECBUFFER_VERSION, 1, &out_buffer};
      ULONG got = 0;
      // The first call has no context and no input yet and produces the opening token; later calls
      // continue context_ with what the host sent.
      status = InitializeSecurityContextA(&credentials_, first ? nullptr : &context_,
                                          const_cast<SEC_CHAR *>(host_name.c_str()), wanted, 0, 0,
                                          first ? nullptr : &in_desc, 0, &context_, &out_desc, &got, nullptr);
      if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) have_context_ = true;
      first = false;
      // Sent before the status is looked at, since a failing step can also leave a token, an alert
      // that tells the host why. SChannel allocated the memory (ISC_REQ_ALLOCATE_MEMORY), so it is
      // freed whether or not the send worked.
      if (out_buffer.cbBuffer > 0 && out_buffer.pvBuffer) {
        const bool sent = send_all(s, static_cast<const uint8_t *>(out_buffer.pvBuffer), out_buffer.cbBuffer);
        FreeContextBuffer(out_buffer.pvBuffer);
        if (!sent) {
          *error = "the connection failed during the TLS handshake";
          return false;
        }
      }
      // Only part of a message is here. The input is kept whole and more is appended, because the
      // next call needs the message from its beginning.
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        if (!read_more(s, deadline, error)) return false;
        continue;
      }
      if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
        *error = status_text("TLS handshake failed", status);
        return false;
      }
      // Bytes beyond what this step used belong to the next.
      if (in_buffers[1].BufferType == SECBUFFER_EXTRA && in_buffers[1].cbBuffer <= input.size())
        input.erase(input.begin(), input.end() - static_cast<long>(in_buffers[1].cbBuffer));
      else
        input.clear();
      // Leaves before the read below: the host may now be waiting for our first data, and a read
      // would then run into the deadline.
      if (status == SEC_E_OK) break;
      // Leftover bytes may already hold the next message, so the socket is read only when none
      // remain.
      if (input.empty() && !read_more(s, deadline, error)) return false;
    }
    status = QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (status != SEC_E_OK) {
      *error = status_text("TLS handshake failed", status);
      return false;
    }
    return true;
  }

  // The host's certificate; null when there is none.
  PCCERT_CONTEXT peer_certificate() {
    PCCERT_CONTEXT cert = nullptr;
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK) return nullptr;
    return cert;
  }

  // Returns 1 when read_some() will not block, which includes the end of the connection, 0 when
  // the time is up and a negative value when the wait fails. A negative timeout waits without
  // limit. A readable socket is not enough, as it may carry only part of a record, so the loop
  // goes on until plain text appears or the session ends.
  int wait_readable(intptr_t s, int timeout_ms) override {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      // Comes before the wait: a whole record may already lie in cipher_ while the socket has
      // nothing more to give, and waiting first would stall on it.
      decrypt();
      if (!plain_.empty() || ended_) return 1;
      const int ready = layer::wait_socket(s, false, timeout_ms < 0 ? -1 : remaining_ms(deadline));
      if (ready <= 0) return ready;
      if (pull(s, cipher_, 0) < 0) {
        ended_ = true;  // the caller's read tells the end
        failed_ = true;
      }
    }
  }

  // Blocks until there is something to return. Plain text still held is handed out before the end
  // is told: then 0 for an orderly close by the host, -1 for a failure.
  long read_some(intptr_t s, uint8_t *buffer, size_t n) override {
    if (plain_.empty() && !ended_ && wait_readable(s, -1) < 0) return -1;
    if (plain_.empty()) return failed_ ? -1 : 0;
    return static_cast<long>(plain_.take(buffer, n));
  }

  // Cuts the data into records of at most cbMaximumMessage bytes. If that is 16384, 40000 bytes go
  // out as 16384, 16384 and 7232. After false an unknown part may have been sent, so the call
  // cannot simply be repeated.
  bool write_all(intptr_t s, const uint8_t *data, size_t n) override {
    std::vector<uint8_t> record;
    while (n > 0) {
      const size_t chunk = std::min<size_t>(n, sizes_.cbMaximumMessage);
      record.assign(sizes_.cbHeader + chunk + sizes_.cbTrailer, 0);
      // EncryptMessage works in place, so the data is copied between room for header and trailer,
      // and the caller's buffer stays unchanged.
      std::copy(data, data + chunk, record.begin() + sizes_.cbHeader);
      SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                              {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                              {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + chunk},
                              {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
      if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return false;
      // The lengths are taken from the buffers after encryption, since the trailer can turn out
      // shorter than cbTrailer; sending the whole record vector would then add stray bytes to the
      // stream.
      if (!send_all(s, record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer)) return false;
      data += chunk;
      n -= chunk;
    }
    return true;
  }

 private:
  bool read_more(intptr_t s, Clock::time_point deadline, std::string *error) {
    // A deadline already passed still gives one look at the socket with timeout 0, so bytes that
    // have arrived are used.
    const int got = pull(s, cipher_, remaining_ms(deadline));
    if (got > 0) return true;
    *error = got == 0 ? "no TLS handshake in time" : "the connection ended during the TLS handshake";
    return false;
  }

  // Decrypts whatever whole records have arrived.
  void decrypt() {
    while (!ended_ && !cipher_.empty()) {
      // DecryptMessage takes one record per call, decrypts it inside cipher_ and changes the
      // buffer types to say what lies where. The three empty buffers give it room to report
      // header, data, trailer and extra bytes.
      SecBuffer buffers[4] = {{static_cast<unsigned long>(cipher_.size()), SECBUFFER_DATA, cipher_.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
      // An incomplete record stays in cipher_ untouched until pull() appends the rest.
      if (status == SEC_E_INCOMPLETE_MESSAGE) return;
      if (status != SEC_E_OK) {
        ended_ = true;
        // Only the host's orderly close counts as a proper end; any other status, such as a
        // damaged record, makes read_some() return -1 once plain_ is empty.
        failed_ = status != SEC_I_CONTEXT_EXPIRED;  // close_notify
        return;
      }
      size_t extra = 0;
      // The data pointer leads into cipher_, so the plain text has to be passed on before the
      // erase below.
      for (const SecBuffer &b : buffers) {
        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
          const uint8_t *p = static_cast<const uint8_t *>(b.pvBuffer);
          plain_.add(p, b.cbBuffer);
        }
        if (b.BufferType == SECBUFFER_EXTRA) extra = b.cbBuffer;
      }
      if (extra > cipher_.size()) extra = 0;
      // The extra bytes are the tail of cipher_ and start the next record: with 1000 bytes held
      // and 300 extra, the first 700 go and the loop tries the 300.
      cipher_.erase(cipher_.begin(), cipher_.end() - static_cast<long>(extra));
    }
  }

  CredHandle credentials_{};
  CtxtHandle context_{};
  bool have_credentials_ = false;
  bool have_context_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<uint8_t> cipher_;  // received, not yet decrypted
  DecryptedBytes plain_;
  // Once set, nothing more is decrypted or read from the socket. failed_ tells how the session
  // ended and has a meaning only together with this flag.
  bool ended_ = false;
  bool failed_ = false;
};

// Fingerprint of the whole encoded certificate as 64 lower-case digits without separators; the
// byte 0x3A gives "3a". Any failure gives an empty string, which cannot equal a pin, as
// accept_certificate() compares only when the pin is not empty.
std::string hex_sha256(PCCERT_CONTEXT cert) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return std::string();
  std::string text;
  HCRYPTHASH hash = 0;
  BYTE digest[32];
  DWORD size = sizeof digest;
  if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    if (CryptHashData(hash, cert->pbCertEncoded, cert->cbCertEncoded, 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      static const char kDigits[] = "0123456789abcdef";
      for (DWORD i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
      }
    }
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return text;
}

// The certificates of a PEM file, in a store of their own; null when the
// file cannot be read or holds none.
HCERTSTORE load_ca_file(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (4u << 20)) text.append(buffer, n);
  std::fclose(f);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!store) return nullptr;
  static const char kBegin[] = "-----BEGIN CERTIFICATE-----", kEnd[] = "-----END CERTIFICATE-----";
  int count = 0;
  for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
    const size_t end = text.find(kEnd, at);
    if (end == std::string::npos) break;
    // sizeof counts the terminating zero of kEnd, hence the -1. The block includes both marker
    // lines, which CRYPT_STRING_BASE64HEADER expects.
    const std::string block = text.substr(at, end + sizeof kEnd - 1 - at);
    at = end;
    DWORD size = 0;
    // The first call only asks for the decoded size; the second one fills the buffer.
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
      continue;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr))
      continue;
    if (CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS, nullptr))
      ++count;
  }
  if (count == 0) {
    CertCloseStore(store, 0);
    return nullptr;
  }
  return store;
}

// The CA file holds the certificate that signed this one, or this one.
bool signed_by_ca_file(PCCERT_CONTEXT cert, HCERTSTORE cas, std::string *why) {
  *why = "self-signed certificate";
  if (!CertCompareCertificateName(X509_ASN_ENCODING, &cert->pCertInfo->Issuer, &cert->pCertInfo->Subject))
    *why = "unable to get local issuer certificate";
  PCCERT_CONTEXT ca = nullptr;
  // Each call frees the context passed in, so continue needs no cleanup, while the early returns
  // must free ca themselves.
  while ((ca = CertEnumCertificatesInStore(cas, ca)) != nullptr) {
    // The very same certificate, byte for byte, needs no signature check; this is how a
    // self-signed host certificate placed in the file is accepted. Its validity period is checked
    // in accept_certificate().
    if (ca->cbCertEncoded == cert->cbCertEncoded &&
        std::equal(ca->pbCertEncoded, ca->pbCertEncoded + ca->cbCertEncoded, cert->pbCertEncoded)) {
      CertFreeCertificateContext(ca);
      return true;
    }
    // The names only pick candidates; the signature check that follows is the proof. Several
    // entries can share a subject, for example a renewed CA, so a failed one does not end the
    // search.
    if (!CertCompareCertificateName(X509_ASN_ENCODING, &cert->pCertInfo->Issuer, &ca->pCertInfo->Subject)) continue;
    if (!CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                           const_cast<CERT_CONTEXT *>(cert), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                           const_cast<CERT_CONTEXT *>(ca), 0, nullptr)) {
      *why = "certificate signature failure";
      continue;
    }
    if (CertVerifyTimeValidity(nullptr, ca->pCertInfo) != 0) {
      *why = "the CA certificate is not valid now";
      continue;
    }
    CertFreeCertificateContext(ca);
    return true;
  }
  return false;
}

bool parse_ipv4(const std::string &text, BYTE out[4]) {
  unsigned a, b, c, d;
  char tail;
  // The fifth item catches text behind the last number: sscanf then returns 5, and the string is
  // treated as a name, not an address.
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255)
    return false;
  out[0] = static_cast<BYTE>(a);
  out[1] = static_cast<BYTE>(b);
  out[2] = static_cast<BYTE>(c);
  out[3] = static_cast<BYTE>(d);
  return true;
}

// ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// A DNS name of the certificate covers the host: equal without regard to
// case, or "*.rest" for one more label in front of rest.
bool name_covers(std::string pattern, const std::string &host) {
  pattern = lower(pattern);
  if (pattern == host) return true;
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return false;
  const size_t dot = host.find('.');
  // Compares from the host's first dot on. For "*.rest", the host "a.rest" leaves ".rest" and
  // matches, "a.b.rest" leaves ".b.rest" and does not, and "rest" has no dot at all.
  return dot != std::string::npos && dot > 0 && host.substr(dot) == pattern.substr(1);
}

std::string narrow(const wchar_t *w) {
  std::string s;
  // A character outside ASCII becomes '?', so such a name cannot match by losing part of itself. A
  // null pointer gives an empty string.
  for (; w && *w; ++w) s += *w < 128 ? static_cast<char>(*w) : '?';
  return s;
}

// The certificate names the host: its subject alternative names, or its
// common name when it has none of the host's kind.
bool names_host(PCCERT_CONTEXT cert, const std::string &host_name) {
  const std::string host = lower(host_name);
  BYTE ip[4];
  const bool is_ip = parse_ipv4(host, ip);
  bool had_dns = false;
  PCERT_EXTENSION ext =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
  if (ext) {
    CERT_ALT_NAME_INFO *names = nullptr;
    DWORD size = 0;
    if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
      bool found = false;
      for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY &e = names->rgAltEntry[i];
        if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
          had_dns = true;
          // An address is never compared with DNS names, and a name never with address entries.
          // had_dns is set even without a match, which rules out the common name below.
          found = !is_ip && name_covers(narrow(e.pwszDNSName), host);
        } else if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && is_ip) {
          // Four bytes are an IPv4 address; entries of another length, such as IPv6, are passed
          // over.
          found = e.IPAddress.cbData == 4 && std::equal(ip, ip + 4, e.IPAddress.pbData);
        }
      }
      LocalFree(names);
      if (found) return true;
    }
  }
  // An address must be found among the alternative names; the common name serves only a host name
  // whose certificate listed no DNS names.
  if (is_ip || had_dns) return false;
  char common_name[256];
  // The returned length counts the terminating zero, so 1 means an empty name.
  if (CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char *>(szOID_COMMON_NAME), common_name,
                         sizeof common_name) <= 1)
    return false;
  return name_covers(common_name, host);
}

// A pinned fingerprint takes the place of both the CA file and the host name check, as it already
// settles which certificate is meant. The validity period applies in both cases, so a pinned
// certificate is refused too once it has expired.
bool accept_certificate(PCCERT_CONTEXT cert, const std::string &host_name, const Trust &trust, std::string *error) {
  const std::string refused = "certificate not accepted: ";
  if (!trust.sha256.empty()) {
    if (hex_sha256(cert) != trust.sha256) {
      *error = refused + "its fingerprint is not the one pinned for this system";
      return false;
    }
  } else {
    HCERTSTORE cas = load_ca_file(trust.ca_file);
    if (!cas) {
      *error = "cannot read the CA file " + trust.ca_file;
      return false;
    }
    std::string why;
    const bool signed_ok = signed_by_ca_file(cert, cas, &why);
    CertCloseStore(cas, 0);
    if (!signed_ok) {
      *error = refused + why;
      return false;
    }
  }
  // Negative before the period begins, positive after it ends, 0 within it.
  const LONG when = CertVerifyTimeValidity(nullptr, cert->pCertInfo);
  if (when != 0) {
    *error = refused + (when < 0 ? "certificate is not yet valid" : "certificate has expired");
    return false;
  }
  if (trust.sha256.empty() && !names_host(cert, host_name)) {
    BYTE ip[4];
    *error = refused + (parse_ipv4(host_name, ip) ? "IP address mismatch" : "hostname mismatch");
    return false;
  }
  return true;
}

}  // namespace

// Runs the handshake on the bare socket, judges the certificate and only then attaches the
// channel, so no application data passes through a session whose host was refused. On failure the
// channel is destroyed here, and closing the socket is left to the caller.
bool connect(net::Socket &socket, const std::string &host_name, const Trust &trust, int timeout_ms,
             std::string *error) {
  auto channel = std::make_unique<Channel>();
  if (!channel->handshake(socket.handle(), host_name, timeout_ms, error)) return false;
  PCCERT_CONTEXT cert = channel->peer_certificate();
  if (!cert) {
    *error = "the host sent no certificate";
    return false;
  }
  const bool accepted = accept_certificate(cert, host_name, trust, error);
  CertFreeCertificateContext(cert);
  if (!accepted) return false;
  socket.attach(std::move(channel));
  return true;
}

}  // namespace tarn::router::tls
