// KVDTW routines, case tables shared by both trees. Natively the routines are
// called directly; on Windows KVDTW.DLL is loaded and every routine bound by
// name, as callers bind them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data_transform.h"

namespace {

// One table drives the member list, the completeness check, the binding and the Windows export
// test, so a routine added here reaches all four. The second value is the export ordinal; only the
// export test reads it, the other expansions drop it.
#define KVDTW_ROUTINES(X)   \
  X(EHNDT_DOSTOZONED, 2)    \
  X(EHNDT_PACKEDTODOS, 3)   \
  X(EHNDT_PACKEDTOASCII, 5) \
  X(EHNDT_ASCIITOHEX, 6)    \
  X(EHNDT_ASCIITOPACKED, 7) \
  X(EHNDT_ASCII6TOBIN2, 8)  \
  X(EHNDT_ASCII11TOBIN4, 9) \
  X(EHNDT_DOSTOPACKED, 10)  \
  X(EHNDT_ZONEDTOASCII, 11) \
  X(EHNDT_ASCIITOZONED, 12) \
  X(EHNDT_ZONEDTODOS, 13)

// The routines as the tests call them, under their own names.
struct Routines {
// The leading :: makes decltype name the global function rather than the member being declared.
// The type taken this way carries the exact signature and calling convention, so a changed
// prototype in data_transform.h changes the member with it.
#define KVDTW_MEMBER(name, ordinal) decltype(&::name) name = nullptr;
  KVDTW_ROUTINES(KVDTW_MEMBER)
#undef KVDTW_MEMBER

