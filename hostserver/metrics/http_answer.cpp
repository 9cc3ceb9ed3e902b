/*
 * Finds where a request head ends and turns that head into one complete answer string; it does no
 * reading or writing of its own. The request line is the only part of the head it looks at. Checks
 * run from syntax to version, path and method, and the first to fail decides the status. The Pages
 * callbacks run only once all of them have passed.
 */
#include "http_answer.h"

namespace tarn::host::metrics {
namespace {

constexpr char kExpositionType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char kPlainType[] = "text/plain; charset=utf-8";

std::string answer(int status, const char *reason, const std::string &type, const std::string &body, bool head_only,
                   const char *extra_header = "") {
  // Content-Length gives the body's size even for HEAD, where the body itself is left out. An
  // extra_header must bring its own CRLF, since it is pasted in as it stands.
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nCache-Control: no-store\r\n" +
                    extra_header + "Connection: close\r\n\r\n";
  if (!head_only) out += body;
  return out;
}

std::string plain(int status, const char *reason, bool head_only = false, const char *extra_header = "") {
  return answer(status, reason, kPlainType, std::string(reason) + "\n", head_only, extra_header);
}

bool is_token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

size_t request_head_length(const std::string &received) {
  // Lines end in CRLF, or LF alone as tolerant readers take them.
  for (size_t at = received.find('\n'); at != std::string::npos; at = received.find('\n', at + 1)) {
    // For "GET / HTTP/1.1" and two CRLFs, the first LF is at 15 and CR LF follow at 16 and 17, so
    // 18 is returned.
    if (at + 1 < received.size() && received[at + 1] == '\n') return at + 2;
    if (at + 2 < received.size() && received[at + 1] == '\r' && received[at + 2] == '\n') return at + 3;
  }
  return 0;
}

std::string http_answer(const std::string &head, bool too_large, const Pages &pages) {
  if (too_large) return plain(431, "Request Header Fields Too Large");
  // The request line: METHOD SP TARGET SP HTTP/1.x
  const size_t end = head.find_first_of("\r\n");
  const std::string line = head.substr(0, end);
  const size_t first = line.find(' ');
  const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
  // Exactly two spaces are accepted: a doubled space between method and target makes a third and
  // gets 400.
  if (first == std::string::npos || second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
    return plain(400, "Bad Request");
  const std::string method = line.substr(0, first);
  std::string target = line.substr(first + 1, second - first - 1);
  const std::string version = line.substr(second + 1);
  if (method.empty() || target.empty() || target[0] != '/') return plain(400, "Bad Request");
  for (const char c : method)
    if (!is_token_char(c)) return plain(400, "Bad Request");
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return plain(505, "HTTP Version Not Supported");
  // Without a '?' find gives npos and the target stays whole; "/metrics?x=1" becomes "/metrics".
  target = target.substr(0, target.find('?'));
  const bool head_only = method == "HEAD";
  // The path is judged before the method, so a POST to an unknown path gets 404, and 405 is kept
  // for the two served paths.
  if (target != "/metrics" && target != "/health") return plain(404, "Not Found", head_only);
  if (method != "GET" && !head_only) return plain(405, "Method Not Allowed", false, "Allow: GET, HEAD\r\n");
  // HEAD builds the text too, because its length goes into the header.
  if (target == "/metrics") return answer(200, "OK", kExpositionType, pages.metrics(), head_only);
  if (pages.healthy()) return plain(200, "OK", head_only);
  return answer(503, "Service Unavailable", kPlainType, "the database does not answer\n", head_only);
}

}  // namespace tarn::host::metrics
