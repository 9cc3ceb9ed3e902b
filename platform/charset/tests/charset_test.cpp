#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charset.h"

using namespace tarn::charset;

namespace {

std::string ebcdic_of(const char *pc, size_t (*to_host)(const uint8_t *, uint8_t *, size_t)) {
  std::string s(pc);
  to_host(reinterpret_cast<const uint8_t *>(s.data()), reinterpret_cast<uint8_t *>(&s[0]), s.size());
  return s;
}

}  // namespace

TEST(Charset, TablesAreInversesOfEachOther) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(kOemToEbcdic[kEbcdicToOem[c]], c);
    EXPECT_EQ(kAnsiToEbcdic[kEbcdicToAnsi[c]], c);
    EXPECT_EQ(kEbcdicNotInOem[c], kOemNotInEbcdic[kEbcdicToOem[c]]);
  }
}

TEST(Charset, KnownCodes) {
  struct Case {
    uint8_t ebcdic, oem, ansi;
  } cases[] = {
      {0x40, ' ', ' '},   {0xC1, 'A', 'A'},   {0x81, 'a', 'a'},   {0xF0, '0', '0'},
      {0x4B, '.', '.'},   {0x60, '-', '-'},   {0x7D, '\'', '\''}, {0x5B, '$', '$'},
      {0xBA, '[', '['},   {0xBB, ']', ']'},   {0x4F, '|', '|'},   {0x43, 0x84, 0xE4} /* a umlaut */,
      {0x00, 0x00, 0x00}, {0x25, 0x0A, 0x0A},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(kEbcdicToOem[c.ebcdic], c.oem) << std::hex << int(c.ebcdic);
    EXPECT_EQ(kEbcdicToAnsi[c.ebcdic], c.ansi) << std::hex << int(c.ebcdic);
    EXPECT_FALSE(kEbcdicNotInOem[c.ebcdic]);
  }
  EXPECT_EQ(ebcdic_of("SELECT * FROM QGPL/F", ansi_to_ebcdic),
            "\xE2\xC5\xD3\xC5\xC3\xE3\x40\x5C\x40\xC6\xD9\xD6\xD4\x40\xD8\xC7\xD7\xD3\x61\xC6");
}

TEST(Charset, HandedOutTablesMarkCodesWithoutCounterpart) {
  // Every character both sets hold translates exactly; a PC code without a
  // counterpart gives 0, an EBCDIC code without one '?'.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(kOemToEbcdicTable[c], kOemNotInEbcdic[c] ? 0 : kOemToEbcdic[c]) << c;
    EXPECT_EQ(kEbcdicToOemTable[c], kEbcdicNotInOem[c] ? '?' : kEbcdicToOem[c]) << c;
  }
  EXPECT_EQ(kOemToEbcdicTable[0xC4], 0);     // box drawing, horizontal line
  EXPECT_EQ(kOemToEbcdicTable[0xB3], 0);     // box drawing, vertical line
  EXPECT_EQ(kOemToEbcdicTable[0x84], 0x43);  // a umlaut
  EXPECT_EQ(kOemToEbcdicTable['A'], 0xC1);
  EXPECT_EQ(kEbcdicToOemTable[0xAF], '?');   // circled R
  EXPECT_EQ(kEbcdicToOemTable[0x4A], 0x9B);  // cent sign
}

TEST(Charset, ReportsFirstUntranslatablePosition) {
  // EBCDIC 0xAF is the circled R, which code page 437 lacks; 0x4A is the cent sign, which it has.
  const uint8_t host[] = {0xC1, 0x4A, 0xAF, 0xAF, 0xC2};
  uint8_t pc[sizeof host];
  EXPECT_EQ(ebcdic_to_oem(host, pc, sizeof host), 3u);
  EXPECT_EQ(pc[0], 'A');
  EXPECT_EQ(pc[1], 0x9B);
  EXPECT_EQ(pc[4], 'B');
  EXPECT_EQ(ebcdic_to_ansi(host, pc, sizeof host), 0u);
  EXPECT_EQ(pc[2], 0xAE);
}

TEST(Charset, AnsiOemBestFit) {
  const uint8_t ansi[] = {'A', 0xE4 /* a umlaut */, 0xC0 /* A grave */, 0xA9 /* copyright */};
  uint8_t oem[sizeof ansi];
  ansi_to_oem(ansi, oem, sizeof ansi);
  EXPECT_EQ(oem[0], 'A');
  EXPECT_EQ(oem[1], 0x84);
  EXPECT_EQ(oem[2], 'A');
  EXPECT_EQ(oem[3], '?');
  uint8_t back[2];
  oem_to_ansi(oem, back, 2);
  EXPECT_EQ(back[1], 0xE4);
}
