// Reading the number forms of PC files: decimal number texts and BASIC's
// Microsoft Binary Format, the inverses of the download's number forms.
#ifndef TARN_PROGRAM_ENGINE_PC_NUMBERS_H
#define TARN_PROGRAM_ENGINE_PC_NUMBERS_H

#include <cstddef>

#include "tarn_wintypes.h"

// The value of a number text of n characters: leading blanks, an optional
// sign, digits with at most one decimal character, an optional exponent
// (E or D); whatever follows is ignored. The first `decimalChar` (or point)
// is the decimal point. An empty or non-numeric text gives 0; so does a text whose
// value has no finite form.
long double NumberTextValue(const char *text, size_t n, char decimalChar);

// Microsoft Binary Format single (4 bytes) and double (8 bytes); a zero
// exponent byte is the value 0.
long double FromMbfSingle(const BYTE bytes[4]);
long double FromMbfDouble(const BYTE bytes[8]);

#endif
