// Decimal digits written straight into a caller's buffer: the one home of
// integer-to-text of the PC file writers, which format every field of every
// record and so take no printf-style call.
#ifndef TARN_PROGRAM_ENGINE_DIGIT_WRITER_H
#define TARN_PROGRAM_ENGINE_DIGIT_WRITER_H

#include <cstdint>

namespace tarn::program {

// Room for the digits of any 64-bit value, with its sign.
constexpr int kIntegerTextMax = 21;

// The number of decimal digits of `value` (1 for 0).
int DigitCount(uint64_t value);

// The digits of `value`, most significant first, with leading zeros up to
// `minimum` digits. Returns the count; the text is not terminated.
int WriteDigits(char *out, uint64_t value, int minimum = 1);

// A signed value: '-' and the digits of a negative one.
int WriteInteger(char *out, int64_t value);

}  // namespace tarn::program

#endif
