// A download against the scripted host, into a file of the test's temporary folder.
#ifndef TARN_PROGRAM_ENGINE_TESTS_DOWNLOAD_FIXTURE_H
#define TARN_PROGRAM_ENGINE_TESTS_DOWNLOAD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "download_run.h"
#include "fake_program.h"
#include "print_output.h"
#include "program_state.h"
#include "run_ui.h"
#include "transfer_request.h"
#include "transfer_run.h"

namespace tarn::program {

// Bytes from hexadecimal pairs; blanks between them are ignored.
inline std::string Hex(const char *text) {
  std::string out;
  int high = -1;
  for (const char *p = text; *p; ++p) {
    int v;
    if (*p >= '0' && *p <= '9')
      v = *p - '0';
    else if (*p >= 'A' && *p <= 'F')
      v = *p - 'A' + 10;
    else if (*p >= 'a' && *p <= 'f')
      v = *p - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

// A null-map record: offset, the fields (varying ones with their 2-byte
// little-endian length in front), one indicator per field ('1' null).
inline std::string NullMapRecord(const std::vector<std::string> &fields, const char *nulls) {
  std::string data;
  for (const std::string &f : fields) data += f;
  const size_t offset = 2 + data.size();
  std::string record;
  record += static_cast<char>(offset & 0xFF);
  record += static_cast<char>(offset >> 8);
  record += data;
  for (const char *p = nulls; *p; ++p) record += static_cast<char>(*p == '1' ? 0xF1 : 0xF0);
  return record;
}

inline std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline bool FileExists(const std::string &path) { return std::ifstream(path).good(); }

// Records the status line.
class StatusUi : public RunUi {
 public:
  std::vector<std::string> Status;
  int Tones = 0;
  void SetItemText(HWND, int control, const char *text) override {
    if (control == 810) Status.push_back(text);
  }
  void PlayCompletionTones() override { ++Tones; }
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram(bufferSize);
    InstallRunUi(&ui);
    path = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
    std::remove(path.c_str());
    CurrentRequest.HostFile = "LIB/FILE";
    CurrentRequest.PcFile = path;
    CurrentRequest.ReplaceFile = kYes;
    CurrentRequest.SaveFdf = kNo;
  }
  void TearDown() override {
    InstallRunUi(nullptr);
    std::remove(path.c_str());
  }
  // Plain records: the host does not take OPTIONS.
  void PlainRecords() { Host().OptionsRc = TF_RC_OPTIONS_UNSUPPORTED; }

  long Run(char pcFileType) {
    CurrentRequest.PcFileType = pcFileType;
    return RunDownload(CurrentRun, nullptr, Printer);
  }
  std::string Output() const { return ReadWholeFile(path); }
  int RecordCalls() const {
    int n = 0;
    for (BYTE f : Host().Functions) n += f == TF_GET_RECORDS;
    return n;
  }
  bool Said(const char *text) const {
    for (const std::string &s : ui.Status)
      if (s == text) return true;
    return false;
  }

  StatusUi ui;
  std::string path;
  size_t bufferSize = 32768;  // IoBuffer of the next SetUp
};

}  // namespace tarn::program

#endif
