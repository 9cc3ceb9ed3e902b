// Decimal, hexadecimal and Microsoft Binary Format forms of host numbers.
#include "number_forms.h"

#include <cmath>
#include <cstring>

#include "digit_writer.h"
#include "transfer_request.h"

namespace tarn::program {

// Turns host numbers into the forms PC files hold: decimal text, hex text and Microsoft Binary
// Format bytes. UnpackDigits brings packed fields into the one-digit-per-byte layout of zoned
// ones, so FormatZonedPacked serves both. Binary fields become an integer in BinaryFieldValue,
// which FormatBinaryValue writes as text and ScaledValue turns into a floating value. The
// functions share no state. Those that write text return its length and add no NUL, so the caller
// must provide enough room.
int UnpackDigits(BYTE *digits, const BYTE *packed, int length) {
  if (length <= 0) return 0;
  // Byte b gives b with its nibbles swapped (digit low, next nibble high),
  // then b itself; the last packed byte's swap puts the sign in the high
  // nibble of the last digit byte, where a zoned field has it.
  for (int i = 0; i < length; ++i) {
    const BYTE b = packed[i];
    // 12 3D gives 21 12 D3: the low nibbles read 1, 2, 3 and the last high nibble is the sign D.
    // The other high nibbles are leftovers, so readers must mask them.
    digits[2 * i] = static_cast<BYTE>((b >> 4) | (b << 4));
    if (i + 1 < length) digits[2 * i + 1] = b;
  }
  return 2 * length - 1;
}

int FormatZonedPacked(char *out, const BYTE *digits, int count, int scale, char pcFileType, char decimalChar) {
  const bool column = pcFileType == kPcFileAsciiText;
  const bool negative = count > 0 && NegativeSign(digits[count - 1] >> 4);
  const bool local = column || pcFileType == kPcFileBasicSequential || pcFileType == kPcFileDif;
  const char pointChar = local ? decimalChar : '.';
  int n = 0;
  if (negative || column) out[n++] = ' ';
  const int point = count - scale;
  bool significant = false;
  int cut = 0;  // text length up to the last significant character
  for (int i = 0; i < count; ++i) {
    if (i == point) {
      out[n++] = pointChar;
      if (significant) cut = n;
    }
    const int digit = digits[i] & 0x0F;
    if (digit != 0) {
      out[n++] = static_cast<char>('0' + digit);
      significant = true;
      cut = n;
    } else if (count - i <= scale) {
      out[n++] = '0';  // fraction zero
    } else if (significant) {
      out[n++] = '0';
      cut = n;
    } else if (column) {
      out[n++] = ' ';
    }
  }
  if (!significant) {
    if (column) {
      out[n - 1] = '0';
    } else {
      out[0] = '0';
      n = 1;
    }
  } else if (!column) {
    n = cut;
  }
  if (negative) {
    for (int i = n - 1; i >= 0; --i) {
      if (out[i] == ' ') {
        out[i] = '-';
        break;
      }
    }
  }
  return n;
}

// The host sends the high byte first, and the top bit is the sign: FF FE is -2. Lengths other than
// 2 and 4 give 0.
int32_t BinaryFieldValue(const BYTE *field, int length) {
  if (length == 2) return static_cast<int16_t>((field[0] << 8) | field[1]);
  if (length == 4) {
    const uint32_t u = (static_cast<uint32_t>(field[0]) << 24) | (static_cast<uint32_t>(field[1]) << 16) |
                       (static_cast<uint32_t>(field[2]) << 8) | field[3];
    return static_cast<int32_t>(u);
  }
  return 0;
}

int FormatBinaryValue(char *out, int32_t integer, int scale, int width, char pcFileType, char decimalChar) {
  if (scale < 0) scale = 0;
  if (scale > 255) scale = 255;
  const bool negative = integer < 0;
  const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(integer) : static_cast<uint32_t>(integer);
  // The digits of the exact value, one at least before the point.
  char digits[kNumberTextMax];
  const int count = WriteDigits(digits, magnitude, scale + 1);
  const int integerDigits = count - scale;

  if (pcFileType == kPcFileAsciiText) {
    // [-]int[.frac] right-aligned; a value between -1 and 1 shows no 0 before the point.
    const int n = (negative ? 1 : 0) + integerDigits + (scale > 0 ? scale + 1 : 0);
    if (width > kNumberWidthMax) width = kNumberWidthMax;
    const int pad = width > n ? width - n : 0;
    std::memset(out, ' ', pad);
    char *at = out + pad;
    if (negative) *at++ = '-';
    std::memcpy(at, digits, integerDigits);
    at += integerDigits;
    if (scale > 0) {
      if (integerDigits == 1 && digits[0] == '0') at[-1] = ' ';
      *at++ = decimalChar;
      std::memcpy(at, digits + integerDigits, scale);
    }
    return pad + n;
  }

  if (magnitude == 0) {
    out[0] = '0';
    return 1;
  }
  // The shortest text: no leading zeros, no trailing fraction zeros.
  int length = 0;
  if (negative) out[length++] = '-';
  int first = 0;
  while (first < integerDigits && digits[first] == '0') ++first;
  std::memcpy(out + length, digits + first, integerDigits - first);
  length += integerDigits - first;
  if (scale > 0) {
    int last = count;
    while (last > integerDigits && digits[last - 1] == '0') --last;
    out[length++] = decimalChar;
    std::memcpy(out + length, digits + integerDigits, last - integerDigits);
    length += last - integerDigits;
  }
  return length;
}

int HexText(char *out, const BYTE *bytes, int n) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  return 2 * n;
}

