// Stand-in router libraries for the start-up tests of TARNXFR: one library
// with the entries of EHNAPPC.DLL, EHNRTRW.DLL and KVAPPC.DLL, copied under
// each name. TARN_FAKE_ROUTER=0 says the router is not running,
// TARN_FAKE_TABLES=0 gives no tables, TARN_FAKE_XLAT_RC the KVAPPC result,
// TARN_FAKE_SYSTEMS=0 an empty system list, TARN_FAKE_SYSTEMS_RC its result.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

int Setting(const char *name, int fallback) {
  char value[16];
  return GetEnvironmentVariableA(name, value, sizeof value) ? std::atoi(value) : fallback;
}

BYTE Table[256];

}  // namespace

extern "C" WORD WINAPI EHNAPPC_ISROUTERLOADED(HWND) { return static_cast<WORD>(Setting("TARN_FAKE_ROUTER", 1)); }

extern "C" WORD WINAPI EHNAPPC_QuerySystems(HWND, WORD *count, char *entries) {
  const bool one = *count > 0 && Setting("TARN_FAKE_SYSTEMS", 1) > 0;
  if (one) lstrcpyA(entries, "S1");
  *count = one ? 1 : 0;
  return static_cast<WORD>(Setting("TARN_FAKE_SYSTEMS_RC", 0));
}

extern "C" const BYTE *WINAPI EHNDT_GetEBCDICToASCIITable(HWND) {
  return Setting("TARN_FAKE_TABLES", 1) ? Table : nullptr;
}

extern "C" const BYTE *WINAPI EHNDT_GetASCIIToEBCDICTable(HWND) {
  return Setting("TARN_FAKE_TABLES", 1) ? Table : nullptr;
}

extern "C" WORD WINAPI FAPPCGETXLAT(WORD, BYTE *table) {
  std::memset(table, 0, 256);
  return static_cast<WORD>(Setting("TARN_FAKE_XLAT_RC", 0));
}

extern "C" WORD WINAPI FAPPCSYSLIST(BYTE *systems) {
  systems[0] = 0;
  return 0;
}
