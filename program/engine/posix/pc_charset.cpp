// The OEM and ANSI character sets of PC files, through the suite's tables.
#include "pc_charset.h"

#include "charset.h"

void OemToAnsiBytes(uint8_t *bytes, size_t n) { tarn::charset::oem_to_ansi(bytes, bytes, n); }

void AnsiToOemBytes(uint8_t *bytes, size_t n) { tarn::charset::ansi_to_oem(bytes, bytes, n); }
