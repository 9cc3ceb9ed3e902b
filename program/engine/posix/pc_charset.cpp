// The OEM and ANSI character sets of PC files, through the suite's tables.
#include "pc_charset.h"

#include "charset.h"

namespace tarn::program {

void OemToAnsiBytes(uint8_t *bytes, size_t n) { tarn::charset::oem_to_ansi(bytes, bytes, n); }

void AnsiToOemBytes(uint8_t *bytes, size_t n) { tarn::charset::ansi_to_oem(bytes, bytes, n); }

}  // namespace tarn::program
