// The metrics endpoint's HTTP: the head of one HTTP/1.0 or 1.1 request,
// read as it arrives, and the whole answer to it. One request a
// connection; the answer closes it.
#ifndef TARN_HOSTSERVER_METRICS_HTTP_ANSWER_H
#define TARN_HOSTSERVER_METRICS_HTTP_ANSWER_H

#include <cstddef>
#include <functional>
#include <string>

namespace tarn::host::metrics {

// Longest request head taken; a longer one is answered 431.
constexpr size_t kMaxRequestHead = 8192;

// The request head received so far: the bytes it takes (through its empty
// line), 0 while it is incomplete.
size_t request_head_length(const std::string &received);

// What the endpoint serves: the exposition text, and whether the database
// answers.
struct Pages {
  std::function<std::string()> metrics;
  std::function<bool()> healthy;
};

// The whole HTTP answer to a request head (what request_head_length
// measured), or to a head that grew past kMaxRequestHead (too_large).
std::string http_answer(const std::string &head, bool too_large, const Pages &pages);

}  // namespace tarn::host::metrics

#endif
