// The tests' HTTP client: sends the bytes of a request and reads the answer
// up to the end of the connection.
#ifndef TARN_HOSTSERVER_METRICS_TESTS_HTTP_FETCH_H
#define TARN_HOSTSERVER_METRICS_TESTS_HTTP_FETCH_H

#include <cstdint>
#include <string>

#include "net.h"

namespace tarn::host::metrics::testing {

// The whole answer; "" when the connection failed or nothing came within 10 s.
inline std::string http_fetch(uint16_t port, const std::string &request) {
  std::string error;
  router::net::Socket s = router::net::connect_tcp("127.0.0.1", port, 10000, &error);
  if (!s.valid() || !s.write_all(reinterpret_cast<const uint8_t *>(request.data()), request.size())) return "";
  std::string answer;
  uint8_t buffer[4096];
  while (s.wait_readable(10000) == 1) {
    const long n = s.read_some(buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(reinterpret_cast<char *>(buffer), static_cast<size_t>(n));
  }
  return answer;
}

inline std::string http_get(uint16_t port, const std::string &path) {
  return http_fetch(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// The body of an answer ("" when it has none).
inline std::string http_body(const std::string &answer) {
  const size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

}  // namespace tarn::host::metrics::testing

#endif
