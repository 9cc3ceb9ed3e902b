// HOSTXFR.DLL, tracing build: the Win32 front end of the call tracer.
//
// The trace file is handled through OpenFile and its OFSTRUCT, the
// open-file record by which every call reopens it (shared, so that it can be
// read while the program runs). The real library is "EHNTF_.DLL", found
// where Windows finds libraries for the calling program.
//
// A Windows 3.1 library is loaded once for all programs; here each program
// loads its own copy, so what they share sits in a named mapping that lives
// while any program has the library: whether the trace was started. A named
// mutex makes the start and every record one step for all of them.
#include <windows.h>

#include <sys/timeb.h>

#include <cstring>
#include <functional>
#include <vector>

#include "appc_router.h"
#include "call_tracer.h"

namespace {

using namespace tarn::trace;

// What every program of the library shares.
struct SharedTrace {
  LONG Started;
};

class Win32TraceSystem : public TraceSystem {
 public:
  void Attach() {
    lock_ = CreateMutexA(nullptr, FALSE, "TarnHostxfrTrace.Lock");
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedTrace),
                                  "TarnHostxfrTrace.State");
    if (mapping_)
      shared_ = static_cast<SharedTrace *>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTrace)));
  }

  void Detach() {
    if (shared_) UnmapViewOfFile(shared_);
    if (mapping_) CloseHandle(mapping_);
    if (lock_) CloseHandle(lock_);
    shared_ = nullptr;
    mapping_ = lock_ = nullptr;
  }

  std::string WindowsDirectory() override {
    char path[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(path, sizeof path);
    return length && length < sizeof path ? path : "";
  }

  TraceFileHandle OpenTraceFile(const std::string &path, const std::function<std::vector<uint8_t>()> &start) override {
    Held held(lock_);
    // Without the shared state every program starts its own trace.
    const bool first = !shared_ || !shared_->Started;
    TraceFileHandle file = kNoFile;
    if (!first) file = Opened(OpenFile(path.c_str(), &openFile_, OF_WRITE | OF_SHARE_DENY_NONE));
    // The first program, or a later one that finds the file gone.
    if (file == kNoFile) {
      file = Opened(OpenFile(path.c_str(), &openFile_, OF_CREATE | OF_WRITE | OF_SHARE_DENY_NONE));
      if (file != kNoFile && first) {
        const std::vector<uint8_t> bytes = start();
        if (!bytes.empty()) _lwrite(file, reinterpret_cast<LPCCH>(bytes.data()), static_cast<UINT>(bytes.size()));
      }
    }
    if (shared_) shared_->Started = 1;
    return file;
  }

  TraceFileHandle ReopenTraceFile() override {
    return Opened(OpenFile(openFile_.szPathName, &openFile_, OF_REOPEN | OF_WRITE | OF_SHARE_DENY_NONE));
  }

  void Append(TraceFileHandle file, const uint8_t *bytes, size_t length) override {
    Held held(lock_);
    _llseek(file, 0, FILE_END);
    _lwrite(file, reinterpret_cast<LPCCH>(bytes), static_cast<UINT>(length));
  }

  void Close(TraceFileHandle file) override { _lclose(file); }

  bool TranslationTable(HWND window, uint8_t table[kTranslationTableSize]) override {
    const HMODULE router = LoadLibraryA("EHNRTRW.DLL");
    if (!router) return false;
    const auto lookUp = reinterpret_cast<decltype(&EHNDT_GetEBCDICToASCIITable)>(
        reinterpret_cast<void *>(GetProcAddress(router, "EHNDT_GetEBCDICToASCIITable")));
    const BYTE *found = lookUp ? lookUp(window) : nullptr;
    const bool got = found && !IsBadReadPtr(found, kTranslationTableSize);
    if (got) std::memcpy(table, found, kTranslationTableSize);
    FreeLibrary(router);
    return got;
  }

  PFN_EHNTF_STF LoadRealLibrary() override {
    real_ = LoadLibraryA("EHNTF_.DLL");
    if (!real_) return nullptr;
    const auto entry = reinterpret_cast<PFN_EHNTF_STF>(reinterpret_cast<void *>(GetProcAddress(real_, "EHNTF_STF")));
    if (!entry) ReleaseRealLibrary();
    return entry;
  }

  void ReleaseRealLibrary() override {
    if (real_) FreeLibrary(real_);
    real_ = nullptr;
  }

  TraceTime Now() override {
    struct _timeb now;
    _ftime(&now);
    return {static_cast<uint32_t>(now.time), now.millitm, now.timezone, now.dstflag};
  }

  bool CanRead(const void *address, size_t length) override { return !IsBadReadPtr(address, length); }

 private:
  // The shared lock held for a scope; no lock, no wait.
  class Held {
   public:
    explicit Held(HANDLE lock) : lock_(lock) {
      if (lock_) WaitForSingleObject(lock_, INFINITE);
    }
    ~Held() {
      if (lock_) ReleaseMutex(lock_);
    }

   private:
    HANDLE lock_;
  };

  static TraceFileHandle Opened(HFILE file) { return file == HFILE_ERROR ? kNoFile : file; }

  OFSTRUCT openFile_ = {};
  HMODULE real_ = nullptr;
  HANDLE lock_ = nullptr, mapping_ = nullptr;
  SharedTrace *shared_ = nullptr;
};

HINSTANCE g_instance;
Win32TraceSystem g_system;
CallTracer g_tracer(g_system);

}  // namespace

extern "C" {

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
                      char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
                      BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond) {
  return g_tracer.Call({hWindowHandle, lpProcCallBack, lpdwRtrConvId, bFunction, lpachBufferAddress, nBufferLength,
                        nRequestLength, lpachSystemAddress, bConversion, lplpachReturnAddress, lpnReturnLength,
                        lpnReturnCodeSecond});
}

// Marks this suite's HOSTXFR. A Win32 library has no data segment selector:
// the high word of its base address stands in for it, never 0.
WORD WINAPI EHNTF_TARN(void) {
  const WORD value = HIWORD(reinterpret_cast<DWORD_PTR>(g_instance));
  return value ? value : 1;
}

// The exit routine: gives the real library back.
int WINAPI WEP(int) {
  g_tracer.Release();
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
    g_system.Attach();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Unloaded by FreeLibrary: the exit routine runs. At the end of the
    // process Windows unloads every library by itself.
    if (!reserved) WEP(0);
    g_system.Detach();
  }
  return TRUE;
}

}  // extern "C"
