// Downloads: the run-length coded record stream, the plain and null-map
// record forms, and the conversion of each host data type.
#include <gtest/gtest.h>

#include "charset.h"
#include "test_client.h"

namespace tarn::hostxfr::testing {
namespace {

// The fixture is itself a Client, so a test with one conversation calls its methods directly.
// Tests that loop over cases create a Client of their own in each pass, so that no statement or
// scripted reply carries over.
class Records : public ::testing::Test, protected Client {};

// Neighbouring bytes differ, so a lost or shifted byte shows in a comparison. Values wrap after
// 0xFF.
Bytes Pattern(size_t n, BYTE first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = BYTE(first + i);
  return b;
}

TEST_F(Records, RunsAreDecodedAcrossRecordsAndMessages) {
  // Three 70-byte records whose runs cross the record boundaries: a repeat
  // run from the first into the second, a 63-byte literal run from the
  // second into the third, blank runs.
  const Bytes r1 = Bytes(60, 0x11) + Bytes(10, 0xC1);
  // The five leading 0xC1 are the tail of the 15-byte repeat run, whose first ten bytes ended r1.
  const Bytes r2 = Bytes(5, 0xC1) + Bytes(5, 0x40) + Pattern(60, 0x50);
  const Bytes r3 = Pattern(10, 0xA0) + Bytes(60, 0x40);
  // The first literal run holds the 60 pattern bytes of r2 and the first three of r3 (0xA0 to
  // 0xA2), so the next one resumes at 0xA3. The closing repeat of count 0 must produce no byte, or
  // a fourth record would begin.
  const Bytes stream = Repeat(60, 0x11) + Repeat(15, 0xC1) + Blanks(5) + Literal(Pattern(60, 0x50) + Pattern(3, 0xA0)) +
                       Literal(Pattern(7, 0xA3)) + Blanks(60) + Repeat(0, 0x99);
  // A body size of 1 parts every run code from its data, so the decoder has to keep its state
  // between messages. 32000 puts the whole stream into one message.
  for (size_t bodySize : {size_t(1), size_t(7), size_t(64), size_t(32000)}) {
    SCOPED_TRACE(bodySize);
    Client c;
    ASSERT_EQ(c.OpenSelect({{0, 70}}, stream, kOldLevel, bodySize), TF_RC_OK);
    for (const Bytes &expected : {r1, r2, r3}) {
      ASSERT_EQ(c.Call(TF_GET_RECORDS), TF_RC_OK);
      EXPECT_EQ(c.returnAddress, c.buffer);
      EXPECT_EQ(c.Returned(), expected);
    }
    EXPECT_EQ(c.Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
  }
}

TEST_F(Records, InvalidRunCodeEndsTheStatement) {
  // 0x41 has its top bits set to 01, which is neither a literal (00), a blank run (10) nor a
  // repeat (11). It follows a complete record, so the first call still succeeds and only the
  // second meets it. After that the statement is gone, for templates as well as records.
  ASSERT_EQ(OpenSelect({{0, 4}}, Literal({1, 2, 3, 4}) + Bytes{0x41, 0x00}, kOldLevel), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_BAD_CONVERSION);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_NO_STATEMENT);
  EXPECT_EQ(Call(TF_GET_TEMPLATE), TF_RC_NO_STATEMENT);
}

TEST_F(Records, StreamEndingInsideARecordEndsTheData) {
  // The record is 10 bytes long and each stream stops short of that: after 6 bytes, after 4 of the
  // 10 bytes a literal run announces, and after a repeat code for 5 bytes. The partial record is
  // dropped, and asking again gives the same code.
  const Bytes cutRuns[] = {Literal(Pattern(6, 1)),  // whole runs, record short
                           Bytes{10, 1, 2, 3, 4},   // inside a literal run
                           Bytes{0xC5}};            // before a repeat's byte
  for (const Bytes &stream : cutRuns) {
    Client c;
    ASSERT_EQ(c.OpenSelect({{0, 10}}, stream, kOldLevel), TF_RC_OK);
    EXPECT_EQ(c.Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
    EXPECT_EQ(c.Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
  }
}

TEST_F(Records, RecordsWithoutBytesAreNotHandedOut) {
  // A single field of length 0, without a null map at the old level, makes a record of no bytes.
  // The call must report the end of the data instead of succeeding with an empty record.
  ASSERT_EQ(OpenSelect({{2, 0}}, {}, kOldLevel), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_END_OF_DATA);
}

TEST_F(Records, RecordsMustFitTheCallersBuffer) {
  struct Case {
    std::vector<Field> fields;
    WORD level;
    BYTE conversion;
    WORD code;
  };
  // The limit is 4096 bytes as delivered. The null-map form adds a 2-byte offset and one byte per
  // field, so 4093 + 2 + 1 just fits and 4094 does not. The last case is refused at its host
  // length of 4098, although its plain form without the length prefix would have 4096 bytes.
  const Case cases[] = {
      {{{0, 4096}}, kLevel, TF_CONV_NONE, TF_RC_OK},  // null map dropped
      {{{0, 4096}}, kLevel, TF_CONV_NULL_MAP, TF_RC_RECORD_TOO_LONG},
      {{{0, 4094}}, kLevel, TF_CONV_NULL_MAP, TF_RC_RECORD_TOO_LONG},
      {{{0, 4093}}, kLevel, TF_CONV_NULL_MAP, TF_RC_OK},
      {{{0, 4000}, {0, 97}}, kLevel, TF_CONV_NONE, TF_RC_RECORD_TOO_LONG},
      {{{0, 4097}}, kOldLevel, TF_CONV_NONE, TF_RC_RECORD_TOO_LONG},
      {{{2, 4098, 0, 0, TF_FLAG_VARYING}}, kLevel, TF_CONV_NONE, TF_RC_RECORD_TOO_LONG},
  };
  for (const Case &k : cases) {
    Client c;
    unsigned length = 0;
    for (const Field &f : k.fields) length += f.length;
    // At kLevel the host sends one null byte per field after the data, even when the conversion
    // code drops the map, so the stream has to contain them. Only the sizes matter in this test,
    // hence the same filler for data and map.
    const size_t nullMap = k.level == kLevel ? k.fields.size() : 0;
    ASSERT_EQ(c.OpenSelect(k.fields, Encode(Bytes(length + nullMap, 0x40)), k.level), TF_RC_OK);
    EXPECT_EQ(c.Call(TF_GET_RECORDS, 0, k.conversion), k.code) << length;
  }
}

// One record holding every host data type, and what each conversion code
// makes of it.
const std::vector<Field> kAllTypes{{1, 2},       {1, 4},       {1, 8}, {2, 5}, {3, 3, 0, 3},
                                   {3, 3, 0, 3}, {4, 2, 0, 3}, {0, 2}, {11, 4}};
// The fields take 2 + 4 + 8 + 5 + 3 + 3 + 2 + 2 + 4 = 33 bytes. The two zoned fields end in the
// signs 0xD and 0xB, to show that both come out as the same PC sign.
const Bytes kHostRecord = Bytes{0x01, 0x02, 0x00, 0x00, 0x01, 0x02} + Pattern(8, 1) + Ebcdic("Hello") +
                          Bytes{0xF1, 0xF2, 0xD3, 0xF4, 0xF5, 0xB6, 0x12, 0x3D, 0xC1, 0xC2} + Ebcdic("2024");

// Integers of 2 and 4 bytes are reversed, while the 8-byte one and the type 0 field stay as the
// host sent them. The DOS sign changes the zoned sign half-byte from 0xB to 0x7 and leaves the
// packed field in host form, 0x3D instead of 0x3B.
Bytes PcRecord(bool dosSign) {
  return Bytes{0x02, 0x01, 0x02, 0x01, 0x00, 0x00} + Pattern(8, 1) + Bytes{'H', 'e', 'l', 'l', 'o'} +
         (dosSign ? Bytes{0x31, 0x32, 0x73, 0x34, 0x35, 0x76, 0x12, 0x3D}
                  : Bytes{0x31, 0x32, 0xB3, 0x34, 0x35, 0xB6, 0x12, 0x3B}) +
         Bytes{0xC1, 0xC2, '2', '0', '2', '4'};
}

TEST_F(Records, EachConversionCodeConvertsEachType) {
  const Bytes nullMap(kAllTypes.size(), 0xF0);
  // The null map's offset counts from the start of the returned record and includes its own two
  // bytes: 2 + 33 = 35. It goes low byte first, so the second byte is 0.
  const BYTE offset = BYTE(2 + kHostRecord.size());
  const struct {
    BYTE conversion;
    Bytes expected;
  } cases[] = {
      {TF_CONV_NONE, kHostRecord},
      {TF_CONV_TRANSLATE, PcRecord(false)},
      {TF_CONV_TRANSLATE_Q, PcRecord(false)},
      {TF_CONV_DOS_SIGN, PcRecord(true)},
      {TF_CONV_DOS_SIGN_Q, PcRecord(true)},
      {0x80, Bytes{offset, 0} + kHostRecord + nullMap},
      {0x81, Bytes{offset, 0} + PcRecord(false) + nullMap},
      {0x92, Bytes{offset, 0} + PcRecord(true) + nullMap},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.conversion));
    Client c;
    ASSERT_EQ(c.OpenSelect(kAllTypes, Literal(kHostRecord + nullMap), kLevel), TF_RC_OK);
    ASSERT_EQ(c.Call(TF_GET_RECORDS, 0, k.conversion), TF_RC_OK);
    EXPECT_EQ(c.Returned(), k.expected);
  }
}

TEST_F(Records, ConversionCodesThatAreNotAccepted) {
  struct Case {
    BYTE conversion;
    WORD level;
  };
  // 3, 16 and 0x7F are unknown codes, and 131 is 3 with the null-map bit. 128 and 129 are refused
  // only because the old level has no null map.
  for (const Case k : {Case{3, kLevel}, Case{131, kLevel}, Case{16, kLevel}, Case{0x7F, kLevel}, Case{129, kOldLevel},
                       Case{128, kOldLevel}}) {
    SCOPED_TRACE(int(k.conversion));
    Client c;
    // The stream holds exactly one record, so the successful call at the end also proves that the
    // refused one consumed nothing.
    const Bytes record = k.level == kLevel ? Bytes{1, 2, 0xF0} : Bytes{1, 2};
    ASSERT_EQ(c.OpenSelect({{0, 2}}, Literal(record), k.level), TF_RC_OK);
    EXPECT_EQ(c.Call(TF_GET_RECORDS, 0, k.conversion), TF_RC_BAD_CONVERSION);
    // The statement stays open for an accepted code.
    EXPECT_EQ(c.Call(TF_GET_RECORDS, 0, TF_CONV_NONE), TF_RC_OK);
  }
}

TEST_F(Records, UntranslatableCharactersComeBackMarkedOrAsTranslated) {
  // Two EBCDIC codes without an OEM character, at field positions 5 and 7.
  std::vector<BYTE> untranslatable;
  // The codes are looked up in the translation table, starting after the EBCDIC blank 0x40. The
  // assertion below guards the two index accesses that follow.
  for (int b = 0x41; b < 256 && untranslatable.size() < 2; ++b)
    if (charset::kEbcdicNotInOem[b]) untranslatable.push_back(BYTE(b));
  ASSERT_EQ(untranslatable.size(), 2u);
  // The question marks hold the places of the two codes, so this text is also the expected result
  // when marking is on.
  Bytes field = Ebcdic("ABCD?F?H");
  field[4] = untranslatable[0];
  field[6] = untranslatable[1];
  const Bytes notNull{0xF0, 0xF0};
  const Bytes stream = Literal(Ebcdic("XY") + field + notNull + Ebcdic("XYABCDEFGH") + notNull);
  Bytes translated(field.size());
  // Without marking, the expected text is whatever the translation table gives for the two codes.
  charset::ebcdic_to_oem(field.data(), translated.data(), field.size());

  for (BYTE conversion : {BYTE(1), BYTE(2), BYTE(17), BYTE(18), BYTE(129), BYTE(130), BYTE(146)}) {
    SCOPED_TRACE(int(conversion));
    Client c;
    ASSERT_EQ(c.OpenSelect({{2, 2}, {2, 8}}, stream), TF_RC_OK);
    // The code is a warning: the record is delivered in full along with it.
    ASSERT_EQ(c.Call(TF_GET_RECORDS, 0, conversion), TF_RC_UNTRANSLATABLE_IN);
    const bool marked = conversion == 2 || conversion == 18 || conversion == 130 || conversion == 146;
    const std::string expected =
        "XY" + (marked ? std::string("ABCD?F?H") : std::string(translated.begin(), translated.end()));
    // The null-map form puts its 2-byte offset in front of the data.
    const size_t start = conversion & 0x80 ? 2 : 0;
    EXPECT_EQ(c.Text().substr(start, 10), expected);
    // The next record is not affected.
    ASSERT_EQ(c.Call(TF_GET_RECORDS, 0, conversion & 0x7F), TF_RC_OK);
    // The second call leaves out the null-map bit, so the text is just the ten characters. The
    // code may therefore change from record to record.
    EXPECT_EQ(c.Text(), "XYABCDEFGH");
  }
}

TEST_F(Records, TranslationWithoutTheRouter) {
  ASSERT_EQ(OpenSelect({{2, 2}}, Literal(Ebcdic("AB") + Bytes{0xF0})), TF_RC_OK);
  // Set only after the statement is open, so that the failure comes from translating the record.
  router.convertWithoutRouter = true;
  EXPECT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_ROUTER_NOT_RUNNING);
}

TEST_F(Records, VariableLengthFieldsInBothForms) {
  // A variable-length field of template length 10 (holding "ABCD") and a
  // character field of 3; null map: the second field is null.
  const std::vector<Field> fields{{2, 12, 0, 0, TF_FLAG_VARYING, "V"}, {2, 3, 0, 0, 0, "C"}};
  // The host length of 12 covers the 2-byte prefix, four characters and six blanks.
  const Bytes host = Bytes{0x00, 0x04} + Ebcdic("ABCD") + Bytes(6, 0x40) + Ebcdic("XYZ");
  const Bytes stream = Literal(host + Bytes{0xF0, 0xF1});
  // The plain form drops the prefix and keeps the blanks, 13 bytes in all. The null-map form keeps
  // the prefix but turns it low byte first, even under 0x80, where the text stays EBCDIC; its map
  // starts at 2 + 2 + 10 + 3 = 17. The data of the null field is handed over unchanged.
  const struct {
    BYTE conversion;
    Bytes expected;
  } cases[] = {
      {TF_CONV_NONE, Ebcdic("ABCD      XYZ")},
      {TF_CONV_TRANSLATE, Bytes{'A', 'B', 'C', 'D', ' ', ' ', ' ', ' ', ' ', ' ', 'X', 'Y', 'Z'}},
      {0x80, Bytes{17, 0, 0x04, 0x00} + Ebcdic("ABCD      XYZ") + Bytes{0xF0, 0xF1}},
      {0x81, Bytes{17, 0, 0x04, 0x00, 'A', 'B', 'C', 'D', ' ', ' ', ' ', ' ', ' ', ' ', 'X', 'Y', 'Z', 0xF0, 0xF1}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.conversion));
    Client c;
    ASSERT_EQ(c.OpenSelect(fields, stream), TF_RC_OK);
    ASSERT_EQ(c.Call(TF_GET_RECORDS, 0, k.conversion), TF_RC_OK);
    EXPECT_EQ(c.Returned(), k.expected);
  }
}

