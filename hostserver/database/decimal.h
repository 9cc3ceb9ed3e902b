// Numbers of the host's binary, zoned and packed fields. A value travels as
// its unscaled integer (123.45 in a field with 2 decimal positions is 12345)
// held as sign and decimal digits, so that 31-digit values stay exact.
#ifndef TARN_HOSTSERVER_DATABASE_DECIMAL_H
#define TARN_HOSTSERVER_DATABASE_DECIMAL_H

#include <cstdint>
#include <string>

namespace tarn::host::db {

struct Decimal {
  bool negative = false;
  std::string digits = "0";  // no leading zeros; "0" for zero

  static Decimal from_int(int64_t v);
  // Parses an optional sign and decimal digits. Returns false otherwise.
  static bool parse_integer(const std::string &text, Decimal *out);
  bool fits_int64() const;
  int64_t to_int64() const;       // only when fits_int64()
  std::string to_string() const;  // "-12345"
  bool is_zero() const { return digits == "0"; }
};

// Exact arithmetic on unscaled values. divide truncates toward zero (b not
// zero); shift multiplies by 10^places, or for negative places divides and
// truncates.
int compare(const Decimal &a, const Decimal &b);
Decimal add(const Decimal &a, const Decimal &b);
Decimal subtract(const Decimal &a, const Decimal &b);
Decimal multiply(const Decimal &a, const Decimal &b);
Decimal divide(const Decimal &a, const Decimal &b);
Decimal shift(const Decimal &a, int places);
Decimal negate(Decimal a);

// Fixed-point text ("-123.45") for the given scale, and back. parse_fixed
// refuses more decimals than the scale and anything but a number.
std::string format_fixed(const Decimal &d, int scale);
bool parse_fixed(const std::string &text, int scale, Decimal *out);

// Host forms. The encoders answer false when the value has more digits than
// the field; the field then holds its largest value of that sign.
bool encode_zoned(const Decimal &d, int digits, uint8_t *out);
bool encode_packed(const Decimal &d, int digits, uint8_t *out);
bool encode_binary(const Decimal &d, int bytes, uint8_t *out);
// The same for a 64-bit integer, byte for byte, without a Decimal.
bool encode_zoned(int64_t v, int digits, uint8_t *out);
bool encode_packed(int64_t v, int digits, uint8_t *out);
bool encode_binary(int64_t v, int bytes, uint8_t *out);
// The decoders answer -1, or the offset of the first byte that is not valid.
int decode_zoned(const uint8_t *in, int digits, Decimal *out);
int decode_packed(const uint8_t *in, int digits, Decimal *out);
void decode_binary(const uint8_t *in, int bytes, Decimal *out);
// The same for fields of at most 18 digits, without a Decimal.
int decode_zoned(const uint8_t *in, int digits, int64_t *out);
int decode_packed(const uint8_t *in, int digits, int64_t *out);
int64_t decode_binary(const uint8_t *in, int bytes);

}  // namespace tarn::host::db

#endif
