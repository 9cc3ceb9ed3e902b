// A second program of the machine for the KVAPPC tests: loads KVAPPC.DLL,
// asks for a translation table and ends with the result as its exit code
// (255 when the library or the entry is missing).
#include <windows.h>

int main() {
  HMODULE kvappc = LoadLibraryA("KVAPPC.DLL");
  if (!kvappc) return 255;
  typedef WORD(WINAPI * GetXlat)(WORD, BYTE *);
  GetXlat get = reinterpret_cast<GetXlat>(reinterpret_cast<void *>(GetProcAddress(kvappc, "fAPPCGETXLAT")));
  BYTE table[256];
  const int rc = get ? get(9, table) : 255;
  FreeLibrary(kvappc);
  return rc;
}
