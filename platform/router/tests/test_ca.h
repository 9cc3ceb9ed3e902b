// A certificate authority of the tests' own, made with OpenSSL into a
// folder: the CA, and host certificates it signed (good, for another name,
// expired), and one that signed itself.
#ifndef TARN_PLATFORM_ROUTER_TESTS_TEST_CA_H
#define TARN_PLATFORM_ROUTER_TESTS_TEST_CA_H

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace tarn::router::testca {

// Files of a made CA: DIR/NAME.pem with DIR/NAME.key for each of these.
struct Files {
  std::string dir;
  std::string ca() const { return dir + "/ca.pem"; }
  std::string cert(const std::string &name) const { return dir + "/" + name + ".pem"; }
  std::string key(const std::string &name) const { return dir + "/" + name + ".key"; }
};

namespace detail {

constexpr long kDay = 24 * 3600;

inline bool add_extension(X509 *cert, X509 *issuer, int nid, const char *value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for key, valid from..to seconds from now, signed by
// issuer (itself when null).
inline X509 *make_cert(EVP_PKEY *key, const char *common_name, const char *alt_names, long from, long to, X509 *issuer,
                       EVP_PKEY *issuer_key, bool ca) {
  X509 *cert = X509_new();
  X509_set_version(cert, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7F;
  BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert), from);
  X509_gmtime_adj(X509_getm_notAfter(cert), to);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tarnview tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509 *signer = issuer ? issuer : cert;
  add_extension(cert, signer, NID_subject_key_identifier, "hash");
  if (ca) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert, signer, NID_subject_alt_name, alt_names);
  }
  if (issuer) add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
  X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

inline bool write_pair(const Files &files, const std::string &name, X509 *cert, EVP_PKEY *key) {
  std::FILE *c = std::fopen(files.cert(name).c_str(), "w");
  std::FILE *k = std::fopen(files.key(name).c_str(), "w");
  const bool ok = c && k && PEM_write_X509(c, cert) == 1 &&
                  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  return ok;
}

}  // namespace detail

// Makes into dir: "ca" (the authority), "host" (signed by it for localhost
// and 127.0.0.1), "other-name" (signed, for elsewhere.example only),
// "expired" (signed, for localhost, ended yesterday), "self-signed" (for
// localhost, signed by itself). False when something failed.
inline bool make(const std::string &dir, Files *files) {
  using namespace detail;
  files->dir = dir;
  EVP_PKEY *ca_key = EVP_RSA_gen(2048);
  EVP_PKEY *key = EVP_RSA_gen(2048);
  if (!ca_key || !key) return false;
  X509 *ca = make_cert(ca_key, "Tarnview test CA", nullptr, -kDay, 30 * kDay, nullptr, nullptr, true);
  struct Leaf {
    const char *name, *alt_names;
    long from, to;
    bool self_signed;
  };
  const Leaf leaves[] = {
      {"host", "DNS:localhost,IP:127.0.0.1", -kDay, 30 * kDay, false},
      {"other-name", "DNS:elsewhere.example", -kDay, 30 * kDay, false},
      {"expired", "DNS:localhost,IP:127.0.0.1", -30 * kDay, -kDay, false},
      {"self-signed", "DNS:localhost,IP:127.0.0.1", -kDay, 30 * kDay, true},
  };
  bool ok = write_pair(*files, "ca", ca, ca_key);
  for (const Leaf &leaf : leaves) {
    X509 *cert = make_cert(key, leaf.name, leaf.alt_names, leaf.from, leaf.to, leaf.self_signed ? nullptr : ca,
                           leaf.self_signed ? nullptr : ca_key, false);
    ok = ok && write_pair(*files, leaf.name, cert, key);
    X509_free(cert);
  }
  X509_free(ca);
  EVP_PKEY_free(key);
  EVP_PKEY_free(ca_key);
  return ok;
}

// The SHA-256 fingerprint of a PEM certificate, as `openssl x509
// -fingerprint -sha256` prints it (AB:CD:...).
inline std::string fingerprint(const std::string &pem_file) {
  std::FILE *f = std::fopen(pem_file.c_str(), "r");
  if (!f) return std::string();
  X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!cert) return std::string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), digest, &n);
  X509_free(cert);
  std::string text;
  char byte[4];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, i ? ":%02X" : "%02X", digest[i]);
    text += byte;
  }
  return text;
}

}  // namespace tarn::router::testca

#endif