TEST_F(Records, ExtractAnswersGetANullMapOfValues) {
  ScriptConnect();
  // The descriptions and the only record share one message, and the record carries no null bytes.
  // The two 0xF0 expected below are therefore supplied by the client, at offset 2 + 2 + 1 = 5.
  ScriptReply(
      {Message(Bytes{0x41, 0x00, 0x02} + Descriptions({{2, 2}, {0, 1}}) + Literal(Ebcdic("LB") + Bytes{0x07}))});
  ASSERT_EQ(Open("EXTRACT TABLES LIB/*ALL"), TF_RC_OK);
  ASSERT_EQ(Call(TF_GET_RECORDS, 0, 0x81), TF_RC_OK);
  EXPECT_EQ(Returned(), (Bytes{5, 0, 'L', 'B', 0x07, 0xF0, 0xF0}));
  EXPECT_EQ(Call(TF_GET_RECORDS, 0, 0x81), TF_RC_END_OF_DATA);
}

TEST_F(Records, RecordCallsOnTheWrongStatement) {
  ScriptConnect();
  ScriptReply({OpenReply(0x80, 1, Description({2, 4}))});
  ASSERT_EQ(Open("REPLACE LIB/FILE(MBR)"), TF_RC_OK);
  EXPECT_EQ(Call(TF_GET_RECORDS), TF_RC_GET_ON_REPLACE);
  for (const char *download : {"SELECT * FROM LIB/FILE", "EXTRACT TABLES LIB/*ALL"}) {
    Client c;
    c.ScriptConnect();
    // The form byte has to match the statement: 0x01 for SELECT, 0x41 for EXTRACT.
    c.ScriptReply({OpenReply(download[0] == 'S' ? 0x01 : 0x41, 1, Description({2, 4}))});
    ASSERT_EQ(c.Open(download), TF_RC_OK);
    EXPECT_EQ(c.Send(Ebcdic("ABCD")), TF_RC_SEND_ON_SELECT);
  }
  Client none;
  none.ScriptConnect();
  none.ScriptReply({OpenReply(0x01, 0)});
  ASSERT_EQ(none.Open("SELECT * FROM LIB/FILE"), TF_RC_OK);
  // Once the transfer is closed, the direction no longer matters, and getting and sending both
  // report that there is no statement.
  ASSERT_EQ(none.Call(TF_CLOSE_TRANSFER), TF_RC_OK);
  EXPECT_EQ(none.Call(TF_GET_RECORDS), TF_RC_NO_STATEMENT);
  EXPECT_EQ(none.Call(TF_SEND_RECORDS), TF_RC_NO_STATEMENT);
}

}  // namespace
}  // namespace tarn::hostxfr::testing
