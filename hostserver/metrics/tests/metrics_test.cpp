// The counters' exposition text, the endpoint's HTTP answers, and the
// endpoint under clients that never finish their request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exposition_reader.h"
#include "http_fetch.h"
#include "http_answer.h"
#include "metrics.h"
#include "metrics_endpoint.h"
#include "net.h"

namespace tarn::host::metrics {
namespace {

using testing::http_body;
using testing::http_fetch;
using testing::read_exposition;

// First reads one text that uses the allowed variety of lines, then texts with one fault each,
// matched by a part of the error message.
TEST(ExpositionReader, TakesTheFormatAndRefusesWhatBreaksIt) {
  // Covers an escaped quote in a label value, a free comment, a sample with a timestamp, an empty
  // label set and NaN as a value.
  const std::string good =
      "# HELP a_total Things.\n# TYPE a_total counter\na_total{k=\"x\"} 1\na_total{k=\"y\\\"z\"} 2\n"
      "# some comment\nb 1.5e3 1700000000000\nc{} NaN\n";
  const auto read = read_exposition(good);
  EXPECT_EQ(read.error, "");
  // Labels are kept as written, so the key still contains the backslash before the inner quote.
  EXPECT_EQ(read.value("a_total{k=\"y\\\"z\"}"), 2);
  EXPECT_EQ(read.value("b"), 1500);
  // fault is only a piece of the expected message; the full one also carries the line number and
  // the line itself.
  struct Case {
    const char *text;
    const char *fault;
  };
  const Case cases[] = {
      {"a 1", "newline"},
      {"a{k=\"x\"} 1\na{k=\"x\"} 2\n", "series twice"},
      {"a 1\nb 1\na{k=\"y\"} 1\n", "apart"},
      {"a 1\n# TYPE a counter\n", "TYPE after"},
      {"# TYPE a counter\n# TYPE a gauge\n", "second TYPE"},
      {"# TYPE a meter\n", "unknown type"},
      {"# TYPE a counter\na -1\n", "negative"},
      {"a{k=x} 1\n", "labels"},
      {"a{k=\"x\",k=\"y\"} 1\n", "labels"},
      {"a{k=\"x\\q\"} 1\n", "labels"},
      {"a{1k=\"x\"} 1\n", "labels"},
      {"9a 1\n", "name"},
      {"a one\n", "value"},
      {"a\n", "no value"},
      {"a 1 soon\n", "timestamp"},
  };
  for (const Case &c : cases) EXPECT_NE(read_exposition(c.text).error.find(c.fault), std::string::npos) << c.text;
}

// Fills a registry of its own with distinct numbers and reads them back through the strict reader,
// so both the format and the mapping of each counter to its series are checked.
TEST(Registry, ItsTextParsesAndShowsEveryCount) {
  Registry r;
  r.conversations.add(Outcome::Completed, 3);
  // Without a second argument add counts one, as the expected 1 for refused shows.
  r.conversations.add(Outcome::Refused);
  r.statements.add(Statement::Select, 2);
  r.refusals.add(Refusal::UploadData);
  r.limits.add(Limit::SlowReader);
  r.records.add(Direction::ToPc, 40);
  r.bytes.add(Direction::FromPc, 1234);
  r.open_conversations = 2;
  r.staging_bytes = 77;
  // Two messages with the same id but different words must end up in one series with the value 2.
  r.count_message("IWS9828 Upload too large");
  r.count_message("IWS9828 again");
  r.count_message("IWS0001 first");
  DatabaseFacts db;
  db.backend = "sqlite";
  db.answers = true;
  db.size_bytes = 8192;
  const auto read = read_exposition(r.text(db));
  ASSERT_EQ(read.error, "") << r.text(db);
  const std::pair<const char *, double> expected[] = {
      {"tarnhost_conversations_open", 2},
      {"tarnhost_conversations_total{outcome=\"completed\"}", 3},
      {"tarnhost_conversations_total{outcome=\"refused\"}", 1},
      {"tarnhost_conversations_total{outcome=\"cut\"}", 0},
      {"tarnhost_statements_total{kind=\"select\"}", 2},
      {"tarnhost_statements_total{kind=\"replace\"}", 0},
      {"tarnhost_refusals_total{reason=\"upload_data\"}", 1},
      {"tarnhost_limits_total{limit=\"slow_reader\"}", 1},
      {"tarnhost_limits_total{limit=\"upload_bytes\"}", 0},
      {"tarnhost_records_total{direction=\"to_pc\"}", 40},
      {"tarnhost_bytes_total{direction=\"from_pc\"}", 1234},
      {"tarnhost_refusal_messages_total{message=\"IWS9828\"}", 2},
      {"tarnhost_refusal_messages_total{message=\"IWS0001\"}", 1},
      {"tarnhost_upload_staging_bytes", 77},
      {"tarnhost_database_info{backend=\"sqlite\"}", 1},
      {"tarnhost_database_up", 1},
      {"tarnhost_database_size_bytes", 8192},
  };
  // The entries expected to be 0 matter too: value gives NaN for a series that is not there, so
  // they prove that untouched counters are still written out.
  for (const auto &[series, value] : expected) EXPECT_EQ(read.value(series), value) << series;
  EXPECT_EQ(read.types.at("tarnhost_conversations_total"), "counter");
  EXPECT_EQ(read.types.at("tarnhost_conversations_open"), "gauge");
  // Only message ids that occurred have a series.
  EXPECT_EQ(read.samples.count("tarnhost_refusal_messages_total{message=\"IWS9800\"}"), 0u);
}

// A message counts only if it begins with IWS and exactly four digits, followed by the end or a
// space in the cases here. An id of 0 in the table means that nothing may be counted.
TEST(Registry, CountsAMessageOnlyByAWholeId) {
  const std::pair<const char *, unsigned> cases[] = {
      {"IWS9826 No REPLACE statement", 9826},
      {"IWS2501", 2501},
      {"IWS98", 0},
      {"IWS98260 long", 0},
      {"XIWS9826", 0},
      {"Host error", 0},
      {"IWS98A6 letter", 0},
  };
  for (const auto &[text, id] : cases) {
    Registry r;
    r.count_message(text);
    uint64_t total = 0;
    // The sum over the 10000 possible numbers shows that no other id was counted by mistake, which
    // the check of the one id below could not tell.
    for (unsigned i = 0; i < 10000; ++i) total += r.messages(i);
    EXPECT_EQ(total, id ? 1u : 0u) << text;
    EXPECT_EQ(r.messages(id), id ? 1u : 0u) << text;
  }
}

// The length includes the empty line but not what follows it. The request line here has 14
// characters, so it gives 18 with two CRLF pairs and 16 with two bare newlines; 0 means that the
// head is not complete yet.
TEST(RequestHead, EndsAtTheFirstEmptyLine) {
  const std::pair<const char *, size_t> cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", 18},       {"GET / HTTP/1.0\n\n", 16}, {"GET / HTTP/1.1\r\nHost: x\r\n\r\nbody", 27},
      {"GET / HTTP/1.1\r\nHost: x\r\n", 0}, {"GET / HTT", 0},           {"", 0},
  };
  for (const auto &[text, length] : cases) EXPECT_EQ(request_head_length(text), length) << text;
}

// Pages that need no engine: a fixed metrics text of 5 bytes and a health that the test chooses.
Pages fixed_pages(bool healthy) {
  return {[] { return std::string("up 1\n"); }, [healthy] { return healthy; }};
}

// Checks status line, body, length and connection header for each request. The cases include a
// query after the path, which is ignored, and a doubled space or a target without a leading slash,
// which are bad requests.
TEST(HttpAnswer, AnswersEachRequest) {
  struct Case {
    const char *head;
    bool healthy;
    const char *status_line;
    const char *body;  // nullptr: none after the head
  };
  const Case cases[] = {
      {"GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n", true, "HTTP/1.1 200 OK", "up 1\n"},
      {"GET /metrics?x=1 HTTP/1.0\r\n\r\n", true, "HTTP/1.1 200 OK", "up 1\n"},
      {"HEAD /metrics HTTP/1.1\r\n\r\n", true, "HTTP/1.1 200 OK", nullptr},
      {"GET /health HTTP/1.1\r\n\r\n", true, "HTTP/1.1 200 OK", "OK\n"},
      {"GET /health HTTP/1.1\r\n\r\n", false, "HTTP/1.1 503 Service Unavailable", "the database does not answer\n"},
      {"POST /metrics HTTP/1.1\r\n\r\n", true, "HTTP/1.1 405 Method Not Allowed", "Method Not Allowed\n"},
      {"DELETE /health HTTP/1.1\r\n\r\n", true, "HTTP/1.1 405 Method Not Allowed", "Method Not Allowed\n"},
      {"GET / HTTP/1.1\r\n\r\n", true, "HTTP/1.1 404 Not Found", "Not Found\n"},
      {"GET /metrics/more HTTP/1.1\r\n\r\n", true, "HTTP/1.1 404 Not Found", "Not Found\n"},
      {"GET /metrics HTTP/2.0\r\n\r\n", true, "HTTP/1.1 505 HTTP Version Not Supported",
       "HTTP Version Not Supported\n"},
      {"GET /metrics\r\n\r\n", true, "HTTP/1.1 400 Bad Request", "Bad Request\n"},
      {"GET  /metrics HTTP/1.1\r\n\r\n", true, "HTTP/1.1 400 Bad Request", "Bad Request\n"},
      {"GET metrics HTTP/1.1\r\n\r\n", true, "HTTP/1.1 400 Bad Request", "Bad Request\n"},
      {"G\"T /metrics HTTP/1.1\r\n\r\n", true, "HTTP/1.1 400 Bad Request", "Bad Request\n"},
      {"\r\n\r\n", true, "HTTP/1.1 400 Bad Request", "Bad Request\n"},
  };
  for (const Case &c : cases) {
    const std::string answer = http_answer(c.head, false, fixed_pages(c.healthy));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << c.head;
    // The body begins after the four bytes of the empty line that ends the head.
    const size_t body_at = answer.find("\r\n\r\n") + 4;
    const std::string body = answer.substr(body_at);
    // For HEAD the body must be empty, although the length checked below is that of the 5 bytes in
    // "up 1\n".
    EXPECT_EQ(body, c.body ? c.body : "") << c.head;
    // HEAD announces the length GET would send.
    const std::string length = "Content-Length: " + std::to_string(c.body ? body.size() : 5) + "\r\n";
    EXPECT_NE(answer.find(length), std::string::npos) << c.head << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << c.head;
  }
  // A refused method must come with the list of those allowed.
  EXPECT_NE(http_answer("POST /metrics HTTP/1.1\r\n\r\n", false, fixed_pages(true)).find("Allow: GET, HEAD\r\n"),
            std::string::npos);
  EXPECT_NE(http_answer("GET /metrics HTTP/1.1\r\n\r\n", false, fixed_pages(true))
                .find("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"),
            std::string::npos);
  // With the second argument true the head is treated as too long whatever it holds, which is how
  // the endpoint calls it once kMaxRequestHead is passed. rfind from position 0 tests for a
  // prefix.
  EXPECT_EQ(http_answer("", true, fixed_pages(true)).rfind("HTTP/1.1 431 ", 0), 0u);
}

// Opens 20 connections against a limit of 16, so the oldest are displaced while the rest stay
// unfinished, and then expects ordinary requests to be answered as usual.
TEST(MetricsEndpoint, ClientsThatNeverFinishHoldNoScrapeBack) {
  MetricsEndpoint endpoint(fixed_pages(true));
  std::string error;
  // Port 0 lets the system choose a free port, so tests running side by side do not collide;
  // port() then tells which one it was.
  ASSERT_TRUE(endpoint.start("127.0.0.1", 0, &error)) << error;
  const uint16_t port = endpoint.port();
  // More half-sent requests than the endpoint serves at once, and some
  // connections that send nothing at all.
  std::vector<router::net::Socket> stalled;
  for (size_t i = 0; i < kMaxClients + 4; ++i) {
    stalled.push_back(router::net::connect_tcp("127.0.0.1", port, 10000, &error));
    ASSERT_TRUE(stalled.back().valid()) << error;
    // Odd turns send the start of a request line and even ones stay silent, so ten connections of
    // each sort are made.
    if (i % 2) {
      const std::string part = "GET /metr";
      ASSERT_TRUE(stalled.back().write_all(reinterpret_cast<const uint8_t *>(part.data()), part.size()));
    }
  }
  for (int i = 0; i < 3; ++i) {
    // The first of these meets a full list of stalled clients and takes the place of the oldest.
    const std::string answer = http_fetch(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_EQ(http_body(answer), "up 1\n");
  }
  // A head past the bound is refused, not kept.
  EXPECT_EQ(
      http_fetch(port, "GET /metrics HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a')).rfind("HTTP/1.1 431 ", 0),
      0u);
  endpoint.stop();  // returns with the stalled clients still connected
}

// With a limit of 200 ms the endpoint must close by itself both a silent client and one whose head
// lacks its empty line. The 10 s given to the wait below only bounds a failing test.
TEST(MetricsEndpoint, AClientPastItsTimeIsClosed) {
  MetricsEndpoint endpoint(fixed_pages(true), 200);
  std::string error;
  ASSERT_TRUE(endpoint.start("127.0.0.1", 0, &error)) << error;
  for (const std::string &sent : {std::string(), std::string("GET /metrics HTTP/1.1\r\nHost: x\r\n")}) {
    router::net::Socket s = router::net::connect_tcp("127.0.0.1", endpoint.port(), 10000, &error);
    ASSERT_TRUE(s.valid()) << error;
    ASSERT_TRUE(s.write_all(reinterpret_cast<const uint8_t *>(sent.data()), sent.size()));
    // The end of the connection, with no answer to a request never finished.
    ASSERT_EQ(s.wait_readable(10000), 1) << sent;
    uint8_t byte = 0;
    // Readable with 0 bytes means the end of the connection; an answer would have delivered a
    // byte.
    EXPECT_EQ(s.read_some(&byte, 1), 0) << sent;
  }
}

// The second endpoint never starts its thread, so its destructor has nothing to stop, while the
// first holds the port until the end of the test.
TEST(MetricsEndpoint, APortInUseIsRefused) {
  MetricsEndpoint first(fixed_pages(true));
  std::string error;
  ASSERT_TRUE(first.start("127.0.0.1", 0, &error)) << error;
  MetricsEndpoint second(fixed_pages(true));
  EXPECT_FALSE(second.start("127.0.0.1", first.port(), &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarn::host::metrics
