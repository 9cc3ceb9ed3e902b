// The router's EBCDIC (CCSID 37) / OEM (code page 437) tables (EHNRTRW.DLL
// on Windows, linked into the native programs), available while the router
// runs (the system table names a system).
#include <mutex>

#include "appc_router.h"
#include "charset.h"
#include "system_ini.h"

namespace {

std::mutex g_lock;

const BYTE *when_running(const uint8_t *table) {
  std::lock_guard<std::mutex> hold(g_lock);
  return tarn::router::current_system_table().running() ? table : nullptr;
}

}  // namespace

extern "C" {

const BYTE *WINAPI EHNDT_GetEBCDICToASCIITable(HWND) { return when_running(tarn::charset::kEbcdicToOemTable); }

const BYTE *WINAPI EHNDT_GetASCIIToEBCDICTable(HWND) { return when_running(tarn::charset::kOemToEbcdicTable); }

}  // extern "C"
