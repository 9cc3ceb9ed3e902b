// Building the demonstration database, streaming a SELECT of its large file
// through the reply encoder, storing an upload of as many records, and
// answering statements written to break the host (each should take well
// under a millisecond or two).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charset.h"
#include "database_engine.h"
#include "decimal.h"
#include "demo_db.h"
#include "temp_folder.h"

namespace {

std::string scratch() {
  const std::string dir = tarn::host::make_temp_folder("hostdb-bench");
  if (dir.empty()) std::abort();
  return dir;
}

// A demonstration database of `records` records in a scratch folder, with
// one session on it at host level 1414; removed with the folder at the end.
struct DemoHost {
  explicit DemoHost(long records) : dir(scratch()) {
    const std::string path = dir + "/demo.db";
    if (!tarn::host::admin::build_demo_db(path, records, &error)) return;
    engine = tarn::host::open_database_engine(path, {}, &error);
    if (engine) session = engine->open_session({"S1", "", 0x1414, 0x1414});
  }
  ~DemoHost() {
    session.reset();
    engine.reset();
    tarn::host::remove_folder(dir);
  }
  // False, with the error given to the benchmark, when the host is not ready.
  bool ready(benchmark::State &state) const {
    if (session) return true;
    state.SkipWithError(error.empty() ? "no session" : error.c_str());
    return false;
  }
  std::string dir, error;
  std::unique_ptr<tarn::host::StatementEngine> engine;
  std::unique_ptr<tarn::host::Session> session;
};

// A statement as the PC sends it, in EBCDIC.
std::vector<uint8_t> host_text(const std::string &sql) {
  std::vector<uint8_t> text(sql.size());
  tarn::charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(sql.data()), text.data(), text.size());
  return text;
}

