// Running TARNXFR.EXE under Wine for the tests: a program directory of its
// own with the libraries a test provides, TARN.INI in the prefix's Windows
// directory, every box read and answered, the main window looked at and
// closed, a time limit on every run.
#ifndef TARN_PROGRAM_CORE_TESTS_WIN32_TARNXFR_HARNESS_H
#define TARN_PROGRAM_CORE_TESTS_WIN32_TARNXFR_HARNESS_H

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tarnxfr_test {

inline std::string Directory(const std::string &path) { return path.substr(0, path.find_last_of('\\')); }

inline std::string TestsDirectory() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return Directory(path);
}

inline std::string WindowsDirectory() {
  char path[MAX_PATH];
  GetWindowsDirectoryA(path, MAX_PATH);
  return path;
}

inline std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A TARN.INI value as the file holds it now.
inline std::string ProfileNow(const char *section, const char *key) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "TARN.INI");
  char value[200];
  GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, "TARN.INI");
  return value;
}

struct Box {
  std::string Caption, Text;
};

// A window of the program as the test saw it.
struct MainWindowState {
  bool Seen = false;
  std::string Title;
  bool Zoomed = false;
  RECT Window = {};
};

struct ProgramRun {
  bool Exited = false;
  DWORD ExitCode = 0;
  std::vector<Box> Boxes;
  MainWindowState Main;
};

struct WindowsOf {
  DWORD Process;
  std::vector<HWND> Windows;
};

inline BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto *of = reinterpret_cast<WindowsOf *>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == of->Process && IsWindowVisible(window)) of->Windows.push_back(window);
  return TRUE;
}

inline std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

