// OEM and ANSI character sets of PC files, as Windows converts between them.
#ifndef TARN_PROGRAM_ENGINE_PC_CHARSET_H
#define TARN_PROGRAM_ENGINE_PC_CHARSET_H

#include <cstddef>
#include <cstdint>

// In place, n bytes.
void OemToAnsiBytes(uint8_t *bytes, size_t n);
void AnsiToOemBytes(uint8_t *bytes, size_t n);

#endif
