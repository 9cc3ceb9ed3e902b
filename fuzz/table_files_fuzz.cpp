// The spreadsheet uploads: any file as CSV (every separator and character
// set, with or without a heading row) or as a workbook archive, through
// RunUpload against the scripted host. The first byte chooses the type and
// the options; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fake_program.h"
#include "program_state.h"
#include "run_ui.h"
#include "transfer_request.h"
#include "upload_file.h"
#include "upload_run.h"

using namespace tarn::program;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  tarn::fuzz::StartUploadOf(data + 1, size - 1, "table");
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
  TransferRequest &r = CurrentRequest;
  r.PcFileType = choice & 0x80 ? kPcFileWorkbook : kPcFileCsv;
  r.Table.HeadingRow = choice & 0x01 ? kNo : kYes;
  r.Table.Separator = static_cast<char>(kCsvComma + (choice >> 1) % 3);
  r.Table.Encoding = static_cast<char>(kCsvUtf8Bom + (choice >> 3) % 4);
  RunUpload(CurrentRun, nullptr);
  InstallRunUi(nullptr);
  return 0;
}