inline std::string TextOf(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline BOOL CALLBACK NotInAMessageBox(HWND child, LPARAM found) {
  const int id = GetDlgCtrlID(child);
  if (id == 0xFFFF || id == 0x440 || (id >= IDOK && id <= IDHELP)) return TRUE;
  *reinterpret_cast<bool *>(found) = true;
  return FALSE;
}

// A message box: a dialog with its text in control 0xFFFF and nothing else
// but its icon (0x440) and its buttons. The program's own dialogs have
// labels with that id too, and more.
inline bool IsMessageBox(HWND window) {
  char text[8] = "";
  if (ClassOf(window) != "#32770" || GetDlgItemTextA(window, 0xFFFF, text, sizeof text) == 0) return false;
  bool other = false;
  EnumChildWindows(window, NotInAMessageBox, reinterpret_cast<LPARAM>(&other));
  return !other;
}

inline MainWindowState Inspect(HWND window) {
  MainWindowState state;
  state.Seen = true;
  state.Title = TextOf(window);
  state.Zoomed = IsZoomed(window) != FALSE;
  GetWindowRect(window, &state.Window);
  return state;
}

// The stand-in libraries a run finds beside the program.
enum class Libraries { None, Mode1, Bridge, Mode1WithoutTables, Mode1Outside, Mode1Invalid, BridgeWithoutDosxfr };

class Tarnxfr : public ::testing::Test {
 protected:
  void SetUp() override {
    tests_ = TestsDirectory();
    bin_ = Directory(tests_) + "\\bin";
    windows_ = WindowsDirectory();
    app_ = tests_ + "\\core_apps\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA((tests_ + "\\core_apps").c_str(), nullptr);
    CreateDirectoryA("C:\\TARNCORE", nullptr);
    CreateDirectoryA(app_.c_str(), nullptr);
    for (const char *name : {"TARNXFR.EXE", "TARNXFRR.US", "TARNXFRH.US", "HOSTXFR.DLL", "DOSXFR.DLL", "KVAPPC.DLL",
                             "EHNAPPC.DLL", "EHNRTRW.DLL", "calls.txt"})
      DeleteFileA((app_ + "\\" + name).c_str());
    ASSERT_TRUE(CopyFileA((bin_ + "\\TARNXFR.EXE").c_str(), (app_ + "\\TARNXFR.EXE").c_str(), FALSE));
    ASSERT_TRUE(Exists(bin_ + "\\TARNXFRR.US")) << "the language library is not built";
    // The program's own libraries and help file; the providers come from the tests.
    for (const char *name : {"TARNXFRR.US", "TARNXFRH.US", "KVDTW.DLL"})
      CopyFileA((bin_ + "\\" + name).c_str(), (app_ + "\\" + name).c_str(), FALSE);
    // The settings the prefix had stay untouched by the tests.
    for (SavedFile &saved : saved_) {
      saved.Path = windows_ + "\\" + saved.Name;
      saved.Existed = Exists(saved.Path);
      saved.Text = saved.Existed ? ReadAll(saved.Path) : std::string();
      DeleteFileA(saved.Path.c_str());
    }
    DeleteFileA(Log().c_str());
  }

  void TearDown() override {
    for (const SavedFile &saved : saved_) {
      DeleteFileA(saved.Path.c_str());
      if (saved.Existed) WriteAll(saved.Path, saved.Text);
    }
    RemoveDirectoryA(Log().c_str());
  }

  std::string Ini() const { return windows_ + "\\TARN.INI"; }
  std::string Log() const { return windows_ + "\\TARNXFR.LOG"; }
  std::string App(const char *name) const { return app_ + "\\" + name; }
  // Request files live in a short folder: paths have 80-byte buffers.
  std::string Request(const char *name) const { return "C:\\TARNCORE\\" + std::string(name); }

  void Settings(const std::string &lines) {
    WriteAll(Ini(), lines);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "TARN.INI");  // forget any cached copy
  }

  // The systems of the router libraries.
  void RouterSystems(const std::string &lines) {
    WriteAll(windows_ + "\\EHNAPPC.INI", lines);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "EHNAPPC.INI");
  }

  // Copies a deliverable of the suite into the program's directory; false
  // when it is not built.
  bool ProvideDeliverable(const char *name) {
    return CopyFileA((bin_ + "\\" + name).c_str(), App(name).c_str(), FALSE) != FALSE;
  }

  // The suite's HOSTXFR and router libraries, reaching the host server that
  // tools/hostserver-fixture started as `system` (user QUSER), with the
  // settings of that router and record counting. False, with a failure,
  // when a library is not built or the server does not run.
  bool UseFixtureHost(const std::string &system) {
    for (const char *name : {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"}) {
      if (ProvideDeliverable(name)) continue;
      ADD_FAILURE() << name << " is not built";
      return false;
    }
    const std::string port = ReadAll(Directory(Directory(tests_)) + "\\fixtures\\" + system + "\\port");
    if (port.empty()) {
      ADD_FAILURE() << "no host server " << system;
      return false;
    }
    RouterSystems("[Systems]\r\n" + system + "=127.0.0.1:" + port.substr(0, port.find_first_of("\r\n")) +
                  "\r\n[Router]\r\nDefault=" + system + "\r\nUserId=QUSER\r\n");
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nGetRecordCount=Yes\r\nSaveSettings=No\r\n");
    return true;
  }

  // Copies a stand-in library into the program's directory under a name.
  void Provide(const char *fake, const char *name) {
    ASSERT_TRUE(CopyFileA((tests_ + "\\core_fakes\\" + fake).c_str(), App(name).c_str(), FALSE)) << fake;
  }
  void ProvideRouterMode1() {
    Provide("fake_suite.dll", "HOSTXFR.DLL");
    Provide("fake_router.dll", "EHNAPPC.DLL");
    Provide("fake_router.dll", "EHNRTRW.DLL");
  }
  void ProvideBridge() {
    Provide("fake_suite.dll", "HOSTXFR.DLL");
    Provide("fake_outside.dll", "DOSXFR.DLL");
    Provide("fake_router.dll", "KVAPPC.DLL");
  }

  void ProvideLibraries(Libraries libraries) {
    for (const char *name : {"HOSTXFR.DLL", "DOSXFR.DLL", "KVAPPC.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"})
      DeleteFileA(App(name).c_str());
    switch (libraries) {
      case Libraries::None:
        break;
      case Libraries::Mode1:
        ProvideRouterMode1();
        break;
      case Libraries::Bridge:
        ProvideBridge();
        break;
      case Libraries::Mode1WithoutTables:
        Provide("fake_suite.dll", "HOSTXFR.DLL");
        Provide("fake_router.dll", "EHNAPPC.DLL");
        break;
      case Libraries::Mode1Outside:
        Provide("fake_outside.dll", "HOSTXFR.DLL");
        break;
      case Libraries::Mode1Invalid:
        Provide("fake_invalid.dll", "HOSTXFR.DLL");
        break;
      case Libraries::BridgeWithoutDosxfr:
        Provide("fake_suite.dll", "HOSTXFR.DLL");
        break;
    }
  }

  void Environment(const std::string &name, const std::string &value) { env_.push_back(name + "=" + value); }

  PROCESS_INFORMATION Start(const std::string &arguments) {
    // Libraries come from the program's directory and the system only.
    std::string block;
    for (const char *p = GetEnvironmentStringsA(); *p; p += lstrlenA(p) + 1) {
      if (_strnicmp(p, "PATH=", 5) != 0 && _strnicmp(p, "TARN_FAKE", 9) != 0) block += std::string(p) + '\0';
    }
    block += "PATH=" + windows_ + "\\system32;" + windows_ + '\0';
    for (const std::string &entry : env_) block += entry + '\0';
    block += '\0';
    std::string commandLine = "\"" + App("TARNXFR.EXE") + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, &block[0], app_.c_str(), &startup,
                               &process));
    return process;
  }

  // Runs the program until it ends: reads and answers every box, inspects the
  // main window and closes it when `close` is set. At most 30 seconds.
  ProgramRun RunProgram(const std::string &arguments, bool close = true, int answer = IDOK) {
    PROCESS_INFORMATION process = Start(arguments);
    ProgramRun run = Watch(process, close, answer);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
  }

  ProgramRun Watch(const PROCESS_INFORMATION &process, bool close, int answer, DWORD limit = 30000) {
    ProgramRun run;
    std::set<HWND> answered;
    bool closing = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
      if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
        run.Exited = true;
        GetExitCodeProcess(process.hProcess, &run.ExitCode);
        return run;
      }
      WindowsOf of{process.dwProcessId, {}};
      EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&of));
      for (HWND window : of.Windows) {
        const std::string kind = ClassOf(window);
        // Message boxes are answered; other dialogs, such as the progress
        // dialog of a run, are left alone.
        char text[2048] = "";
        if (!answered.count(window) && IsMessageBox(window)) {
          GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
          answered.insert(window);
          run.Boxes.push_back({TextOf(window), text});
          const int button = GetDlgItem(window, answer) ? answer : (GetDlgItem(window, IDOK) ? IDOK : IDCANCEL);
          PostMessageA(window, WM_COMMAND, button, 0);
        } else if (kind == "TARNXFR" && !closing) {
          Sleep(200);  // let the window settle before it is looked at
          if (!run.Main.Seen) run.Main = Inspect(window);
          if (close) {
            closing = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
          }
        }
      }
    }
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "TARNXFR did not end in time";
    return run;
  }

  std::string LogText() const { return ReadAll(Log()); }
  std::string Calls() const { return ReadAll(App("calls.txt")); }

  struct SavedFile {
    const char *Name;
    std::string Path, Text;
    bool Existed;
  };
  SavedFile saved_[2] = {{"TARN.INI", "", "", false}, {"EHNAPPC.INI", "", "", false}};
  std::string tests_, bin_, windows_, app_;
  std::vector<std::string> env_;
};

}  // namespace tarnxfr_test

#endif