  bool Complete() const {
    // One null member turns the result false. SetUp relies on this to stop a test before it calls
    // through a pointer that was not bound.
    bool all = true;
#define KVDTW_PRESENT(name, ordinal) all = all && name != nullptr;
    KVDTW_ROUTINES(KVDTW_PRESENT)
#undef KVDTW_PRESENT
    return all;
  }
};

Routines Bind() {
  Routines r;
#ifdef _WIN32
  // The handle is not released here: the addresses taken from it stay in a static object and would
  // dangle once the library was unloaded.
  HMODULE module = LoadLibraryA("KVDTW.DLL");
  // The members are still null at this point, so Complete() is false and the failed load is
  // reported by SetUp.
  if (module == nullptr) return r;
// #name looks up the plain, undecorated name. A lookup that fails leaves a null member. The step
// through void * keeps compilers from warning about a cast between unrelated function types.
#define KVDTW_BIND(name, ordinal) \
  r.name = reinterpret_cast<decltype(r.name)>(reinterpret_cast<void *>(GetProcAddress(module, #name)));
#else
#define KVDTW_BIND(name, ordinal) r.name = &::name;
#endif
  KVDTW_ROUTINES(KVDTW_BIND)
#undef KVDTW_BIND
  return r;
}

const Routines &Kvdtw() {
  // Binding happens once, on the first call, and the fixtures then share the same object.
  static const Routines routines = Bind();
  return routines;
}

using Bytes = std::vector<BYTE>;

// Reads byte pairs until the text ends or something other than hexadecimal follows; an empty
// string gives no bytes, which the tables use for fields of no length.
Bytes FromHex(const char *text) {
  Bytes bytes;
  unsigned value;
  int used;
  // %n stores how many characters were used, leading blank included, and does not count in the
  // return value, hence the comparison with 1. For "12 3D" the first pass uses 2 characters and
  // the second, starting at the blank, uses 3.
  while (std::sscanf(text, " %2x%n", &value, &used) == 1) {
    bytes.push_back(static_cast<BYTE>(value));
    text += used;
  }
  return bytes;
}

// Gives upper case pairs with one blank between them. Results are compared as strings, so the
// expected values in the tables must be spelled exactly like this.
std::string Hex(const Bytes &bytes) {
  std::string text;
  char part[4];
  for (BYTE b : bytes) {
    std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", b);
    text += part;
  }
  return text;
}

// A target of a given size between guard bytes; its bytes start as 0xEE so
// that the tables show which ones a routine left alone.
class Guarded {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr BYTE kGuardByte = 0xA5;

  // The whole buffer is filled with the guard byte first, then the middle is overwritten with
  // 0xEE. With size 0 the two guards meet and Data() points at the second one, so a write at the
  // target shows up as a broken guard.
  explicit Guarded(size_t size) : size_(size), bytes_(kGuard + size + kGuard, kGuardByte) {
    std::memset(Data(), 0xEE, size);
  }
  BYTE *Data() { return bytes_.data() + kGuard; }
  char *Text() { return reinterpret_cast<char *>(Data()); }
  Bytes Contents() const { return Bytes(bytes_.begin() + kGuard, bytes_.begin() + kGuard + size_); }
  // One index walks both guards together: byte i of the front guard and byte i after the target.
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kGuardByte || bytes_[kGuard + size_ + i] != kGuardByte) return false;
    return true;
  }

 private:
  size_t size_;
  Bytes bytes_;
};

class DataTransform : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test body, so no routine is called
  // unbound.
  void SetUp() override { ASSERT_TRUE(r.Complete()) << "KVDTW routines could not be bound"; }
  const Routines &r = Kvdtw();
};

using Convert = decltype(&::EHNDT_ZONEDTODOS);
using ToText = decltype(&::EHNDT_ZONEDTOASCII);
using FromText = decltype(&::EHNDT_ASCIITOZONED);

// Expands to two initialisers, the printed name and the member pointer. A case struct used with it
// must therefore begin with Name and Routine, in that order.
#define ROUTINE(name) #name, &Routines::name

// Zero, the first value below it, and the least SHORT, whose negation does not fit in 16 bits.
const SHORT kEmptyLengths[] = {0, -1, -32768};

// ---- host and DOS forms of zoned and packed decimal ----

struct FormCase {
  const char *Name;
  // A pointer to the member, not to the function: the table can be constant although the addresses
  // are known only after binding. The call goes through r.*c.Routine.
  Convert Routines::*Routine;
  const char *Source;
  const char *Expected;
};

// In "F1 F2 D3" the leading bytes are masked with 0x3F to 31 32, and the last keeps its digit 3
// and takes zone B for the negative sign. A single byte such as D7 goes through the sign step
// alone. "3A 3B" shows that digit nibbles above 9 pass through unchecked.
const FormCase kFormCases[] = {
    {ROUTINE(EHNDT_ZONEDTODOS), "F1 F2 D3", "31 32 B3"},
    {ROUTINE(EHNDT_ZONEDTODOS), "F1 F2 B3", "31 32 B3"},
    {ROUTINE(EHNDT_ZONEDTODOS), "F1 F2 F3", "31 32 33"},
    {ROUTINE(EHNDT_ZONEDTODOS), "F1 F2 C3", "31 32 33"},
    {ROUTINE(EHNDT_ZONEDTODOS), "D7", "B7"},
    {ROUTINE(EHNDT_DOSTOZONED), "31 32 73", "F1 F2 D3"},
    {ROUTINE(EHNDT_DOSTOZONED), "31 32 B3", "F1 F2 D3"},
    {ROUTINE(EHNDT_DOSTOZONED), "31 32 33", "F1 F2 F3"},
    {ROUTINE(EHNDT_DOSTOZONED), "3A 3B", "FA FB"},
    {ROUTINE(EHNDT_PACKEDTODOS), "12 3D", "12 3B"},
    {ROUTINE(EHNDT_PACKEDTODOS), "12 3C", "12 33"},
    {ROUTINE(EHNDT_PACKEDTODOS), "12 3B", "12 3B"},
    {ROUTINE(EHNDT_PACKEDTODOS), "9F", "93"},
    {ROUTINE(EHNDT_DOSTOPACKED), "12 33", "12 3F"},
    {ROUTINE(EHNDT_DOSTOPACKED), "12 3B", "12 3D"},
    {ROUTINE(EHNDT_DOSTOPACKED), "12 3D", "12 3D"},
};

TEST_F(DataTransform, HostAndDosForms) {
  for (const FormCase &c : kFormCases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Source);
    const Bytes source = FromHex(c.Source);
    const SHORT n = static_cast<SHORT>(source.size());

    Guarded target(n);
    EXPECT_EQ((r.*c.Routine)(nullptr, target.Data(), source.data(), n), 0);
    EXPECT_EQ(Hex(target.Contents()), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());

    // Second run with source and target the same field. It holds because the routines read the
    // sign byte before they write over it, and the packed ones copy with memmove.
    Guarded field(n);
    std::memcpy(field.Data(), source.data(), n);
    (r.*c.Routine)(nullptr, field.Data(), field.Data(), n);
    EXPECT_EQ(Hex(field.Contents()), c.Expected) << "in place";
    EXPECT_TRUE(field.GuardsIntact());
  }
}

