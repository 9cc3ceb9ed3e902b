// Throughput of the download record loop: 100,000 records of mixed host
// types converted and written to a file, for each PC file type.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/fake_program.h"
#include "download_run.h"
#include "output_sink.h"
#include "program_state.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Times RunDownload against a fake host that supplies the same record over and over, once for each
// PC file type registered at the end. Each iteration rebuilds the fake program and the request
// with the clock stopped, so only the download itself is measured. The record's bytes and the
// field templates describe one layout and must be changed together.
constexpr size_t kRecords = 100000;

std::string MixedRecord() {
  const unsigned char bytes[] = {
      0xF0, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,                    // zoned 7, scale 2
      0xC1, 0xC2, 0xC3, 0x40, 0xC4, 0xC5, 0x40, 0x40, 0x40, 0x40,  // character 10
      0xC6, 0xC7, 0xC8, 0xC9, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  // character 10
      0x00, 0x12, 0x34, 0x56, 0x7D,                                // packed 5, scale 2
      0xFF, 0xFB,                                                  // binary 2, scale 1
      0x00, 0x01, 0xE2, 0x40,                                      // binary 4
      0x0A, 0xFF, 0x10, 0x20,                                      // hex 4
  };
  // The length is passed because the data contains zero bytes, at which a plain C string would
  // end. The fields add up to 7 + 10 + 10 + 5 + 2 + 4 + 4 = 42 bytes.
  return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// Named by the PC file type.
void Download(benchmark::State &state, char type) {
  const std::string path = "/tmp/tarn_engine_bench.out";
  for (auto _ : state) {
    state.PauseTiming();
    // Starts each iteration from a fresh state, so nothing left by the previous download carries
    // over; the host and request settings must therefore follow it.
    ResetFakeProgram(32768);
    FakeHost &host = Host();
    host.OptionsRc = TF_RC_OPTIONS_UNSUPPORTED;
    // Same order and lengths as the fields in MixedRecord.
    host.Templates = {MakeTemplate(TF_HOST_ZONED, "AMOUNT", 7, 2), MakeTemplate(TF_HOST_CHARACTER, "NAME", 10),
                      MakeTemplate(TF_HOST_CHARACTER, "CITY", 10), MakeTemplate(TF_HOST_PACKED, "PRICE", 5, 2),
                      MakeTemplate(TF_HOST_BINARY, "QTY", 2, 1),   MakeTemplate(TF_HOST_BINARY, "ID", 4),
                      MakeTemplate(TF_HOST_HEX, "FLAGS", 4)};
    host.Records = {MixedRecord()};
    host.RepeatFirstRecord = kRecords;
    CurrentRequest.HostFile = "LIB/FILE";
    CurrentRequest.PcFile = path;
    CurrentRequest.PcFileType = type;
    // Later iterations write to the path the first one created, so replacing must be allowed.
    CurrentRequest.ReplaceFile = kYes;
    CurrentRequest.SaveFdf = kNo;
    state.ResumeTiming();
    if (RunDownload(CurrentRun, nullptr, nullptr) != kRunCompleted)
      state.SkipWithError("the download did not complete");
  }
  // Makes the reported rate records per second: 3 iterations count as 300,000 items. The cast
  // keeps the product in 64 bits.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  std::remove(path.c_str());
}

// The second argument only names the case in the report; the third is passed to Download as the
// type.
BENCHMARK_CAPTURE(Download, ascii_text, kPcFileAsciiText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, dos_random, kPcFileDosRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, basic_sequential, kPcFileBasicSequential)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, basic_random, kPcFileBasicRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, dif, kPcFileDif)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, no_conversion, kPcFileNoConversion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, dos_random_type_2, kPcFileDosRandomType2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, csv, kPcFileCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Download, workbook, kPcFileWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarn::program
