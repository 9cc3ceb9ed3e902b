// The PC file readers of the upload run (ASCII text, BASIC sequential and
// random, DOS random, DIF, no conversion): any file through RunUpload against
// the scripted host. The first byte chooses the PC file type, the record
// form and the field layout; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fake_program.h"
#include "program_state.h"
#include "run_ui.h"
#include "transfer_request.h"
#include "upload_file.h"
#include "upload_run.h"

using namespace tarn::program;

namespace {

const char kTypes[] = {kPcFileAsciiText, kPcFileDosRandom,    kPcFileBasicSequential, kPcFileBasicRandom,
                       kPcFileDif,       kPcFileNoConversion, kPcFileDosRandomType2,  kPcFileDif};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  tarn::fuzz::StartUploadOf(data + 1, size - 1, "upload");
  if (choice & 0x08) Host().OptionsRc = TF_RC_OPTIONS_UNSUPPORTED;  // plain records
  if (choice & 0x10) {
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 20)};
  } else {
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 6),
                        MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),
                        MakeTemplate(TF_HOST_PACKED, "QTY", 4, 1),
                        MakeTemplate(TF_HOST_BINARY, "NUM", 4),
                        MakeTemplate(TF_HOST_HEX, "RAW", 3),
                        MakeTemplate(TF_HOST_DATE, "DAY", 10),
                        MakeTemplate(TF_HOST_CHARACTER, "NOTE", 8, 0, 0x40)};
  }
  TransferRequest &r = CurrentRequest;
  r.PcFileType = kTypes[choice & 7];
  RunUpload(CurrentRun, nullptr);
  InstallRunUi(nullptr);
  return 0;
}