TEST_F(DataTransform, HostAndDosFormsOfNoLengthWriteNothing) {
  const Bytes source = FromHex("F1 F2 D3");
  for (Convert Routines::*routine : {&Routines::EHNDT_ZONEDTODOS, &Routines::EHNDT_DOSTOZONED,
                                     &Routines::EHNDT_PACKEDTODOS, &Routines::EHNDT_DOSTOPACKED}) {
    for (SHORT length : kEmptyLengths) {
      // The source has real bytes, so a routine that took the length as nonzero would have data to
      // write and would hit the guards.
      Guarded target(0);
      EXPECT_EQ((r.*routine)(nullptr, target.Data(), source.data(), length), 0);
      EXPECT_TRUE(target.GuardsIntact()) << "length " << length;
    }
  }
}

// ---- zoned and packed decimal to text ----

struct ToTextCase {
  const char *Name;
  ToText Routines::*Routine;
  const char *Source;
  // Digits for the zoned routine, bytes for the packed one: 3 packed bytes hold 5 digits and the
  // sign.
  SHORT Length;
  SHORT Decimals;
  const char *Expected;
};

// For "F0 F0 F1 F2 D3" with 2 decimals the text starts as three blanks, one for the sign and two
// for leading zeros, then "1.23"; the minus replaces the last blank. For "F0 D0" no significant
// digit is met, so the last position becomes "0" before the sign is placed.
const ToTextCase kToTextCases[] = {
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F0 F1 F2 D3", 5, 2, "  -1.23"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F0 F1 F2 F3", 5, 2, "   1.23"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F0 F0", 3, 0, "   0"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F0 F0", 3, 2, "  .00"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F0 F5", 3, 2, "  .05"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 D0", 2, 0, " -0"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F1 F0 F5", 3, 0, " 105"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F1 F0 F0 F0", 4, 2, " 10.00"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F1 F2 F3 B4", 4, 4, "-.1234"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F1", 2, 5, " 01"},   // decimals beyond the digits: no point
    {ROUTINE(EHNDT_ZONEDTOASCII), "F0 F1", 2, -1, "  1"},  // negative decimals count as none
    {ROUTINE(EHNDT_ZONEDTOASCII), "F1 C2", 2, 0, " 12"},
    {ROUTINE(EHNDT_ZONEDTOASCII), "31 B2", 2, 0, "-12"},  // DOS zoned
    {ROUTINE(EHNDT_ZONEDTOASCII), "F7", 1, 0, " 7"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "00 12 3D", 3, 2, "  -1.23"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "12 34 5F", 3, 0, " 12345"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "12 3B", 2, 0, "-123"},  // DOS packed
    {ROUTINE(EHNDT_PACKEDTOASCII), "12 33", 2, 1, " 12.3"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "0C", 1, 0, " 0"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "1D", 1, 0, "-1"},
    {ROUTINE(EHNDT_PACKEDTOASCII), "00 0D", 2, 3, "-.000"},
};

