// The spreadsheet uploads: any file as CSV (every separator and character
// set, with or without a heading row) or as a workbook archive, through
// RunUpload against the scripted host. The first byte chooses the type and
// the options; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fake_program.h"
#include "program_state.h"
#include "run_ui.h"
#include "transfer_request.h"
#include "upload_run.h"

using namespace tarn::program;

namespace {

class QuietUi : public RunUi {
 public:
  void SetItemText(HWND, int, const char *) override {}
  void PlayCompletionTones() override {}
};

std::string PcFilePath() {
  static const std::string path = "/tmp/tarn-fuzz-table-" + std::to_string(getpid()) + ".pc";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static QuietUi ui;
  const uint8_t choice = data[0];
  ResetFakeProgram(4096);
  InstallRunUi(&ui);
  if (choice & 0x40) Host().OptionsRc = TF_RC_OPTIONS_UNSUPPORTED;  // plain records
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 6, 0, TF_FLAG_HOST),
                      MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),
                      MakeTemplate(TF_HOST_PACKED, "QTY", 4, 1),
                      MakeTemplate(TF_HOST_BINARY, "NUM", 4),
                      MakeTemplate(TF_HOST_HEX, "RAW", 3),
                      MakeTemplate(TF_HOST_DATE, "DAY", 10),
                      MakeTemplate(TF_HOST_TIME, "HOUR", 8),
                      MakeTemplate(TF_HOST_TIMESTAMP, "STAMP", 26),
                      MakeTemplate(TF_HOST_CHARACTER, "NOTE", 8, 0, TF_FLAG_VARYING)};
  const std::string path = PcFilePath();
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  TransferRequest &r = CurrentRequest;
  r.Direction = Direction::Upload;
  r.HostFile = "LIB/FILE";
  r.PcFile = path;
  r.UseFdf = kNo;
  r.PcFileType = choice & 0x80 ? kPcFileWorkbook : kPcFileCsv;
  r.Table.HeadingRow = choice & 0x01 ? kNo : kYes;
  r.Table.Separator = static_cast<char>(kCsvComma + (choice >> 1) % 3);
  r.Table.Encoding = static_cast<char>(kCsvUtf8Bom + (choice >> 3) % 4);
  RunUpload(nullptr);
  InstallRunUi(nullptr);
  return 0;
}
