// OEM/ANSI conversions of PC file bytes: Windows' own on Windows
// (win32/pc_charset.cpp), the suite's tables elsewhere (posix/pc_charset.cpp).
#ifndef TARN_PROGRAM_ENGINE_PC_CHARSET_H
#define TARN_PROGRAM_ENGINE_PC_CHARSET_H

#include <cstddef>
#include <cstdint>

namespace tarn::program {

// In place, n bytes.
void OemToAnsiBytes(uint8_t *bytes, size_t n);
void AnsiToOemBytes(uint8_t *bytes, size_t n);

}  // namespace tarn::program

#endif
