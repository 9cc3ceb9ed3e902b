// Downloads through HOSTXFR's engine: a large run-length coded record stream
// in 32000-byte messages, decoded record by record with TF_GET_RECORDS. Each
// record goes from the ConversationBuffer into the RecordWorkBuffer and is
// copied once into the caller's buffer; the figure to watch is bytes per
// second, with and without the field conversions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

constexpr int kRecords = 20000;

// Name (50), amount (zoned 9), quantity (packed 5), count (binary 4),
// remark (132): 200 bytes, then the null map.
const std::vector<Field> kFields{{2, 50, 0, 0, 0, "NAME"},
                                 {3, 9, 2, 9, 0, "AMOUNT"},
                                 {4, 5, 0, 9, 0, "QTY"},
                                 {1, 4, 0, 9, 0, "COUNT"},
                                 {2, 132, 0, 0, 0, "REMARK"}};
constexpr size_t kRecordLength = 200 + 5;

const std::vector<Bytes> &Stream() {
  static const std::vector<Bytes> messages = [] {
    Bytes records;
    records.reserve(kRecords * kRecordLength);
    for (int i = 0; i < kRecords; ++i) {
      const std::string digits = std::to_string(100000000 + i);
      Bytes name = Ebcdic("CUSTOMER " + digits);
      name.resize(50, 0x40);
      Bytes amount = Ebcdic(digits.substr(0, 9));
      amount[8] = BYTE((amount[8] & 0x0F) | (i % 3 ? 0xF0 : 0xD0));
      Bytes remark = Ebcdic("Remark for " + digits + " with trailing blanks");
      remark.resize(132, 0x40);
      for (const Bytes &part : {name, amount, Bytes{0x00, 0x12, 0x34, 0x56, BYTE(0x0F - (i & 1) * 2)},
                                Bytes{0, 0, BYTE(i >> 8), BYTE(i)}, remark, Bytes(5, 0xF0)})
        records.insert(records.end(), part.begin(), part.end());
    }
    const Bytes head{0x01, 0x00, BYTE(kFields.size())};
    std::vector<Bytes> out = Messages(Descriptions(kFields) + Encode(records), 32000);
    out[0] = Message(head + Bytes(out[0].begin() + 4, out[0].end()));
    return out;
  }();
  return messages;
}

void Download(benchmark::State &state, BYTE conversion) {
  const std::vector<Bytes> &messages = Stream();
  size_t bytes = 0, records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = std::make_unique<Client>();
    client->hook = nullptr;
    client->ScriptConnect();
    client->ScriptReply(messages);
    if (client->Open("SELECT * FROM LIB/CUSTOMERS") != TF_RC_OK) state.SkipWithError("open");
    state.ResumeTiming();
    WORD code;
    while ((code = client->Call(TF_GET_RECORDS, 0, conversion)) == TF_RC_OK) {
      bytes += client->returnLength;
      ++records;
    }
    if (code != TF_RC_END_OF_DATA) state.SkipWithError("records");
    state.PauseTiming();
    client.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.SetItemsProcessed(int64_t(records));
}

void BM_DecodeRecords(benchmark::State &state) { Download(state, TF_CONV_NONE); }
void BM_DecodeAndConvertRecords(benchmark::State &state) { Download(state, TF_CONV_TRANSLATE); }
void BM_DecodeNullMapRecords(benchmark::State &state) { Download(state, 0x81); }

BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndConvertRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNullMapRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn::hostxfr::testing
