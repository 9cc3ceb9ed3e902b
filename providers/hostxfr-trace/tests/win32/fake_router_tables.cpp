// The router library's table function as the tracing build sees it, for its
// tests: the router's EBCDIC-to-OEM table, and the window it was asked with.
#include <windows.h>

#include "charset.h"

namespace {

HWND g_askedWith;

}  // namespace

extern "C" {

const BYTE *WINAPI EHNDT_GetEBCDICToASCIITable(HWND hwnd) {
  g_askedWith = hwnd;
  return tarn::charset::kEbcdicToOem;
}

HWND WINAPI FakeTableAskedWith(void) { return g_askedWith; }

}  // extern "C"
