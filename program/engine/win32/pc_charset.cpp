// The OEM and ANSI character sets of PC files, through Windows.
#include "pc_charset.h"

#include <windows.h>

namespace tarn::program {

void OemToAnsiBytes(uint8_t *bytes, size_t n) {
  OemToCharBuffA(reinterpret_cast<LPCSTR>(bytes), reinterpret_cast<LPSTR>(bytes), static_cast<DWORD>(n));
}

void AnsiToOemBytes(uint8_t *bytes, size_t n) {
  CharToOemBuffA(reinterpret_cast<LPCSTR>(bytes), reinterpret_cast<LPSTR>(bytes), static_cast<DWORD>(n));
}

}  // namespace tarn::program
