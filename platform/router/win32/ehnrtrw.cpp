// EHNRTRW.DLL: the router's EBCDIC (CCSID 37) / OEM (code page 437) tables,
// available while the router runs (EHNAPPC.INI names a system).
#include <windows.h>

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