TEST_F(DataTransform, DecimalToText) {
  for (const ToTextCase &c : kToTextCases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Source + " decimals " + std::to_string(c.Decimals));
    const Bytes source = FromHex(c.Source);
    // The target is exactly the text and its terminator, so one character too many breaks a guard.
    const size_t textSize = std::strlen(c.Expected) + 1;

    Guarded target(textSize);
    EXPECT_EQ((r.*c.Routine)(nullptr, target.Text(), source.data(), c.Length, c.Decimals), 0);
    EXPECT_STREQ(target.Text(), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());

    // The text is longer than the field it comes from, so the source fits into the same buffer: 5
    // zoned bytes become 8 bytes of text with the terminator.
    Guarded field(textSize);
    std::memcpy(field.Data(), source.data(), source.size());
    (r.*c.Routine)(nullptr, field.Text(), field.Data(), c.Length, c.Decimals);
    EXPECT_STREQ(field.Text(), c.Expected) << "in place";
    EXPECT_TRUE(field.GuardsIntact());
  }
}

TEST_F(DataTransform, DecimalToTextOfNoLengthWritesNothing) {
  const Bytes source = FromHex("F1 F2 D3");
  for (ToText Routines::*routine : {&Routines::EHNDT_ZONEDTOASCII, &Routines::EHNDT_PACKEDTOASCII}) {
    for (SHORT length : kEmptyLengths) {
      // With no room at all, even a lone terminator would be noticed.
      Guarded target(0);
      EXPECT_EQ((r.*routine)(nullptr, target.Text(), source.data(), length, 0), 0);
      EXPECT_TRUE(target.GuardsIntact()) << "length " << length;
    }
  }
}

// ---- text to zoned and packed decimal ----

// `expected` is the whole target after the call; EE marks bytes left alone.
struct FromTextCase {
  const char *Name;
  FromText Routines::*Routine;
  const char *Text;
  SHORT Length;
  SHORT Decimals;
  // 0 for success, -2 for too many digits, or the position of a bad character counted from 1.
  SHORT Result;
  const char *Expected;
};

// "12A4" is read from the right: 4 goes to the last byte, then A at index 2 ends the scan with
// result 3 and the first three bytes untouched. Packed "5" with one digit and one decimal leaves
// no integer position, so the field is filled with nines and gives 9F.
const FromTextCase kFromTextCases[] = {
    {ROUTINE(EHNDT_ASCIITOZONED), "-1.5", 4, 1, 0, "F0 F0 F1 D5"},
    {ROUTINE(EHNDT_ASCIITOZONED), "123456", 5, 0, -2, "F9 F9 F9 F9 F9"},
    {ROUTINE(EHNDT_ASCIITOZONED), "-123456", 5, 0, -2, "F9 F9 F9 F9 D9"},
    {ROUTINE(EHNDT_ASCIITOZONED), " -123456", 5, 0, -2, "F9 F9 F9 F9 D9"},  // sign past a full field
    {ROUTINE(EHNDT_ASCIITOZONED), "12A4", 4, 0, 3, "EE EE EE F4"},
    {ROUTINE(EHNDT_ASCIITOZONED), "x123456", 5, 0, 1, "F2 F3 F4 F5 F6"},  // a bad character outranks -2
    {ROUTINE(EHNDT_ASCIITOZONED), "1.2345", 4, 2, 0, "F0 F1 F2 F3"},      // extra fraction digits dropped
    {ROUTINE(EHNDT_ASCIITOZONED), "12", 4, 2, 0, "F1 F2 F0 F0"},
    {ROUTINE(EHNDT_ASCIITOZONED), "1.", 2, 1, 0, "F1 F0"},
    {ROUTINE(EHNDT_ASCIITOZONED), ".5", 2, 1, 0, "F0 F5"},
    {ROUTINE(EHNDT_ASCIITOZONED), "+ 7", 3, 0, 0, "F0 F0 F7"},
    {ROUTINE(EHNDT_ASCIITOZONED), "0000012", 3, 0, 0, "F0 F1 F2"},
    {ROUTINE(EHNDT_ASCIITOZONED), "-0", 2, 0, 0, "F0 D0"},
    {ROUTINE(EHNDT_ASCIITOZONED), "", 3, 0, 0, "F0 F0 F0"},
    {ROUTINE(EHNDT_ASCIITOZONED), "5", 2, 3, -2, "EE EE"},        // more decimals than digits
    {ROUTINE(EHNDT_ASCIITOZONED), "5.25", 3, -1, 0, "F0 F0 F5"},  // negative decimals count as none
    {ROUTINE(EHNDT_ASCIITOZONED), "0", 0, 0, 0, ""},
    {ROUTINE(EHNDT_ASCIITOZONED), "5", 0, 0, -2, ""},
    {ROUTINE(EHNDT_ASCIITOZONED), "5", -1, 0, -2, ""},
    {ROUTINE(EHNDT_ASCIITOZONED), "x", -32768, 0, 1, ""},
    {ROUTINE(EHNDT_ASCIITOPACKED), "99999", 2, 0, -2, "99 9F"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "-99999", 2, 0, -2, "99 9D"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "-1.23", 3, 2, 0, "00 12 3D"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "12345", 3, 0, 0, "12 34 5F"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "5", 1, 1, -2, "9F"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "12x.5", 2, 1, 3, "EE EE"},  // bad character: target left alone
    {ROUTINE(EHNDT_ASCIITOPACKED), "5", 1, 2, -2, "EE"},
    {ROUTINE(EHNDT_ASCIITOPACKED), "0", 0, 0, 0, ""},
    {ROUTINE(EHNDT_ASCIITOPACKED), "7", -1, 0, -2, ""},
};

