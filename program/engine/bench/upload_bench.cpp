// Throughput of the upload record loop: 20,000 records of mixed host types
// read from a PC file written by a download, converted and sent, for each
// PC file type in the null-map record format.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/fake_program.h"
#include "download_run.h"
#include "program_state.h"
#include "transfer_request.h"
#include "upload_run.h"

namespace tarn::program {

namespace {

// Measures how fast RunUpload reads back what RunDownload wrote. Upload first runs one download
// against the fake host, which leaves a data file and its description under /tmp, then times
// repeated uploads of that pair. Prepare sets up the shared state behind Host() and CurrentRequest
// before the download and again before each upload, so settings special to one direction have to
// follow it. The registrations at the end pass one PC file type each and share the two paths.
constexpr size_t kRecords = 20000;

std::string MixedRecord() {
  // The fields take 7 + 10 + 10 + 5 + 2 + 4 + 4 = 42 bytes, in the order and lengths of the
  // templates in Prepare; change both together. With the two offset bytes and one null-map byte
  // per field the record is 51 bytes.
  const unsigned char bytes[] = {
      0x2B, 0x00,                                                  // null-map offset 43
      0xF0, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,                    // zoned 7, scale 2
      0xC1, 0xC2, 0xC3, 0x40, 0xC4, 0xC5, 0x40, 0x40, 0x40, 0x40,  // character 10
      0xC6, 0xC7, 0xC8, 0xC9, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,  // character 10
      0x00, 0x12, 0x34, 0x56, 0x7D,                                // packed 5, scale 2
      0xFF, 0xFB,                                                  // binary 2, scale 1
      0x00, 0x01, 0xE2, 0x40,                                      // binary 4
      0x0A, 0xFF, 0x10, 0x20,                                      // hex 4
      0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,                    // null map
  };
  // The size is passed because the record holds zero bytes, the first at index 1, where a C string
  // would end.
  return std::string(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

void Prepare(char type, const std::string &path, const std::string &fdf) {
  ResetFakeProgram(32768);
  FakeHost &host = Host();
  host.Templates = {MakeTemplate(TF_HOST_ZONED, "AMOUNT", 7, 2), MakeTemplate(TF_HOST_CHARACTER, "NAME", 10),
                    MakeTemplate(TF_HOST_CHARACTER, "CITY", 10), MakeTemplate(TF_HOST_PACKED, "PRICE", 5, 2),
                    MakeTemplate(TF_HOST_BINARY, "QTY", 2, 1),   MakeTemplate(TF_HOST_BINARY, "ID", 4),
                    MakeTemplate(TF_HOST_HEX, "FLAGS", 4)};
  TransferRequest &r = CurrentRequest;
  r.HostFile = "LIB/FILE";
  r.PcFile = path;
  r.FdfFile = fdf;
  r.PcFileType = type;
  r.UseFdf = kYes;
}

// Named by the PC file type.
void Upload(benchmark::State &state, char type) {
  const std::string path = "/tmp/tarn_upload_bench.pc";
  const std::string fdf = "/tmp/tarn_upload_bench.fdf";
  Prepare(type, path, fdf);
  Host().Records = {MixedRecord()};
  Host().RepeatFirstRecord = kRecords;
  // ConfirmOutputFile asks about an existing file only under kNo, so a file left in /tmp raises no
  // question.
  CurrentRequest.ReplaceFile = kYes;
  CurrentRequest.SaveFdf = kYes;
  // After an error here the timed loop runs no iteration, but the files are still removed below.
  if (RunDownload(CurrentRun, nullptr, nullptr) != kRunCompleted) state.SkipWithError("the download did not complete");
  for (auto _ : state) {
    // Setting up the state again is kept out of the measured time.
    state.PauseTiming();
    Prepare(type, path, fdf);
    CurrentRequest.Direction = Direction::Upload;
    state.ResumeTiming();
    if (RunUpload(CurrentRun, nullptr) != kRunCompleted) state.SkipWithError("the upload did not complete");
  }
  // Gives the rate in records: 10 iterations count as 200,000 items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
  std::remove(path.c_str());
  std::remove(fdf.c_str());
}

BENCHMARK_CAPTURE(Upload, ascii_text, kPcFileAsciiText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, dos_random, kPcFileDosRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, basic_sequential, kPcFileBasicSequential)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, basic_random, kPcFileBasicRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, dif, kPcFileDif)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, no_conversion, kPcFileNoConversion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, dos_random_type_2, kPcFileDosRandomType2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, csv, kPcFileCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Upload, workbook, kPcFileWorkbook)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tarn::program
