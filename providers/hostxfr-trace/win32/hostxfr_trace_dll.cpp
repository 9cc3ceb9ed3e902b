// HOSTXFR.DLL, tracing build: the Win32 front end of the call tracer.
//
// The trace file is handled through OpenFile and its OFSTRUCT, the
// open-file record by which every call reopens it (shared, so that it can be
// read while the program runs). The real library is "EHNTF_.DLL", found
// where Windows finds libraries for the calling program.
#include <windows.h>

#include <sys/timeb.h>

#include <cstring>

#include "appc_router.h"
#include "call_tracer.h"

namespace {

using namespace tarn::trace;

class Win32TraceSystem : public TraceSystem {
 public:
  std::string WindowsDirectory() override {
    char path[MAX_PATH] = "";
    const UINT length = GetWindowsDirectoryA(path, sizeof path);
    return length && length < sizeof path ? path : "";
  }

  TraceFileHandle CreateTraceFile(const std::string &path) override {
    return Opened(OpenFile(path.c_str(), &openFile_, OF_CREATE | OF_WRITE | OF_SHARE_DENY_NONE));
  }

  TraceFileHandle ReopenTraceFile() override {
    return Opened(OpenFile(openFile_.szPathName, &openFile_, OF_REOPEN | OF_WRITE | OF_SHARE_DENY_NONE));
  }

  void Append(TraceFileHandle file, const uint8_t *bytes, size_t length) override {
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
  static TraceFileHandle Opened(HFILE file) { return file == HFILE_ERROR ? kNoFile : file; }

  OFSTRUCT openFile_ = {};
  HMODULE real_ = nullptr;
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
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary: the exit routine runs. At the end of the
    // process Windows unloads every library by itself.
    WEP(0);
  }
  return TRUE;
}

}  // extern "C"
