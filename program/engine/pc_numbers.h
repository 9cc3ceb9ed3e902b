// Reading the number forms of PC files: decimal number texts and BASIC's
// Microsoft Binary Format, the inverses of the download's number forms.
#ifndef TARN_PROGRAM_ENGINE_PC_NUMBERS_H
#define TARN_PROGRAM_ENGINE_PC_NUMBERS_H

#include <cstddef>

#include "tarn_wintypes.h"

// The value of a number text of n characters: leading blanks, an optional
// sign (blanks may follow it), digits with one decimal point at most, an
// optional exponent (E, or BASIC's D); whatever follows is ignored. The
// point is `decimalChar` or '.'. An empty or non-numeric text gives 0, and
// so does a value without a finite form.
long double NumberTextValue(const char *text, size_t n, char decimalChar);

// Microsoft Binary Format single (4 bytes) and double (8 bytes); a zero
// exponent byte is the value 0.
long double FromMbfSingle(const BYTE bytes[4]);
long double FromMbfDouble(const BYTE bytes[8]);

#endif