TEST_F(DataTransform, TextToDecimal) {
  for (const FromTextCase &c : kFromTextCases) {
    SCOPED_TRACE(std::string(c.Name) + " \"" + c.Text + "\" length " + std::to_string(c.Length) + " decimals " +
                 std::to_string(c.Decimals));
    // The size comes from the expected bytes, so cases expecting "" run against an empty target
    // and only the guards can show a write.
    Guarded target(FromHex(c.Expected).size());
    EXPECT_EQ((r.*c.Routine)(nullptr, target.Data(), c.Text, c.Length, c.Decimals), c.Result);
    EXPECT_EQ(Hex(target.Contents()), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());
  }
}

// The text is read whole before the field is written over it.
TEST_F(DataTransform, TextToDecimalInPlace) {
  const FromTextCase cases[] = {
      {ROUTINE(EHNDT_ASCIITOZONED), "1.25", 5, 2, 0, "F0 F0 F1 F2 F5"},
      {ROUTINE(EHNDT_ASCIITOZONED), "00012", 3, 0, 0, "F0 F1 F2"},
      {ROUTINE(EHNDT_ASCIITOPACKED), "-1.23", 3, 2, 0, "00 12 3D"},
  };
  for (const FromTextCase &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " \"" + c.Text + "\"");
    const size_t size = FromHex(c.Expected).size();
    // The buffer is the text with its terminator, so a case added here must have a field no longer
    // than that. "1.25" takes 5 bytes, just enough for its 5 zoned digits.
    Guarded field(std::strlen(c.Text) + 1);
    std::strcpy(field.Text(), c.Text);
    EXPECT_EQ((r.*c.Routine)(nullptr, field.Data(), field.Text(), c.Length, c.Decimals), c.Result);
    // Only the field's own bytes are compared; the tail of a longer text, as with "00012", remains
    // behind them.
    EXPECT_EQ(Hex(Bytes(field.Data(), field.Data() + size)), c.Expected);
    EXPECT_TRUE(field.GuardsIntact());
  }
}

