// OEM/ANSI conversions: Windows' own on Windows, the suite's tables elsewhere.
#include "pc_charset.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "charset.h"
#endif

// Converts the text where it lies by passing one buffer as both source and destination; the length
// comes from n alone, so the bytes need no terminating NUL and may hold one.
void OemToAnsiBytes(uint8_t *bytes, size_t n) {
#ifdef _WIN32
  OemToCharBuffA(reinterpret_cast<LPCSTR>(bytes), reinterpret_cast<LPSTR>(bytes), static_cast<DWORD>(n));
#else
  tarn::charset::oem_to_ansi(bytes, bytes, n);
#endif
}

void AnsiToOemBytes(uint8_t *bytes, size_t n) {
#ifdef _WIN32
  CharToOemBuffA(reinterpret_cast<LPCSTR>(bytes), reinterpret_cast<LPSTR>(bytes), static_cast<DWORD>(n));
#else
  tarn::charset::ansi_to_oem(bytes, bytes, n);
#endif
}
