// Building the demonstration database, and streaming a SELECT of its large
// file through the reply encoder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "charset.h"
#include "database_engine.h"
#include "demo_db.h"

namespace {

std::string scratch() {
  char dir[] = "/tmp/hostdb-bench-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  return dir;
}

void BM_DemoDb(benchmark::State &state) {
  const std::string dir = scratch();
  int n = 0;
  for (auto _ : state) {
    std::string error;
    const std::string path = dir + "/demo" + std::to_string(n++) + ".db";
    if (!tarn::host::admin::build_demo_db(path, state.range(0), &error)) state.SkipWithError(error.c_str());
    state.PauseTiming();
    std::system(("rm -f " + path + "*").c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::system(("rm -rf " + dir).c_str());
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
  const std::string dir = scratch(), path = dir + "/demo.db";
  std::string error;
  const long records = state.range(0);
  if (!tarn::host::admin::build_demo_db(path, records, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto engine = tarn::host::open_database_engine(path, {}, &error);
  auto session = engine->open_session({"S1", "", 0x1414, 0x1414});
  const std::string sql = "SELECT * FROM DEMO/BIG WHERE AMOUNT > -1000000 ORDER BY ID";
  std::vector<uint8_t> text(sql.size());
  tarn::charset::ansi_to_ebcdic(reinterpret_cast<const uint8_t *>(sql.data()), text.data(), text.size());
  size_t bytes = 0;
  for (auto _ : state) {
    Discard out;
    session->statement(text.data(), text.size(), out);
    bytes += out.bytes;
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  session.reset();
  engine.reset();
  std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(BM_SelectStream)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