// Packed fields longer than 16 bytes convert in full and stay within their
// bytes, both ways (99 digits also exceed the inline work area).
TEST_F(DataTransform, LongPackedFields) {
  // 17 bytes make 33 digits, which fit the 72 inline bytes of the work area; 50 bytes make 99,
  // which go to the heap.
  for (SHORT length : {SHORT(17), SHORT(50)}) {
    SCOPED_TRACE("packed length " + std::to_string(length));
    const int digits = 2 * length - 1;
    const SHORT decimals = 5;
    std::string value;
    // Cycles through 1 8 6 4 2 9 7 5 3. No digit is zero, so no leading zero turns into a blank on
    // the way back and the text must return exactly, with its minus in the first position.
    for (int i = 0; i < digits; ++i) value += static_cast<char>('1' + (i * 7) % 9);
    const std::string text = "-" + value.substr(0, digits - decimals) + "." + value.substr(digits - decimals);
    Bytes expected;
    // The digit count is odd, so the pairs stop one digit short and the last digit shares its byte
    // with the sign nibble D.
    for (int i = 0; i + 1 < digits; i += 2)
      expected.push_back(static_cast<BYTE>(((value[i] - '0') << 4) | (value[i + 1] - '0')));
    expected.push_back(static_cast<BYTE>(((value[digits - 1] - '0') << 4) | 0x0D));

    Guarded packed(length);
    EXPECT_EQ(r.EHNDT_ASCIITOPACKED(nullptr, packed.Data(), text.c_str(), length, decimals), 0);
    EXPECT_EQ(Hex(packed.Contents()), Hex(expected));
    EXPECT_TRUE(packed.GuardsIntact());

    // Converts the bytes the first routine produced, so the round trip also checks the two
    // routines against each other.
    Guarded back(text.size() + 1);
    EXPECT_EQ(r.EHNDT_PACKEDTOASCII(nullptr, back.Text(), packed.Data(), length, decimals), 0);
    EXPECT_EQ(std::string(back.Text()), text);
    EXPECT_TRUE(back.GuardsIntact());
  }
}

// ---- text to hexadecimal bytes and binary integers ----

struct HexCase {
  const char *Text;
  SHORT Count;
  SHORT Result;
  const char *Expected;
};

// The expected result is 0 or the position, counted from 1, where a hexadecimal digit was missing.
// "C1c2" stops at 3 with the first byte already stored, and "C1C" gives 4, one past the end of the
// text.
const HexCase kHexCases[] =
    {
        {"C1C2", 2, 0, "C1 C2"}, {"C1C2", 1, 0, "C1"},   {"0F9A", 2, 0, "0F 9A"},
        {"c1", 1, 1, "EE"},                               // lower case is not a hexadecimal digit
        {"C1c2", 2, 3, "C1 EE"}, {"C1C", 2, 4, "C1 EE"},  // the text ends inside a byte
        {"1G", 1, 2, "EE"},      {"", 1, 1, "EE"},       {"C1", 0, 0, ""},
        {"C1", -1, 0, ""},       {"C1", -32768, 0, ""},
};

TEST_F(DataTransform, TextToHexBytes) {
  for (const HexCase &c : kHexCases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\" count " + std::to_string(c.Count));
    Guarded target(FromHex(c.Expected).size());
    EXPECT_EQ(r.EHNDT_ASCIITOHEX(nullptr, target.Data(), c.Text, c.Count), c.Result);
    EXPECT_EQ(Hex(target.Contents()), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());
  }
}

TEST_F(DataTransform, TextToHexBytesInPlace) {
  // Four characters and the terminator shrink to two bytes, each written over text that has
  // already been read.
  Guarded field(5);
  std::strcpy(field.Text(), "C1F0");
  EXPECT_EQ(r.EHNDT_ASCIITOHEX(nullptr, field.Data(), field.Text(), 2), 0);
  EXPECT_EQ(Hex(Bytes(field.Data(), field.Data() + 2)), "C1 F0");
}

struct BinaryCase {
  const char *Text;
  SHORT Result;
  const char *Expected;
};

