// Reading the number forms of PC files: decimal number texts and BASIC's
// Microsoft Binary Format, the inverses of the download's number forms.
#ifndef TARN_PROGRAM_ENGINE_PC_NUMBERS_H
#define TARN_PROGRAM_ENGINE_PC_NUMBERS_H

#include <cstddef>

#include "tarn_wintypes.h"

namespace tarn::program {

// The value of a number text of n characters: leading blanks, an optional
// sign (blanks may follow it), digits with one decimal point at most, an
// optional exponent (E, or BASIC's D); whatever follows is ignored. The
// point is `decimalChar` or '.'. An empty or non-numeric text gives 0; a
// value beyond the range of a long double gives the largest of its sign.
long double NumberTextValue(const char *text, size_t n, char decimalChar);

// Integer digits a decimal text has at most; a larger value is cut to this
// many, which is more than any host field holds.
constexpr long kMaxIntegerDigits = 600;

// The same number text as a plain decimal text with exactly `scale`
// decimals ("-12.30", "0.50", "7"), rounded half away from zero, without
// the precision limit of a long double: for the host's zoned and packed
// conversions. Returns its length; `out` has room for `size` characters
// with the NUL (kMaxIntegerDigits + scale + 3 is enough).
int DecimalText(const char *text, size_t n, char decimalChar, int scale, char *out, size_t size);

// Microsoft Binary Format single (4 bytes) and double (8 bytes); a zero
// exponent byte is the value 0.
long double FromMbfSingle(const BYTE bytes[4]);
long double FromMbfDouble(const BYTE bytes[8]);

}  // namespace tarn::program

#endif
