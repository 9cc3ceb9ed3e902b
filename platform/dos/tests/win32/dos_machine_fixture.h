// Windows-side tests against the DOS machine: each test boots the machine
// from its own DOSMACH.INI (written into the Windows directory, the former
// file put back afterwards) and loads the deliverables by name. The machine
// lives while a library of it is loaded, so a test that changes the
// configuration frees its libraries first.
#ifndef TARN_PLATFORM_DOS_TESTS_WIN32_DOS_MACHINE_FIXTURE_H
#define TARN_PLATFORM_DOS_TESTS_WIN32_DOS_MACHINE_FIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

#include "tarnxfr_harness.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dos_test {

inline std::string WindowsFile(const char *name) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\" + name;
}

using tarnxfr_test::ReadAll;
using tarnxfr_test::WriteAll;

// A file of the Windows directory, restored when the test ends.
class SavedFile {
 public:
  explicit SavedFile(const char *name) : path_(WindowsFile(name)) {
    existed_ = GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (existed_) text_ = ReadAll(path_);
  }
  ~SavedFile() {
    DeleteFileA(path_.c_str());
    if (existed_) WriteAll(path_, text_);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  }
  void Write(const std::string &text) {
    WriteAll(path_, text);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  }
  void Remove() { DeleteFileA(path_.c_str()); }

 private:
  std::string path_, text_;
  bool existed_ = false;
};

// A library loaded by name for the length of a scope.
class Library {
 public:
  explicit Library(const char *name) : module_(LoadLibraryA(name)) {}
  ~Library() { Free(); }
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;
  void Free() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  explicit operator bool() const { return module_ != nullptr; }
  template <typename F>
  F Entry(const char *name) const {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
  }
  template <typename F>
  F Entry(WORD ordinal) const {
    return Entry<F>(MAKEINTRESOURCEA(ordinal));
  }

 private:
  HMODULE module_;
};

struct SeenBox {
  std::string Caption, Text;
};

// Answers the message boxes of this process with `answer` while it lives,
// keeping what they said.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int answer) : answer_(answer), thread_([this] { Run(); }) {}
  ~BoxAnswerer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // What the boxes said; after Stop.
  std::vector<SeenBox> Boxes() const { return boxes_; }

 private:
  static BOOL CALLBACK Collect(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::string(cls) == "#32770")
      reinterpret_cast<std::vector<HWND> *>(data)->push_back(window);
    return TRUE;
  }
  void Run() {
    std::vector<HWND> answered;
    while (!stop_) {
      std::vector<HWND> windows;
      EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
      for (HWND window : windows) {
        bool seen = false;
        for (HWND a : answered) seen = seen || a == window;
        if (seen) continue;
        answered.push_back(window);
        char caption[128] = "", text[8192] = "";
        GetWindowTextA(window, caption, sizeof caption);
        GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        boxes_.push_back({caption, text});
        PostMessageA(window, WM_COMMAND, answer_, 0);
      }
      Sleep(20);
    }
  }
  int answer_;
  std::vector<SeenBox> boxes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The machine's configuration for a test.
class DosMachineTest : public ::testing::Test {
 protected:
  void Machine(const std::string &ini) { dosmach_.Write(ini); }
  SavedFile dosmach_{"DOSMACH.INI"};
};

}  // namespace dos_test

#endif
