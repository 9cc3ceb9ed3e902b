// The upload targets: a run UI that shows nothing, and the fuzzing input
// written as the PC file of an upload from a scripted host.
#ifndef TARN_FUZZ_UPLOAD_FILE_H
#define TARN_FUZZ_UPLOAD_FILE_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fake_program.h"
#include "run_ui.h"
#include "transfer_request.h"

namespace tarn::fuzz {

class QuietUi : public program::RunUi {
 public:
  void SetItemText(HWND, int, const char *) override {}
  void PlayCompletionTones() override {}
};

// Resets the scripted program and puts `bytes` into this process's PC file;
// the upload request reads it, without a description.
inline void StartUploadOf(const uint8_t *bytes, size_t size, const char *name) {
  static QuietUi ui;
  program::ResetFakeProgram(4096);
  program::InstallRunUi(&ui);
  const std::string path = std::string("/tmp/tarn-fuzz-") + name + "-" + std::to_string(getpid()) + ".pc";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
  }
  program::TransferRequest &r = program::CurrentRequest;
  r.Direction = program::Direction::Upload;
  r.HostFile = "LIB/FILE";
  r.PcFile = path;
  r.UseFdf = program::kNo;
}

}  // namespace tarn::fuzz

#endif
