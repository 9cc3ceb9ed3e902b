// Number forms of the PC files: decimal texts of zoned, packed and binary
// host values, hexadecimal text, and BASIC's Microsoft Binary Format.
// Pure functions over caller buffers; no allocation.
#ifndef TARN_PROGRAM_ENGINE_NUMBER_FORMS_H
#define TARN_PROGRAM_ENGINE_NUMBER_FORMS_H

#include <cstdint>

#include "tarn_wintypes.h"

namespace tarn::program {

// Room for any text these functions produce: 255 zoned digits or 509 packed
// digits with sign and point, or a binary value with 255 decimals.
constexpr int kNumberTextMax = 600;

// Widest right-aligned binary text (the printer widens columns to the field
// name, at most 29 characters).
constexpr int kNumberWidthMax = 300;

// Expands `length` packed bytes into 2 * length - 1 digit bytes (digit in the
// low nibble; the sign nibble in the high nibble of the last), the form of a
// zoned field. Returns the digit count.
int UnpackDigits(BYTE *digits, const BYTE *packed, int length);

// True when a sign nibble (0xB or 0xD) means negative.
inline bool NegativeSign(int nibble) { return nibble == 0xB || nibble == 0xD; }

// The decimal text of `count` digit bytes with `scale` decimals for a PC file
// type: ASCII text keeps the sign slot and blanks for leading zeros (a
// fixed column); the other types give the shortest text ("-12.3", ".5", "12.").
// ASCII text, BASIC sequential and DIF use decimalChar for the point. Returns the text length;
// the text is not terminated.
int FormatZonedPacked(char *out, const BYTE *digits, int count, int scale, char pcFileType, char decimalChar);

// A binary field's integer: big-endian signed 2 or 4 bytes; any other length gives 0.
int32_t BinaryFieldValue(const BYTE *field, int length);

// The text of integer * 10^-scale. ASCII text: right-aligned in `width`
// columns with `scale` decimals, the 0 before the point of a value between
// -1 and 1 blanked. BASIC sequential and DIF: shortest text without trailing fraction
// zeros ("12.", "-.05"); "0" for zero. Returns the text length (not terminated).
int FormatBinaryValue(char *out, int32_t integer, int scale, int width, char pcFileType, char decimalChar);

// Two upper-case hexadecimal digits per byte. Returns 2 * n.
int HexText(char *out, const BYTE *bytes, int n);

// Microsoft Binary Format. Single: the IEEE single rearranged (exponent + 2
// in byte 3, sign and fraction below). Double: the value rounded half away
// from zero to 56 significant bits, exponent + 128 in byte 7. Zero gives zero bytes.
void ToMbfSingle(float value, BYTE out[4]);
void ToMbfDouble(long double value, BYTE out[8]);

// integer * 10^-scale in extended precision.
long double ScaledValue(int32_t integer, int scale);

}  // namespace tarn::program

#endif
