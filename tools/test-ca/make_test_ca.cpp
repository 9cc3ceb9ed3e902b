// make-test-ca DIR: the tests' certificate authority (test_ca.h) written
// into DIR, for the fixtures that start TLS host servers: NAME.pem and
// NAME.key for ca, host, other-name, expired and self-signed, and
// NAME.sha256 with each certificate's fingerprint.
#include <cstdio>
#include <string>

#include "test_ca.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: make-test-ca DIR\n", stderr);
    return 2;
  }
  tarn::router::testca::Files files;
  if (!tarn::router::testca::make(argv[1], &files)) {
    std::fprintf(stderr, "make-test-ca: cannot make the certificates in %s\n", argv[1]);
    return 1;
  }
  for (const char *name : {"ca", "host", "other-name", "expired", "self-signed"}) {
    std::FILE *f = std::fopen((files.dir + "/" + name + ".sha256").c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "%s\n", tarn::router::testca::fingerprint(files.cert(name)).c_str());
    std::fclose(f);
  }
  return 0;
}
