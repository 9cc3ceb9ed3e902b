// A program of its own that calls the tracing build of HOSTXFR.DLL from its
// folder, for the tests of programs that trace at once:
//
//   trace_caller WINDOW CALLS LENGTH [EVENT]
//
// waits for the named event when one is given, then makes CALLS opens whose
// LENGTH bytes of request all hold one letter, chosen by WINDOW (hex), so
// that a record mixed from two programs shows. Exit code 0 when every call
// reached the real library.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "transfer_function.h"

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  const UINT_PTR window = std::strtoul(argv[1], nullptr, 16);
  const int calls = std::atoi(argv[2]);
  const WORD length = static_cast<WORD>(std::atoi(argv[3]));
  if (argc > 4) {
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
    if (!go || WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 3;
    CloseHandle(go);
  }
  const HMODULE module = LoadLibraryA("HOSTXFR.DLL");
  if (!module) return 4;
  const auto stf = reinterpret_cast<PFN_EHNTF_STF>(reinterpret_cast<void *>(GetProcAddress(module, "EHNTF_STF")));
  if (!stf) return 5;
  std::vector<char> buffer(TF_REQUEST_BUFFER_SIZE);
  DWORD conversation = 0;
  char *returned = nullptr;
  WORD returnedLength = 0, second = 0;
  int answered = 0;
  for (int i = 0; i < calls; ++i) {
    std::fill(buffer.begin(), buffer.begin() + length, static_cast<char>('A' + window % 26));
    if (stf(reinterpret_cast<HWND>(window), nullptr, &conversation, TF_OPEN_TRANSFER, buffer.data(),
            TF_REQUEST_BUFFER_SIZE, length, nullptr, 0, &returned, &returnedLength, &second) == TF_RC_HOST_WARNING)
      ++answered;
  }
  FreeLibrary(module);
  return answered == calls ? 0 : 1;
}
