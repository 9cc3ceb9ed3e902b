// Host value forms: zoned, packed and binary numbers, the run-length code,
// character round trips and date and time forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "charset.h"
#include "datetime_forms.h"
#include "decimal.h"
#include "host_text.h"
#include "record_codec.h"
#include "reply_stream.h"

namespace tarn::host::db {
namespace {

using Bytes = std::vector<uint8_t>;

// Zoned form uses a byte for each digit and packed form a nibble, and both put the sign at the
// end: in the zone of the last zoned byte, or in the last packed nibble. F is plus and D is minus,
// so -12345 is F1 F2 F3 F4 D5 or 12 34 5D.
TEST(Decimal, HostFormsOfNumbers) {
  struct Case {
    const char *value;
    int digits;
    Bytes zoned, packed;
  };
  const Case cases[] = {
      {"12345", 5, {0xF1, 0xF2, 0xF3, 0xF4, 0xF5}, {0x12, 0x34, 0x5F}},
      {"-12345", 5, {0xF1, 0xF2, 0xF3, 0xF4, 0xD5}, {0x12, 0x34, 0x5D}},
      {"7", 4, {0xF0, 0xF0, 0xF0, 0xF7}, {0x00, 0x00, 0x7F}},
      {"-1", 1, {0xD1}, {0x1D}},
      {"0", 3, {0xF0, 0xF0, 0xF0}, {0x00, 0x0F}},
  };
  for (const Case &c : cases) {
    Decimal d;
    ASSERT_TRUE(Decimal::parse_integer(c.value, &d));
    // Digits and sign together are rounded up to whole bytes. Four digits need 3 bytes, with the
    // first nibble left 0, and one digit needs 1.
    Bytes z(c.digits), p(packed_bytes(c.digits));
    EXPECT_TRUE(encode_zoned(d, c.digits, z.data()));
    EXPECT_TRUE(encode_packed(d, c.digits, p.data()));
    EXPECT_EQ(z, c.zoned) << c.value;
    EXPECT_EQ(p, c.packed) << c.value;
    Decimal back;
    // The decoders return the index of the first bad byte, so -1 means that the field is valid.
    EXPECT_EQ(decode_zoned(z.data(), c.digits, &back), -1);
    EXPECT_EQ(back.to_string(), d.to_string());
    EXPECT_EQ(decode_packed(p.data(), c.digits, &back), -1);
    EXPECT_EQ(back.to_string(), d.to_string());
  }
}

// 27 digits before the point and 4 behind it make 31, which together with the sign fill 16 packed
// bytes exactly. A 64-bit integer ends at 19 digits, so the value has to stay in Decimal all the
// way.
TEST(Decimal, ThirtyOneDigitsStayExact) {
  Decimal d;
  ASSERT_TRUE(parse_fixed("-123456789012345678901234567.8901", 4, &d));
  EXPECT_FALSE(d.fits_int64());
  Bytes p(16);
  ASSERT_TRUE(encode_packed(d, 31, p.data()));
  Decimal back;
  ASSERT_EQ(decode_packed(p.data(), 31, &back), -1);
  EXPECT_EQ(format_fixed(back, 4), "-123456789012345678901234567.8901");
}

TEST(Decimal, OverflowGivesTheLargestValue) {
  Decimal d;
  Decimal::parse_integer("-123456", &d);
  Bytes p(3), z(4);
  // The result is false, yet the buffer is filled: the field gets the largest value with the sign
  // kept. -123456 in four digits becomes -9999, and not the cut-off -3456.
  EXPECT_FALSE(encode_packed(d, 4, p.data()));  // 4 digits: the first nibble stays 0
  EXPECT_EQ(p, (Bytes{0x09, 0x99, 0x9D}));
  EXPECT_FALSE(encode_zoned(d, 4, z.data()));
  EXPECT_EQ(z, (Bytes{0xF9, 0xF9, 0xF9, 0xD9}));
}

TEST(Decimal, IntegersEncodeAsTheirDecimal) {
  // The 64-bit encoders give the bytes and results of the Decimal ones, in
  // range, at the edges and beyond the field.
  const int64_t values[] = {0,
                            1,
                            -1,
                            9,
                            -10,
                            99,
                            100,
                            -999,
                            12345,
                            -123456,
                            99999999,
                            999999999,
                            -2147483648LL,
                            2147483648LL,
                            32767,
                            -32769,
                            1000000000000000000LL,
                            INT64_MAX,
                            INT64_MIN};
  // The list has values on both sides of a limit: 99 fits two digits and 100 doesn't, 32767 fits
  // two bytes and -32769 doesn't. INT64_MIN is a case of its own, as its absolute value doesn't
  // fit into 64 bits.
  for (const int64_t v : values) {
    const Decimal d = Decimal::from_int(v);
    for (int digits = 1; digits <= 31; ++digits) {
      // The buffers have the size of the longest field, 31 digits. Comparing them whole also shows
      // a byte written behind a shorter field, since the rest must still be zero in both.
      Bytes by_decimal(16), by_integer(16);
      // The type of the first argument selects the encoder, int64_t or Decimal. The return values
      // have to agree too, so both must report overflow for the same fields.
      EXPECT_EQ(encode_packed(v, digits, by_integer.data()), encode_packed(d, digits, by_decimal.data()));
      EXPECT_EQ(by_integer, by_decimal) << "packed " << digits << " of " << v;
      Bytes zoned_decimal(31), zoned_integer(31);
      EXPECT_EQ(encode_zoned(v, digits, zoned_integer.data()), encode_zoned(d, digits, zoned_decimal.data()));
      EXPECT_EQ(zoned_integer, zoned_decimal) << "zoned " << digits << " of " << v;
    }
    for (int bytes : {2, 4}) {
      Bytes by_decimal(4), by_integer(4);
      EXPECT_EQ(encode_binary(v, bytes, by_integer.data()), encode_binary(d, bytes, by_decimal.data()));
      EXPECT_EQ(by_integer, by_decimal) << "binary " << bytes << " of " << v;
    }
  }
}

TEST(Decimal, InvalidNibblesAreFound) {
  struct Case {
    Bytes bytes;
    int digits;
    bool packed;
    int bad;
  };
  // The expected number is the index of a byte, not of a nibble. In 12 3A 5F the A is the fourth
  // nibble and so belongs to byte 1.
  const Case cases[] = {
      {{0x12, 0x3A, 0x5F}, 5, true, 1},   // digit nibble A
      {{0x12, 0x34, 0x57}, 5, true, 2},   // sign nibble 7
      {{0x10, 0x00, 0x0F}, 4, true, 0},   // unused first nibble holds a digit
      {{0xF1, 0x40, 0xF3}, 3, false, 1},  // a blank inside
      {{0xF1, 0xF2, 0x33}, 3, false, 2},  // sign zone 3
  };
  for (const Case &c : cases) {
    Decimal d;
    EXPECT_EQ(c.packed ? decode_packed(c.bytes.data(), c.digits, &d) : decode_zoned(c.bytes.data(), c.digits, &d),
              c.bad);
  }
}

TEST(Decimal, IntegerDecodersMatchTheDecimalOnes) {
  // Every field of 1 to 18 digits: the host forms of edge values, every
  // sign nibble and zone, and bytes that are no number at all.
  const int64_t values[] = {0, 1, -1, 9, -10, 99, 12345, -123456, 999999999, 999999999999999999LL, INT64_MAX};
  std::vector<std::pair<Bytes, int>> inputs;  // bytes, digits
  // 18 digits is the longest field whose every value fits into int64_t. The largest number of 19
  // digits is above INT64_MAX.
  for (int digits = 1; digits <= 18; ++digits) {
    for (const int64_t v : values) {
      Bytes z(digits), p(packed_bytes(digits));
      // Values too long for the field are left in: the encoder then writes all nines, which is
      // valid input for the decoders as well.
      encode_zoned(v, digits, z.data());
      encode_packed(v, digits, p.data());
      inputs.emplace_back(z, digits);
      inputs.emplace_back(p, digits);
    }
    for (const uint8_t fill : {0x00, 0x40, 0x99, 0xF9, 0xFF, 0x1F, 0x9D}) {
      // One byte per digit is enough for both readings, because a packed field doesn't need more
      // bytes than it has digits.
      Bytes b(digits, fill);
      for (const uint8_t last : {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x35}) {
        b.back() = last;
        inputs.emplace_back(b, digits);
      }
    }
  }
  for (const auto &[bytes, digits] : inputs) {
    for (const bool packed : {false, true}) {
      if (packed && static_cast<int>(bytes.size()) < packed_bytes(digits)) continue;
      // A packed field is mostly shorter than its digit count. Five digits take 3 bytes, and
      // reading them as zoned would run past the end of the vector.
      if (!packed && static_cast<int>(bytes.size()) < digits) continue;
      Decimal d;
      int64_t v = 0;
      // The type of the output argument selects the decoder here. Both must name the same bad
      // byte, not merely agree that there is one.
      const int by_decimal = packed ? decode_packed(bytes.data(), digits, &d) : decode_zoned(bytes.data(), digits, &d);
      const int by_integer = packed ? decode_packed(bytes.data(), digits, &v) : decode_zoned(bytes.data(), digits, &v);
      ASSERT_EQ(by_integer, by_decimal) << (packed ? "packed " : "zoned ") << digits;
      if (by_decimal < 0) {
        // Only a valid field has a value to compare. The byte 0D read as one packed digit is minus
        // zero, and both decoders must give it as plain 0.
        EXPECT_EQ(std::to_string(v), d.to_string()) << (packed ? "packed " : "zoned ") << digits;
      }
    }
  }
  const Bytes binaries[] = {{0x00, 0x00, 0x00, 0x00}, {0x7F, 0xFF, 0xFF, 0xFF}, {0x80, 0x00, 0x00, 0x00},
                            {0xFF, 0xFF, 0xFF, 0xFF}, {0x12, 0x34, 0x56, 0x78}, {0xFE, 0xDC, 0xBA, 0x98}};
  // Two-byte fields use the first half of each pattern: 7F FF is 32767, 80 00 is -32768 and FE DC
  // is -292.
  for (const Bytes &b : binaries)
    for (int n : {2, 4}) {
      Decimal d;
      decode_binary(b.data(), n, &d);
      EXPECT_EQ(std::to_string(decode_binary(b.data(), n)), d.to_string());
    }
}

TEST(Decimal, BinaryAndFixedText) {
  Bytes b(4);
  encode_binary(Decimal::from_int(-2), 4, b.data());
  // Binary fields are two's complement with the high byte first.
  EXPECT_EQ(b, (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
  Decimal d;
  decode_binary(b.data(), 4, &d);
  EXPECT_EQ(d.to_int64(), -2);
  // 40000 is beyond the 32767 a two-byte field can hold. As with the decimal forms, the call
  // returns false and leaves the largest value in the buffer.
  EXPECT_FALSE(encode_binary(Decimal::from_int(40000), 2, b.data()));
  EXPECT_EQ(b[0] << 8 | b[1], 32767);
  struct Case {
    const char *text;
    int scale;
    const char *unscaled;
    bool ok;
  };
  // The result is the number without its point at the given scale. 1.230 is accepted at scale 2
  // because the digit dropped is a zero, while 1.234 would lose something and is refused. -0.05
  // must keep its sign although the part before the point is 0.
  const Case cases[] = {{"1.5", 2, "150", true}, {"-0.05", 2, "-5", true},  {"12", 0, "12", true},
                        {"1.234", 2, "", false}, {"1.230", 2, "123", true}, {"abc", 0, "", false},
                        {"", 0, "", false}};
  for (const Case &c : cases) {
    EXPECT_EQ(parse_fixed(c.text, c.scale, &d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d.to_string(), c.unscaled);
    }
  }
  Decimal::parse_integer("-5", &d);
  // The way back has to add the zeros that the unscaled -5 lacks.
  EXPECT_EQ(format_fixed(d, 2), "-0.05");
}

// The inverse of the coding, for checking round trips. The two high bits of a count byte give the
// kind of run and the low six its length n: 0 is followed by n literal bytes, 2 stands for n
// blanks with nothing behind it, and 3 for n copies of the next byte. 85 is five blanks, and C4 00
// is four zero bytes.
Bytes expand(const Bytes &runs) {
  Bytes out;
  for (size_t i = 0; i < runs.size();) {
    const uint8_t c = runs[i++];
    const size_t n = c & 0x3F;
    // The coding has no kind 1, so meeting it means that a count byte was written wrongly or that
    // the reading is out of step.
    EXPECT_NE(c >> 6, 1);
    if (c >> 6 == 0) {
      out.insert(out.end(), runs.begin() + i, runs.begin() + i + n);
      i += n;
    } else if (c >> 6 == 2) {
      out.insert(out.end(), n, 0x40);
    } else {
      out.insert(out.end(), n, runs[i++]);
    }
  }
  return out;
}

TEST(RecordStream, RunsOfAtMost63) {
  // "AB", 5 blanks, 4 zero bytes, "C": literal, blank and repeat runs.
  const Bytes record{0xC1, 0xC2, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0xC3};
  Bytes runs;
  append_runs(record.data(), record.size(), &runs);
  EXPECT_EQ(runs, (Bytes{0x02, 0xC1, 0xC2, 0x85, 0xC4, 0x00, 0x01, 0xC3}));

  // 200 blanks need four runs (63, 63, 63 and 11), the counting bytes two literals (63 and 37),
  // and the 70 bytes FF two repeats (63 and 7). The counting bytes contain a single 0x40, which is
  // no run and stays in the literal.
  Bytes long_record(200, 0x40);
  for (int i = 0; i < 100; ++i) long_record.push_back(static_cast<uint8_t>(i));
  long_record.insert(long_record.end(), 70, 0xFF);
  runs.clear();
  append_runs(long_record.data(), long_record.size(), &runs);
  for (size_t i = 0; i < runs.size();) {
    const uint8_t c = runs[i];
    EXPECT_LE(c & 0x3F, 63);
    // Steps from one count byte to the next: over n bytes for a literal, one for a repeat and none
    // for blanks.
    i += 1 + (c >> 6 == 0 ? (c & 0x3F) : c >> 6 == 3 ? 1 : 0);
  }
  EXPECT_EQ(expand(runs), long_record);

  // No run at all: a count byte for every 63 bytes.
  Bytes literal;
  for (int i = 0; i < 1000; ++i) literal.push_back(static_cast<uint8_t>(i % 2 ? 0xC1 : 0xC2));
  // The coder must append to the buffer, so these three bytes have to remain in front.
  runs.assign(3, 0xEE);  // appended behind what the buffer holds
  append_runs(literal.data(), literal.size(), &runs);
  // 1000 literal bytes need 16 count bytes, 15 for full stretches of 63 and one for the last 55.
  EXPECT_EQ(runs.size(), 3 + 1000 + 16u);
  EXPECT_EQ(expand(Bytes(runs.begin() + 3, runs.end())), literal);
}

// The coding a byte at a time: the runs each record must get however the
// coder finds them.
Bytes runs_one_at_a_time(const Bytes &r) {
  Bytes out, literal;
  // Writes the literal bytes collected so far in pieces of at most 63. It has to run before each
  // run is written, or the output would be out of order, and once at the end for the bytes behind
  // the last run.
  auto flush = [&] {
    for (size_t i = 0; i < literal.size(); i += 63) {
      const size_t k = std::min<size_t>(63, literal.size() - i);
      out.push_back(static_cast<uint8_t>(k));
      out.insert(out.end(), literal.begin() + i, literal.begin() + i + k);
    }
    literal.clear();
  };
  for (size_t i = 0; i < r.size();) {
    size_t k = 1;
    while (i + k < r.size() && r[i + k] == r[i]) ++k;
    // Two blanks already save a byte, as they shrink to one. Two equal bytes of another value
    // would still take two as a repeat run, so those runs start at three.
    if ((r[i] == 0x40 && k >= 2) || k >= 3) {
      flush();
      // A long run is split, and the rest is still written as a run even when it is a single byte:
      // 64 blanks give BF 81, and 70 zero bytes give FF 00 C7 00.
      for (size_t left = k; left > 0;) {
        const size_t m = std::min<size_t>(63, left);
        out.push_back(static_cast<uint8_t>((r[i] == 0x40 ? 0x80 : 0xC0) | m));
        if (r[i] != 0x40) out.push_back(r[i]);
        left -= m;
      }
    } else {
      // Runs too short to pay off join the pending literal, so neighbouring ones share a count
      // byte.
      literal.insert(literal.end(), r.begin() + i, r.begin() + i + k);
    }
    i += k;
  }
  flush();
  return out;
}

TEST(RecordStream, RunsAreFoundWhereverTheyStart) {
  // A run of each kind at every place of a literal stretch, near both ends.
  const Bytes kinds[] = {{0x40}, {0x40, 0x40}, {0xC1, 0xC1}, {0xC1, 0xC1, 0xC1}, Bytes(70, 0x00), Bytes(64, 0x40)};
  for (const Bytes &run : kinds) {
    for (size_t before = 0; before <= 20; ++before) {
      for (size_t after : {0, 1, 7, 8, 9, 17}) {
        Bytes record;
        // The filler bytes repeat with a period of three, so neighbours always differ. The two
        // fillers use other values than the runs, and so can't lengthen the one under test.
        for (size_t i = 0; i < before; ++i) record.push_back(static_cast<uint8_t>(0xD0 + i % 3));
        record.insert(record.end(), run.begin(), run.end());
        for (size_t i = 0; i < after; ++i) record.push_back(static_cast<uint8_t>(0xE0 + i % 3));
        Bytes runs;
        append_runs(record.data(), record.size(), &runs);
        // The bytes themselves are compared because different codings can expand to the same
        // record. The round trip alone would accept a coding with more runs than necessary.
        ASSERT_EQ(runs, runs_one_at_a_time(record)) << run.size() << " after " << before << ", " << after << " behind";
        ASSERT_EQ(expand(runs), record);
      }
    }
  }
}

TEST(HostText, EveryEbcdicByteRoundTrips) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  const std::string text = ebcdic_to_utf8(all.data(), all.size());
  // 256 characters, though more than 256 bytes, as characters outside ASCII take at least two in
  // UTF-8.
  EXPECT_EQ(utf8_length(text), 256u);
  std::string back;
  EXPECT_TRUE(utf8_to_ebcdic(text, &back));
  // All bytes coming back shows that no two host bytes share a character, so a stored text can be
  // returned to the PC unchanged.
  EXPECT_EQ(Bytes(back.begin(), back.end()), all);
  // National characters are stored readable.
  const Bytes mueller{0xD4, 0xDC, 0x93, 0x93, 0x85, 0x99};  // Müller in EBCDIC 37
  EXPECT_EQ(ebcdic_to_utf8(mueller.data(), mueller.size()), "M\xC3\xBCller");
}

TEST(HostText, EbcdicTextIsTheUtf8OfItsAnsiCharacters) {
  std::string out = std::string(1000, 'x');  // storage of an earlier, longer value is reused
  for (int e = 0; e < 256; ++e) {
    const uint8_t bytes[3] = {0xC1, static_cast<uint8_t>(e), 0x40};  // A, the byte, a blank
    uint8_t ansi[3];
    charset::ebcdic_to_ansi(bytes, ansi, 3);
    // The output string is replaced, not appended to. The 1000 characters it holds at first must
    // not show behind the three converted ones.
    ebcdic_to_utf8(bytes, 3, &out);
    EXPECT_EQ(out, ansi_to_utf8(std::string(ansi, ansi + 3))) << e;
  }
  // A length of zero with a null pointer is allowed and must clear the value left from the loop.
  ebcdic_to_utf8(nullptr, 0, &out);
  EXPECT_EQ(out, "");
}

TEST(HostText, ConversionStopsWhereTheRoomEnds) {
  struct Case {
    const char *utf8;
    size_t room;
    Bytes ebcdic;
  };
  // The room is counted in host bytes, not in UTF-8 bytes. A room of 2 takes the M and the whole
  // two-byte character behind it, and the euro sign uses three bytes of input but only one of
  // room.
  const Case cases[] = {
      {"ABC", 5, {0xC1, 0xC2, 0xC3}},
      {"ABCDE", 3, {0xC1, 0xC2, 0xC3}},
      {"M\xC3\xBChle", 2, {0xD4, 0xDC}},   // a two-byte character at the cut
      {"a\xE2\x82\xAC", 2, {0x81, 0x04}},  // the euro sign: three bytes, one host byte
      {"", 4, {}},
      {"AB", 0, {}},
  };
  for (const Case &c : cases) {
    // The largest room is 5 and the buffer has 8 bytes, so there is always a filler byte behind
    // the text to look at.
    Bytes out(8, 0xAA);
    bool ok = true;
    const size_t n = utf8_to_ebcdic(c.utf8, std::strlen(c.utf8), out.data(), c.room, &ok);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.ebcdic) << c.utf8 << " in " << c.room;
    EXPECT_EQ(out[n], 0xAA) << "nothing written past the text";
  }
}

TEST(HostText, CharactersOutsideTheHostSetBecomeQuestionMarks) {
  struct Case {
    const char *utf8;
    Bytes ebcdic;
    bool ok;
  } cases[] = {
      {"A\xE2\x82\xAC", {0xC1, 0x04}, true},            // euro sign: ANSI 0x80
      {"\xC3\xA9t\xC3\xA9", {0x51, 0xA3, 0x51}, true},  // été
      {"\xC4\x80", {0x6F}, false},                      // U+0100 is not in the set
      {"\xC2\x80", {0x6F}, false},                      // nor is U+0080
      {"\xC2\x81", {0x21}, true},                       // 0x81 keeps its C1 value
  };
  for (const Case &c : cases) {
    // This overload appends, so the comparison starts behind the x already there.
    std::string out = "x";
    // False means that at least one character had no host code. The text is converted all the
    // same, with 6F, the EBCDIC question mark, in its place.
    EXPECT_EQ(utf8_to_ebcdic(c.utf8, &out), c.ok) << c.utf8;
    EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.ebcdic) << c.utf8;
  }
}

TEST(RecordCodec, CharacterAndHexFieldsAreCutAndPadded) {
  struct Case {
    HostType type;
    int length;
    bool varying;
    std::string stored;
    Bytes wire;
  };
  // The length of a field leaves out the two prefix bytes, so a varying field of length 4 always
  // takes 6. The prefix gives the length after cutting: three characters in a field of 2 give 00
  // 02. Hex fields are padded with 40 like text, not with zero bytes.
  const Case cases[] = {
      {kChar, 4, false, "AB", {0xC1, 0xC2, 0x40, 0x40}},
      {kChar, 3, false, "ABCDE", {0xC1, 0xC2, 0xC3}},
      {kChar, 3, false, "M\xC3\xBChle", {0xD4, 0xDC, 0x88}},
      {kChar, 2, false, "", {0x40, 0x40}},
      {kChar, 4, true, "AB", {0x00, 0x02, 0xC1, 0xC2, 0x40, 0x40}},
      {kChar, 2, true, "\xC3\xBC\xC3\xBCx", {0x00, 0x02, 0xDC, 0xDC}},
      {kChar, 3, true, "", {0x00, 0x00, 0x40, 0x40, 0x40}},
      {kHex, 4, false, std::string("\x01\x00", 2), {0x01, 0x00, 0x40, 0x40}},
      {kHex, 2, false, "\x01\x02\x03", {0x01, 0x02}},
      {kHex, 3, true, "\xFF", {0x00, 0x01, 0xFF, 0x40, 0x40}},
  };
  for (const Case &c : cases) {
    FieldDef f;
    f.name = "F";
    f.type = c.type;
    f.length = c.length;
    f.varying = c.varying;
    std::vector<uint8_t> out{0xAA};  // a field goes after those before it
    // Hex data goes in as a blob and isn't translated: 01 stays 01, where text would be converted
    // to EBCDIC.
    encode_value(c.type == kHex ? SqlValue::blob(c.stored) : SqlValue::text(c.stored), f, DateTimeForms(), &out);
    Bytes expected{0xAA};
    expected.insert(expected.end(), c.wire.begin(), c.wire.end());
    EXPECT_EQ(out, expected) << c.stored << " in " << c.length << (c.varying ? " varying" : "");
  }
}

TEST(HostText, HostOrderPadsWithBlanks) {
  // The shorter text counts as if filled with blanks, so trailing blanks make no difference.
  EXPECT_EQ(host_compare("AB", 2, "AB   ", 5), 0);
  // The order is that of the EBCDIC codes: a is 81, A is C1, Z is E9 and 0 is F0. ASCII order
  // would turn this comparison and the next one round.
  EXPECT_LT(host_compare("a", 1, "A", 1), 0);  // lower case before upper case in EBCDIC
  EXPECT_LT(host_compare("Z", 1, "0", 1), 0);  // letters before digits
  EXPECT_GT(host_compare("AB", 2, "A", 1), 0);
}

TEST(DateTimeForms, FormatAndParseEveryForm) {
  struct Case {
    DateFormat format;
    char sep;
    const char *text;
  };
  // Only the first four formats use the separator given, and 0 means none. The others have a fixed
  // one: kIso, kJis and kEur are given a slash here and still write hyphens or dots. In the kJul
  // form, 1 March 2024 is day 31 + 29 + 1 = 61.
  const Case cases[] = {{DateFormat::kMdy, '/', "03/01/24"},   {DateFormat::kDmy, '-', "01-03-24"},
                        {DateFormat::kYmd, 0, "240301"},       {DateFormat::kJul, '/', "24/061"},
                        {DateFormat::kIso, '/', "2024-03-01"}, {DateFormat::kUsa, '/', "03/01/2024"},
                        {DateFormat::kEur, '/', "01.03.2024"}, {DateFormat::kJis, '/', "2024-03-01"}};
  for (const Case &c : cases) {
    DateTimeForms f;
    f.date = c.format;
    f.date_sep = c.sep;
    EXPECT_EQ(format_date("2024-03-01", f), c.text);
    // Ties date_length() to the text format_date() really makes, 6 for 240301 up to 10 for the
    // four-digit years.
    EXPECT_EQ(static_cast<int>(std::string(c.text).size()), date_length(f));
    std::string iso;
    EXPECT_TRUE(parse_date(c.text, f, &iso)) << c.text;
    EXPECT_EQ(iso, "2024-03-01");
  }
  DateTimeForms f;
  std::string iso;
  // 2023 isn't a leap year, so the day doesn't exist and must be refused rather than moved to 1
  // March.
  EXPECT_FALSE(parse_date("2023-02-29", f, &iso));
  f.date = DateFormat::kMdy;
  EXPECT_TRUE(parse_date("12/31/39", f, &iso));
  EXPECT_EQ(iso, "2039-12-31");  // two-digit years 40-99 are 19xx, 00-39 20xx
  EXPECT_TRUE(parse_date("01/01/40", f, &iso));
  EXPECT_EQ(iso, "1940-01-01");

  struct TimeCase {
    TimeFormat format;
    char sep;
    const char *text;
  };
  // As with dates, kHms takes the separator given or none, while kIso and kEur write dots although
  // a colon is set.
  const TimeCase times[] = {{TimeFormat::kHms, ':', "13:05:09"},
                            {TimeFormat::kHms, 0, "130509"},
                            {TimeFormat::kIso, ':', "13.05.09"},
                            {TimeFormat::kEur, ':', "13.05.09"},
                            {TimeFormat::kJis, ':', "13:05:09"}};
  for (const TimeCase &c : times) {
    DateTimeForms t;
    t.time = c.format;
    t.time_sep = c.sep;
    EXPECT_EQ(format_time("13:05:09", t), c.text);
    EXPECT_TRUE(parse_time(c.text, t, &iso));
    EXPECT_EQ(iso, "13:05:09");
  }
  DateTimeForms usa;
  usa.time = TimeFormat::kUsa;
  // This form has no seconds, so 13:05:09 can't be recovered from it and the form is tested apart
  // from the round trips above. The hour after midnight is written as 12 AM and must be read back
  // as 00.
  EXPECT_EQ(format_time("13:05:09", usa), "01:05 PM");
  EXPECT_EQ(format_time("00:30:00", usa), "12:30 AM");
  EXPECT_TRUE(parse_time("12:30 AM", usa, &iso));
  EXPECT_EQ(iso, "00:30:00");
  // The host form has a hyphen between date and time and dots within the time, the stored form a
  // blank and colons. All six decimals survive in both directions.
  EXPECT_EQ(format_timestamp("2024-03-01 13:05:09.123456"), "2024-03-01-13.05.09.123456");
  EXPECT_TRUE(parse_timestamp("2024-03-01-13.05.09.123456", &iso));
  EXPECT_EQ(iso, "2024-03-01 13:05:09.123456");
}

}  // namespace
}  // namespace tarn::host::db
