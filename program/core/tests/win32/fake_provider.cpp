// Stand-in Transfer Function providers for the start-up tests of TARNXFR.
// Every call appends its function code to calls.txt beside the library;
// TARN_FAKE_STF_RC gives the return code of every call (default 0).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "transfer_function.h"

namespace {

void RecordCall(BYTE function) {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&RecordCall), &self);
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  while (length > 0 && path[length - 1] != '\\') --length;
  lstrcpyA(path + length, "calls.txt");
  if (FILE *file = std::fopen(path, "ab")) {
    std::fprintf(file, "%u\n", function);
    std::fclose(file);
  }
}

}  // namespace

extern "C" WORD WINAPI EHNTF_STF(HWND, TF_WAIT_HOOK hook, DWORD *conversation, BYTE function, char *, WORD, WORD,
                                 const char *, BYTE, char **, WORD *returnLength, WORD *) {
  RecordCall(function);
  if (hook) hook();
  if (function == TF_OPEN_TRANSFER) *conversation = 1;
  *returnLength = 0;
  char value[16];
  return GetEnvironmentVariableA("TARN_FAKE_STF_RC", value, sizeof value) ? static_cast<WORD>(std::atoi(value)) : 0;
}

extern "C" WORD WINAPI EHNTF_TARN(void) { return 1; }

extern "C" WORD WINAPI FAKE_NOTHING(void) { return 0; }