void BM_DemoDb(benchmark::State &state) {
  const std::string dir = scratch();
  int n = 0;
  for (auto _ : state) {
    std::string error;
    const std::string path = dir + "/demo" + std::to_string(n++) + ".db";
    if (!tarn::host::admin::build_demo_db(path, state.range(0), &error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    for (const char *suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  tarn::host::remove_folder(dir);
}
BENCHMARK(BM_DemoDb)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Counts the bytes of the reply; keeps nothing, so memory stays flat.
struct Discard : tarn::host::ReplyChannel {
  size_t bytes = 0, messages = 0;
  bool send(const uint8_t *, size_t n) override {
    bytes += n;
    ++messages;
    return true;
  }
};

void BM_SelectStream(benchmark::State &state) {
  const long records = state.range(0);
  DemoHost host(records);
  if (!host.ready(state)) return;
  auto &session = host.session;
  const std::string sql = "SELECT * FROM DEMO/BIG WHERE AMOUNT > -1000000 ORDER BY ID";
  const std::vector<uint8_t> text = host_text(sql);
  size_t bytes = 0;
  for (auto _ : state) {
    Discard out;
    session->statement(text.data(), text.size(), out);
    bytes += out.bytes;
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SelectStream)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One data message of DEMO/BIG records as the PC sends them at level 1414:
// ID, NAME, AMOUNT, CODE, DAY, COUNT and the null map.
std::vector<uint8_t> big_records_message(int records) {
  constexpr size_t kRecord = 5 + 30 + 6 + 4 + 10 + 4 + 6;
  std::vector<uint8_t> m(4 + records * kRecord);
  m[0] = static_cast<uint8_t>(m.size() >> 8);
  m[1] = static_cast<uint8_t>(m.size());
  m[2] = 0x14;
  m[3] = 0x08;
  const std::string text = "Miller Springfield            C1  2024-03-01";
  for (int i = 0; i < records; ++i) {
    uint8_t *r = m.data() + 4 + i * kRecord;
    tarn::host::db::encode_packed(int64_t{1000 + i}, 9, r);
    tarn::charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(text.data()), r + 5, 30);
    tarn::host::db::encode_packed(int64_t{-123456 + 7 * i}, 11, r + 35);
    tarn::charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(text.data()) + 30, r + 41, 14);
    tarn::host::db::encode_binary(int64_t{65536 + i}, 4, r + 55);
    std::fill(r + 59, r + kRecord, 0xF0);
  }
  return m;
}

// REPLACE into a new member of DEMO/BIG, the data messages, the end of the data.
void BM_UploadStream(benchmark::State &state) {
  DemoHost host(100);
  if (!host.ready(state)) return;
  auto &session = host.session;
  constexpr int kPerMessage = 61;
  const std::vector<uint8_t> message = big_records_message(kPerMessage);
  const long messages = state.range(0) / kPerMessage;
  int run = 0;
  for (auto _ : state) {
    const std::string sql = "REPLACE * INTO DEMO/BIG(UP" + std::to_string(++run) + ") CRTFILE(NO)  CRTMBR(YES) ";
    const std::vector<uint8_t> text = host_text(sql);
    Discard out;
    session->statement(text.data(), text.size(), out);
    for (long i = 0; i < messages; ++i)
      if (!session->data(message.data(), message.size()).empty()) state.SkipWithError("data refused");
    if (!session->end_statement().empty()) state.SkipWithError("upload not stored");
  }
  state.SetItemsProcessed(state.iterations() * messages * kPerMessage);
}
BENCHMARK(BM_UploadStream)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

std::string repeated(const std::string &piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

std::string nested_groups(int depth) {
  std::string g = "(CUSTNO = 1)";
  for (int i = 0; i < depth; ++i) g = "(" + g + " AND CUSTNO > 0)";
  return "SELECT CUSTNO FROM SALES/CUSTOMER WHERE " + g;
}

const std::string kWhere = "SELECT CUSTNO FROM SALES/CUSTOMER WHERE ";
const std::vector<std::pair<const char *, std::string>> kHostile = {
    {"1500 minus signs", kWhere + "CUSTNO = " + std::string(1500, '-') + "1"},
    {"1800 parentheses", kWhere + std::string(1800, '(') + "CUSTNO = 1" + std::string(1800, ')')},
    {"500 ABS(", "SELECT " + repeated("ABS(", 500) + "CUSTNO" + std::string(500, ')') + " FROM SALES/CUSTOMER"},
    {"2000 terms", "SELECT CUSTNO" + repeated(" + CUSTNO", 1999) + " FROM SALES/CUSTOMER"},
    {"4000 NOT", kWhere + repeated("NOT ", 4000) + "CUSTNO = 1"},
    {"groups depth 20", nested_groups(20)},
    {"groups depth 24", nested_groups(24)},
    {"LIKE 40 x a", kWhere + "'" + std::string(40, 'a') + "' LIKE '%a%a%a%a%a%a%a%a%b'"},
};

// One hostile statement per argument, on the demonstration database.
void BM_HostileStatement(benchmark::State &state) {
  DemoHost host(100);
  if (!host.ready(state)) return;
  auto &session = host.session;
  const auto &[name, sql] = kHostile[static_cast<size_t>(state.range(0))];
  state.SetLabel(name);
  const std::vector<uint8_t> text = host_text(sql);
  for (auto _ : state) {
    Discard out;
    session->statement(text.data(), text.size(), out);
  }
}
BENCHMARK(BM_HostileStatement)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Asks to stop at the first question: the time is what a running statement
// takes to notice the request and give its thread back.
struct StopAtOnce : Discard {
  bool stop_requested() override { return true; }
};

void BM_StopLongStatement(benchmark::State &state) {
  DemoHost host(2000);
  if (!host.ready(state)) return;
  auto &session = host.session;
  // Eight thousand million combinations: minutes of work when not stopped.
  const std::string sql = "SELECT COUNT(*) FROM DEMO/BIG, DEMO/BIG, DEMO/BIG *INNER";
  const std::vector<uint8_t> text = host_text(sql);
  for (auto _ : state) {
    StopAtOnce out;
    session->statement(text.data(), text.size(), out);
    if (out.messages) state.SkipWithError("the statement was not stopped");
  }
}
BENCHMARK(BM_StopLongStatement)->Unit(benchmark::kMillisecond);

}  // namespace
