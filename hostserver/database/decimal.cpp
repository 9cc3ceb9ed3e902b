#include "decimal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "host_types.h"

namespace tarn::host::db {
namespace {

// Keeps the last digit, so "000" becomes "0" and not an empty string.
std::string strip_zeros(const std::string &s) {
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

// The digits of d right-aligned in a field of n digits; false when too long.
bool field_digits(const Decimal &d, int n, std::string *out) {
  if (static_cast<int>(d.digits.size()) > n) {
    // The text has n digits in either case, so encoders can write the field even when the value is
    // too long.
    out->assign(n, '9');
    return false;
  }
  out->assign(n - d.digits.size(), '0');
  *out += d.digits;
  return true;
}

// Brings a result into the one form per value that compare() needs: "007" becomes 7, an empty
// string 0, and a negative zero loses its sign.
Decimal make(bool negative, const std::string &digits) {
  Decimal d;
  d.digits = strip_zeros(digits.empty() ? "0" : digits);
  d.negative = negative && d.digits != "0";
  return d;
}

// Works only without leading zeros: the longer string is then the larger number, and strings of
// equal length sort as their values do.
int compare_magnitude(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Magnitudes (digit strings without leading zeros).
std::string add_magnitudes(const std::string &a, const std::string &b) {
  std::string out;
  int carry = 0;
  // Runs from the last digit and goes on while a carry is left: 95 + 7 gives 2, then 0 with a
  // carry, then 1, which reversed is 102.
  for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
    int d = carry;
    if (i < a.size()) d += a[a.size() - 1 - i] - '0';
    if (i < b.size()) d += b[b.size() - 1 - i] - '0';
    out.push_back(static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  return std::string(out.rbegin(), out.rend());
}

// a - b for a >= b.
std::string subtract_magnitudes(const std::string &a, const std::string &b) {
  std::string out;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int d = a[a.size() - 1 - i] - '0' - borrow;
    if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
    // The borrow is set before the digit is brought back into 0 to 9: in 102 - 7 the last place
    // gives -5, so 5 is written and 1 borrowed from the next place. The result 095 is then
    // stripped to 95.
    borrow = d < 0;
    out.push_back(static_cast<char>('0' + (d + 10) % 10));
  }
  return strip_zeros(std::string(out.rbegin(), out.rend()));
}

}  // namespace

int compare(const Decimal &a, const Decimal &b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int m = compare_magnitude(a.digits, b.digits);
  // Among negative numbers the larger magnitude is the smaller value, so the result is turned
  // round: -5 sorts before -3.
  return a.negative ? -m : m;
}

Decimal add(const Decimal &a, const Decimal &b) {
  if (a.negative == b.negative) return make(a.negative, add_magnitudes(a.digits, b.digits));
  // With unlike signs the smaller magnitude is taken from the larger, whose sign the result gets:
  // 3 + -10 gives -7. The order matters, as subtract_magnitudes() needs its first argument to be
  // at least the second.
  if (compare_magnitude(a.digits, b.digits) >= 0) return make(a.negative, subtract_magnitudes(a.digits, b.digits));
  return make(b.negative, subtract_magnitudes(b.digits, a.digits));
}

Decimal subtract(const Decimal &a, const Decimal &b) { return add(a, negate(b)); }

Decimal negate(Decimal a) {
  // Zero stays without a sign; a negative zero would compare as less than zero.
  a.negative = !a.negative && !a.is_zero();
  return a;
}

Decimal multiply(const Decimal &a, const Decimal &b) {
  // A product has at most as many digits as both factors together. Columns are summed first and
  // carried afterwards: 12 * 34 gives 0, 3, 10, 8 and then 0, 4, 0, 8, which is 408.
  std::vector<int> sum(a.digits.size() + b.digits.size(), 0);
  for (size_t i = 0; i < a.digits.size(); ++i)
    for (size_t j = 0; j < b.digits.size(); ++j) sum[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
  for (size_t k = sum.size() - 1; k > 0; --k) {
    sum[k - 1] += sum[k] / 10;
    sum[k] %= 10;
  }
  std::string digits;
  for (int d : sum) digits.push_back(static_cast<char>('0' + d));
  return make(a.negative != b.negative, digits);
}

Decimal divide(const Decimal &a, const Decimal &b) {
  // Long division: one quotient digit per digit of a, found by subtraction.
  std::string quotient, rest = "0";
  // Each digit of a is appended to the rest: 127 / 5 goes through 1, 12 and 27 and gives 0, 2, 5,
  // so 25. The remaining 2 is dropped, which truncates toward zero. b must not be zero, because
  // the inner loop would then never end.
  for (char c : a.digits) {
    rest = strip_zeros(rest + c);
    int q = 0;
    while (compare_magnitude(rest, b.digits) >= 0) {
      rest = subtract_magnitudes(rest, b.digits);
      ++q;
    }
    quotient.push_back(static_cast<char>('0' + q));
  }
  return make(a.negative != b.negative, quotient);
}

Decimal shift(const Decimal &a, int places) {
  if (places >= 0) return a.is_zero() ? a : make(a.negative, a.digits + std::string(places, '0'));
  // A negative shift cuts digits off without rounding: 1299 shifted by -2 is 12.
  const size_t drop = static_cast<size_t>(-places);
  return drop >= a.digits.size() ? Decimal() : make(a.negative, a.digits.substr(0, a.digits.size() - drop));
}

Decimal Decimal::from_int(int64_t v) {
  const bool neg = v < 0;
  // The magnitude is taken in unsigned arithmetic because that of INT64_MIN does not fit an
  // int64_t.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + u % 10));
    u /= 10;
  } while (u);
  return make(neg, s);
}

bool Decimal::parse_integer(const std::string &text, Decimal *out) {
  size_t i = 0;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  // Refuses an empty text and a sign alone. On failure *out is left as it was.
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  *out = make(neg, text.substr(i));
  return true;
}

// With 19 digits on both sides the string comparison is a numeric one. The negative range reaches
// one further than the positive.
bool Decimal::fits_int64() const {
  return digits.size() < 19 ||
         (digits.size() == 19 && digits <= (negative ? "9223372036854775808" : "9223372036854775807"));
}

// Valid only when fits_int64() holds; a longer number would wrap around in u.
int64_t Decimal::to_int64() const {
  uint64_t u = 0;
  for (char c : digits) u = u * 10 + static_cast<uint64_t>(c - '0');
  return negative ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
}

std::string Decimal::to_string() const { return (negative ? "-" : "") + digits; }

std::string format_fixed(const Decimal &d, int scale) {
  std::string s = d.digits;
  if (scale > 0) {
    // Makes sure a digit stands before the point: 5 with scale 2 is filled up to 005 and becomes
    // 0.05.
    if (static_cast<int>(s.size()) <= scale) s.insert(0, scale - s.size() + 1, '0');
    s.insert(s.size() - scale, ".");
  }
  return (d.negative ? "-" : "") + s;
}

bool parse_fixed(const std::string &text, int scale, Decimal *out) {
  size_t i = 0;
  bool neg = false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  std::string whole, frac;
  bool point = false, any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      (point ? frac : whole) += c;
      any = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // At least one digit is needed, so "." and "-" are refused while "5." and ".5" pass. Only blanks
  // may follow the number.
  if (!any || i != text.size()) return false;
  while (!frac.empty() && static_cast<int>(frac.size()) > scale && frac.back() == '0') frac.pop_back();
  // Extra places are accepted only as zeros: with scale 2, "1.500" gives 150 and "1.505" is
  // refused instead of rounded.
  if (static_cast<int>(frac.size()) > scale) return false;
  frac.append(scale - frac.size(), '0');
  *out = make(neg, whole + frac);
  return true;
}

bool encode_zoned(const Decimal &d, int digits, uint8_t *out) {
  std::string s;
  const bool fits = field_digits(d, digits, &s);
  for (int i = 0; i < digits; ++i) out[i] = static_cast<uint8_t>(0xF0 | (s[i] - '0'));
  // The sign sits in the zone of the last digit: -12 in three digits is F0 F1 D2.
  if (d.negative) out[digits - 1] = static_cast<uint8_t>(0xD0 | (out[digits - 1] & 0x0F));
  return fits;
}

bool encode_packed(const Decimal &d, int digits, uint8_t *out) {
  const int bytes = packed_bytes(digits);
  std::string s;
  const bool fits = field_digits(d, bytes * 2 - 1, &s);
  // With 4 digits in 3 bytes there is room for a fifth digit that the field does not allow. 12345
  // would fill it, so 09999 is written instead and the result is false.
  if (!fits || (bytes * 2 - 1 > digits && s[0] != '0')) {
    // An even digit count leaves the first nibble unused.
    Decimal nines;
    nines.digits.assign(digits, '9');
    field_digits(nines, bytes * 2 - 1, &s);
  }
  for (int i = 0; i < bytes; ++i) {
    const int hi = s[2 * i] - '0';
    const int lo = i == bytes - 1 ? (d.negative ? 0x0D : 0x0F) : s[2 * i + 1] - '0';
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return fits && static_cast<int>(d.digits.size()) <= digits;
}

bool encode_binary(const Decimal &d, int bytes, uint8_t *out) {
  // A number beyond 64 bits is cut to the nearest limit, which the int64_t version then cuts again
  // to the field's own limit and reports as not fitting.
  return encode_binary(d.fits_int64() ? d.to_int64() : (d.negative ? INT64_MIN : INT64_MAX), bytes, out);
}

namespace {

// The magnitude of v as digit values right-aligned in n places (at most 32),
// or all nines when it has more digits than that. Returns whether it fitted.
bool integer_digits(int64_t v, int n, uint8_t *out) {
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  int i = n;
  do {
    // Tested before each digit is stored, so running out of places with digits left never writes
    // in front of out.
    if (i == 0) {
      std::fill(out, out + n, uint8_t{9});
      return false;
    }
    out[--i] = static_cast<uint8_t>(u % 10);
    u /= 10;
  } while (u);
  std::fill(out, out + i, uint8_t{0});
  return true;
}

}  // namespace

bool encode_zoned(int64_t v, int digits, uint8_t *out) {
  // The buffer sets the limit of 32 digits for this version.
  uint8_t s[32];
  const bool fits = integer_digits(v, digits, s);
  for (int i = 0; i < digits; ++i) out[i] = static_cast<uint8_t>(0xF0 | s[i]);
  if (v < 0) out[digits - 1] = static_cast<uint8_t>(0xD0 | s[digits - 1]);
  return fits;
}

bool encode_packed(int64_t v, int digits, uint8_t *out) {
  const int bytes = packed_bytes(digits), width = bytes * 2 - 1;
  uint8_t s[33];
  bool fits = integer_digits(v, digits, s + (width - digits));
  if (!fits) std::fill(s + (width - digits), s + width, uint8_t{9});
  // With an even digit count integer_digits() starts at s[1], so the unused first place has to be
  // set to zero here: -1234 becomes 01 23 4D.
  if (width > digits) s[0] = 0;
  for (int i = 0; i < bytes; ++i) {
    const int lo = i == bytes - 1 ? (v < 0 ? 0x0D : 0x0F) : s[2 * i + 1];
    out[i] = static_cast<uint8_t>(s[2 * i] << 4 | lo);
  }
  return fits;
}

bool encode_binary(int64_t v, int bytes, uint8_t *out) {
  // Any size other than 2 gets the limits of a 4-byte integer. Values outside are replaced by the
  // nearest limit.
  const int64_t limit = bytes == 2 ? 32767 : 2147483647;
  bool fits = true;
  if (v > limit) v = limit, fits = false;
  if (v < -limit - 1) v = -limit - 1, fits = false;
  const uint64_t u = static_cast<uint64_t>(v);
  // Writes the highest byte first: 300 in two bytes is 01 2C.
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(u >> (8 * (bytes - 1 - i)));
  return fits;
}

namespace {

// The digits of a zoned field, first to last, each handed to take; the
// sign in *negative. Returns the position of the first bad byte, or -1.
template <typename TakeDigit>
int walk_zoned(const uint8_t *in, int digits, bool *negative, TakeDigit take) {
  *negative = false;
  for (int i = 0; i < digits; ++i) {
    const int zone = in[i] >> 4, digit = in[i] & 0x0F;
    if (digit > 9) return i;
    if (i == digits - 1) {
      if (zone == 0xD || zone == 0xB)
        *negative = true;
      else if (zone < 0xA)
        return i;
    } else if (zone != 0xF) {
      return i;
    }
    take(digit);
  }
  return -1;
}

// The same for a packed field of packed_bytes(digits) bytes, the unused
// first nibble included.
template <typename TakeDigit>
int walk_packed(const uint8_t *in, int digits, bool *negative, TakeDigit take) {
  const int bytes = packed_bytes(digits);
  *negative = false;
  for (int i = 0; i < bytes; ++i) {
    const int hi = in[i] >> 4, lo = in[i] & 0x0F;
    if (hi > 9) return i;
    take(hi);
    if (i == bytes - 1) {
      if (lo == 0xD || lo == 0xB)
        *negative = true;
      else if (lo < 0xA)
        return i;
    } else {
      if (lo > 9) return i;
      take(lo);
    }
  }
  return -1;
}

}  // namespace

int decode_zoned(const uint8_t *in, int digits, Decimal *out) {
  std::string s;
  bool neg = false;
  const int bad = walk_zoned(in, digits, &neg, [&s](int digit) { s += static_cast<char>('0' + digit); });
  if (bad >= 0) return bad;
  *out = make(neg, s);
  return -1;
}

int decode_packed(const uint8_t *in, int digits, Decimal *out) {
  std::string s;
  bool neg = false;
  const int bad = walk_packed(in, digits, &neg, [&s](int digit) { s += static_cast<char>('0' + digit); });
  if (bad >= 0) return bad;
  *out = make(neg, s);
  if (static_cast<int>(out->digits.size()) > digits) return 0;  // the unused first nibble holds a digit
  return -1;
}

void decode_binary(const uint8_t *in, int bytes, Decimal *out) { *out = Decimal::from_int(decode_binary(in, bytes)); }

int decode_zoned(const uint8_t *in, int digits, int64_t *out) {
  uint64_t u = 0;
  bool neg = false;
  const int bad = walk_zoned(in, digits, &neg, [&u](int digit) { u = u * 10 + static_cast<uint64_t>(digit); });
  if (bad >= 0) return bad;
  *out = static_cast<int64_t>(neg ? 0 - u : u);
  return -1;
}

int decode_packed(const uint8_t *in, int digits, int64_t *out) {
  uint64_t u = 0;
  bool neg = false;
  const int bad = walk_packed(in, digits, &neg, [&u](int digit) { u = u * 10 + static_cast<uint64_t>(digit); });
  if (bad >= 0) return bad;
  *out = static_cast<int64_t>(neg ? 0 - u : u);
  if (packed_bytes(digits) * 2 - 1 > digits && in[0] >> 4 != 0) return 0;  // the unused first nibble holds a digit
  return -1;
}

int64_t decode_binary(const uint8_t *in, int bytes) {
  int64_t v = static_cast<int8_t>(in[0]);
  for (int i = 1; i < bytes; ++i) v = v * 256 + in[i];
  return v;
}

}  // namespace tarn::host::db