void ToMbfSingle(float value, BYTE out[4]) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  // Zero and IEEE subnormals both become the all-zero form.
  if (exponent == 0) {
    std::memset(out, 0, 4);
    return;
  }
  uint32_t fraction = bits & 0x7FFFFF;
  // IEEE counts from 127 with the leading one before the point, this format from 128 with it after
  // the point, hence 2 more: 1.0 has 127 and gets 129, the bytes 00 00 00 81.
  uint32_t mbfExponent = exponent + 2;
  if (mbfExponent > 0xFF) {  // beyond the format's range: its largest value
    mbfExponent = 0xFF;
    fraction = 0x7FFFFF;
  }
  out[0] = static_cast<BYTE>(fraction);
  out[1] = static_cast<BYTE>(fraction >> 8);
  // The leading one of the fraction is implied, and its bit holds the sign.
  out[2] = static_cast<BYTE>(((bits >> 31) << 7) | (fraction >> 16));
  out[3] = static_cast<BYTE>(mbfExponent);
}

void ToMbfDouble(long double value, BYTE out[8]) {
  std::memset(out, 0, 8);
  if (value == 0 || std::isnan(value)) return;
  const bool negative = value < 0;
  int exponent = 0;
  long double fraction = std::frexp(value, &exponent);
  // Round half away from zero at the last bit the format keeps (2^-56).
  const long double half = std::ldexp(1.0L, -57);
  fraction += negative ? -half : half;
  // Rounding can carry the fraction up to 1, so it is brought back into 0.5 to 1 and the exponent
  // corrected.
  fraction = std::frexp(std::ldexp(fraction, exponent), &exponent);
  // Too small for the format: the bytes stay zero from the memset.
  if (exponent + 128 <= 0) return;
  uint64_t significand;
  if (exponent + 128 > 0xFF || std::isinf(value)) {
    exponent = 0xFF - 128;
    significand = ~uint64_t{0};
  } else {
    significand = static_cast<uint64_t>(std::ldexp(std::fabs(fraction), 64));
  }
  // Starts at bit 8, because the format keeps only the upper 56 of the 64 bits.
  for (int k = 0; k < 6; ++k) out[k] = static_cast<BYTE>(significand >> (8 + 8 * k));
  const BYTE top = static_cast<BYTE>(significand >> 56);
  // The top bit is set in every normalized fraction, so it need not be stored and serves as the
  // sign: kept for negative values, cleared for positive ones.
  out[6] = negative ? top : static_cast<BYTE>(top & 0x7F);
  out[7] = static_cast<BYTE>(exponent + 128);
}

long double ScaledValue(int32_t integer, int scale) {
  // A scale of 0 or less leaves the integer as it is; 12345 with scale 2 gives 123.45.
  if (scale <= 0) return static_cast<long double>(integer);
  return static_cast<long double>(integer) / std::pow(10.0L, scale);
}

}  // namespace tarn::program