// The bytes are expected high byte first. "1234567" is cut to 123456, which is 1E240 in
// hexadecimal, leaving E2 40. Reading ends quietly at a character that does not fit, so "12 34"
// gives 12 and each case returns 0.
const BinaryCase kBin2Cases[] = {
    {"40000", 0, "9C 40"},  // the low 16 bits, no range check
    {"  -5", 0, "FF FB"},   {"\t+12x", 0, "00 0C"},
    {"12 34", 0, "00 0C"},  {"1234567", 0, "E2 40"},  // only the first 6 characters count
    {"-32768", 0, "80 00"}, {"65535", 0, "FF FF"},
    {"", 0, "00 00"},       {"abc", 0, "00 00"},
};

TEST_F(DataTransform, TextToBinary2) {
  for (const BinaryCase &c : kBin2Cases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    Guarded target(2);
    EXPECT_EQ(r.EHNDT_ASCII6TOBIN2(nullptr, target.Data(), c.Text), c.Result);
    EXPECT_EQ(Hex(target.Contents()), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());
  }
}

// Unlike the two-byte routine, blanks between digits are skipped and a bad character is reported
// by position with the target untouched. The first 11 characters of "123456789012" give
// 12345678901, which modulo 4294967296 is 3755744309, or DF DC 1C 35. In "       1234X" the X is
// the twelfth character and goes unread.
const BinaryCase kBin4Cases[] = {
    {" -1234", 0, "FF FF FB 2E"},
    {"12.5", 3, "EE EE EE EE"},
    {"1 2 3", 0, "00 00 00 7B"},
    {"12-3", 0, "FF FF FF 85"},  // "-" anywhere makes the value negative
    {"+7", 0, "00 00 00 07"},
    {"2147483647", 0, "7F FF FF FF"},
    {"4294967295", 0, "FF FF FF FF"},    // 32 bits, no range check
    {"123456789012", 0, "DF DC 1C 35"},  // the first 11 characters
    {"       1234X", 0, "00 00 04 D2"},
    {"", 0, "00 00 00 00"},
    {"x", 1, "EE EE EE EE"},
};

TEST_F(DataTransform, TextToBinary4) {
  for (const BinaryCase &c : kBin4Cases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    Guarded target(4);
    EXPECT_EQ(r.EHNDT_ASCII11TOBIN4(nullptr, target.Data(), c.Text), c.Result);
    EXPECT_EQ(Hex(target.Contents()), c.Expected);
    EXPECT_TRUE(target.GuardsIntact());
  }
}

#ifdef _WIN32
// Every routine is exported undecorated by name, at its ordinal, and nothing
// else is exported at the ordinals in between.
TEST(KvdtwExports, EveryRoutineByNameAtItsOrdinal) {
  // Loading again only raises the library's reference count, so the FreeLibrary at the end gives
  // back this reference and not the one the bound routines depend on.
  HMODULE module = LoadLibraryA("KVDTW.DLL");
  ASSERT_NE(module, nullptr) << "LoadLibrary error " << GetLastError();
// The braces give each expansion its own byName. MAKEINTRESOURCEA passes the ordinal in place of a
// name pointer, and equal addresses show that both lookups reach the same export.
#define KVDTW_EXPORT(name, ordinal)                                                              \
  {                                                                                              \
    FARPROC byName = GetProcAddress(module, #name);                                              \
    EXPECT_NE(byName, nullptr) << #name;                                                         \
    EXPECT_EQ(byName, GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) << #name " @" #ordinal; \
  }
  KVDTW_ROUTINES(KVDTW_EXPORT)
#undef KVDTW_EXPORT
  for (int unused : {1, 4, 14})
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(unused)), nullptr) << "ordinal " << unused;
  // In 32-bit stdcall the decoration is the number of argument bytes, here four arguments of 4
  // bytes. Callers ask for the plain name, so the decorated one must be absent.
  EXPECT_EQ(GetProcAddress(module, "EHNDT_ZONEDTODOS@16"), nullptr);
  FreeLibrary(module);
}
#endif

}  // namespace
