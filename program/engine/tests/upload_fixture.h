// An upload from a file of the test's temporary folder to the scripted host.
#ifndef TARN_PROGRAM_ENGINE_TESTS_UPLOAD_FIXTURE_H
#define TARN_PROGRAM_ENGINE_TESTS_UPLOAD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "fake_program.h"
#include "program_state.h"
#include "run_ui.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "upload_run.h"

namespace tarn::program {

inline void WriteWholeFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram(bufferSize);
    StartRun(CurrentRun);  // each test starts from a new run's counters
    ui.Status.clear();
    ui.Tones = 0;
    InstallRunUi(&ui);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    path = ::testing::TempDir() + name + ".pc";
    fdfPath = ::testing::TempDir() + name + ".fdf";
    std::remove(path.c_str());
    std::remove(fdfPath.c_str());
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Upload;
    r.HostFile = "LIB/FILE";
    r.PcFile = path;
    r.FdfFile = fdfPath;
    r.UseFdf = kNo;
  }
  void TearDown() override {
    InstallRunUi(nullptr);
    std::remove(path.c_str());
    std::remove(fdfPath.c_str());
  }
  // Plain records: the host does not take OPTIONS.
  void PlainRecords() { Host().OptionsRc = TF_RC_OPTIONS_UNSUPPORTED; }
  // The PC file, and optionally its description, which the upload then uses.
  void PcFile(const std::string &bytes) { WriteWholeFile(path, bytes); }
  void Description(const std::string &text) {
    WriteWholeFile(fdfPath, text);
    CurrentRequest.UseFdf = kYes;
  }
  long Run(char pcFileType) {
    CurrentRequest.PcFileType = pcFileType;
    return RunUpload(CurrentRun, nullptr);
  }
  const std::vector<std::string> &Sent() const { return Host().Sent; }
  bool Said(const char *text) const {
    for (const std::string &s : ui.Status)
      if (s == text) return true;
    return false;
  }
  // The messages shown, in order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const ShownMessage &m : Program().Messages) texts.push_back(m.Text);
    return texts;
  }
  size_t MessagesWith(const std::string &text) const {
    size_t n = 0;
    for (const ShownMessage &m : Program().Messages) n += m.Text.find(text) != std::string::npos;
    return n;
  }

  StatusUi ui;
  std::string path;
  std::string fdfPath;
  size_t bufferSize = 32768;  // IoBuffer of the next SetUp
};

}  // namespace tarn::program

#endif
