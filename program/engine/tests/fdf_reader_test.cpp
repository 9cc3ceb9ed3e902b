// Reading PC file description files: the entries, the error codes and
// their messages, the limits.
#include "fdf_reader.h"

#include "field_table.h"
#include "output_sink.h"
#include "program_state.h"
#include "upload_fixture.h"

namespace tarn::program {

namespace {

class FdfReaderTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    ASSERT_TRUE(AllocateFieldTable(CurrentRun, kFdfMaxFields));
  }
  unsigned Parse(const std::string &text, char intlDecimal = '\0') {
    return ParseFdfText(CurrentRun, nullptr, text.c_str(), intlDecimal);
  }
};

// Two leading lines that parse, so that the result of a text built on them depends on what
// follows. Alone they give 106, as there is no field entry.
const char kHead[] = "PCFDF\r\nPCFT 3\r\n";

struct ParseCase {
  std::string text;
  unsigned code;
};

// Codes 101 to 106 concern the file as a whole and come back bare. Codes 107 to 109 concern one
// PCFL entry and are combined with its number, counted from 1: a bad type in the second entry
// gives FdfError(108, 2).
TEST_F(FdfReaderTest, ErrorCodes) {
  // 30 characters are one too many for a name; the last case drops one and the remaining 29 are
  // accepted.
  const std::string name30(30, 'N');
  const std::vector<ParseCase> cases = {
      {"PCFDX\r\nPCFT 1\r\nPCFL A 1 5\r\n", 101},
      {"PCFDF", 102},
      {"PCFDF\r\nPCFX 1\r\nPCFL A 1 5\r\n", 102},
      {"PCFDF\r\nPCFT Q\r\nPCFL A 1 5\r\n", 103},
      {"PCFDF\r\nPCFT 7\r\nPCFL A 1 5\r\n", 104},
      {"PCFDF\r\nPCFT 0\r\nPCFL A 1 5\r\n", 104},
      {"PCFDF\r\nPCFT 9\r\nPCFL A 1 5\r\n", 104},
      {std::string(kHead) + "PCFO 1,1,1,2\r\nPCFL A 1 5\r\n", 105},
      {std::string(kHead), 106},
      {std::string(kHead) + "pcfl A 1 5\r\n", 106},  // keywords are case-sensitive
      {std::string(kHead) + "PCFL A 1\r\n", FdfError(107, 1)},
      {std::string(kHead) + "PCFL A 1 5\r\nPCFL B\r\n", FdfError(107, 2)},
      {std::string(kHead) + "PCFL " + name30 + " 1 5\r\n", FdfError(107, 1)},  // longer than a field name
      {std::string(kHead) + "PCFL A 1 5\r\nPCFL B 13 4\r\n", FdfError(108, 2)},
      {std::string(kHead) + "PCFL A 0 5\r\n", FdfError(108, 1)},
      {std::string(kHead) + "PCFL A 1 0\r\n", FdfError(109, 1)},
      {std::string(kHead) + "PCFL A 1 70000\r\n", FdfError(109, 1)},
      {std::string(kHead) + "PCFL " + name30.substr(1) + " 1 5\r\n", 0},
  };
  // Several cases share a code, so the text is printed to tell which one failed.
  for (const ParseCase &c : cases) EXPECT_EQ(Parse(c.text), c.code) << c.text;
}

TEST_F(FdfReaderTest, EntriesGoIntoTheFieldTable) {
  // Lines without a known keyword are skipped, even between entries. In "PRICE 2 9/2" the 2 is the
  // PC data type, 9 the length and the 2 after the slash the scale; CUSTNO has no slash and gets
  // scale 0.
  ASSERT_EQ(Parse("PCFDF\r\nPCFT 2\r\nnote\r\nPCFL CUSTNO 5 6\r\nother line\r\nPCFL PRICE 2 9/2\r\n\x1A"), 0u);
  EXPECT_EQ(CurrentRequest.PcFileType, kPcFileDosRandom);
  EXPECT_TRUE(CurrentRun.LengthsFromDescription);
  ASSERT_EQ(CurrentRun.FieldCount, 2);
  EXPECT_STREQ(CurrentRun.Fields[0].Name, "CUSTNO");
  // EXPECT_EQ takes references; the unary plus gives it a promoted copy instead of the member
  // itself.
  EXPECT_EQ(+CurrentRun.Fields[0].PcDataType, kPcZoned);
  EXPECT_EQ(+CurrentRun.Fields[0].PcLength, 6);
  EXPECT_EQ(+CurrentRun.Fields[0].Scale, 0);
  EXPECT_STREQ(CurrentRun.Fields[1].Name, "PRICE");
  EXPECT_EQ(+CurrentRun.Fields[1].PcLength, 9);
  EXPECT_EQ(+CurrentRun.Fields[1].Scale, 2);
}

TEST_F(FdfReaderTest, AtMost256FieldEntries) {
  std::string text = kHead;
  // The 257th entry is dropped without an error: the result is still 0 and the last name kept is
  // F256.
  for (int i = 1; i <= 257; ++i) text += "PCFL F" + std::to_string(i) + " 1 3\r\n";
  EXPECT_EQ(Parse(text), 0u);
  EXPECT_EQ(CurrentRun.FieldCount, 256);
  EXPECT_STREQ(CurrentRun.Fields[255].Name, "F256");
  // The 256th entry's error is still reported with its number.
  text = kHead;
  // Stops at 255 good entries, so the one with length 0 is number 256.
  for (int i = 1; i < 256; ++i) text += "PCFL F 1 3\r\n";
  EXPECT_EQ(Parse(text + "PCFL F 1 0\r\n"), FdfError(109, 256));
}

TEST_F(FdfReaderTest, FileTypeAndOptions) {
  // A rejected file type leaves the request's type.
  CurrentRequest.PcFileType = kPcFileDif;
  EXPECT_EQ(Parse("PCFDF\r\nPCFT 7\r\nPCFL A 1 5\r\n"), 104u);
  EXPECT_EQ(CurrentRequest.PcFileType, kPcFileDif);

  // Without PCFO the options stay.
  CurrentOptions.TimeFormat = 4;
  CurrentOptions.DecimalChar = ';';
  EXPECT_EQ(Parse(std::string(kHead) + "PCFL A 1 5\r\n"), 0u);
  EXPECT_EQ(CurrentOptions.TimeFormat, 4);
  EXPECT_EQ(CurrentOptions.DecimalChar, ';');

  // PCFO sets all five, unchecked, and the decimal character follows.
  struct DecimalCase {
    int code;
    char intl;
    char decimalChar;
  };
  // Code 1 gives a point, 2 a comma whatever the international character is, and 3 takes the
  // international character. With code 3 and no such character the old one stays.
  for (const DecimalCase &d : std::vector<DecimalCase>{{1, ',', '.'}, {2, '.', ','}, {3, ',', ','}, {3, '\0', ';'}}) {
    // Set again in each round, so a character left by the round before cannot pass for a result.
    CurrentOptions.DecimalChar = ';';
    const std::string options = "PCFO 9,2,3,4," + std::to_string(d.code) + "\r\n";
    EXPECT_EQ(Parse(std::string(kHead) + options + "PCFL A 1 5\r\n", d.intl), 0u);
    EXPECT_EQ(CurrentOptions.TimeFormat, 9);
    EXPECT_EQ(CurrentOptions.TimeSeparator, 2);
    EXPECT_EQ(CurrentOptions.DateFormat, 3);
    EXPECT_EQ(CurrentOptions.DateSeparator, 4);
    EXPECT_EQ(CurrentOptions.DecimalSeparator, d.code);
    EXPECT_EQ(CurrentOptions.DecimalChar, d.decimalChar) << d.code << " " << d.intl;
  }
}

TEST_F(FdfReaderTest, TraceShowsEachFieldUntilCancelled) {
  Settings.TraceFDF = true;
  Program().Answers = {IDCANCEL};
  EXPECT_EQ(Parse(std::string(kHead) + "PCFL AMT 2 9/2\r\nPCFL B 1 3\r\n"), 0u);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Number\t= 1\r\nName\t= AMT\r\nType\t= 2\r\nLength\t= 9\r\nScale\t= 2");
  EXPECT_EQ(Program().Messages[0].Caption, "Field Attributes");
  EXPECT_FALSE(Settings.TraceFDF);
}

TEST_F(FdfReaderTest, ReadingTheFile) {
  // Not there: no message, the DOS error for the caller.
  EXPECT_FALSE(ReadFdf(CurrentRun, nullptr));
  EXPECT_EQ(CurrentRun.LastFileError, 2);
  EXPECT_TRUE(Program().Messages.empty());

  // Valid, in the OEM character set: 0x8E is an A with diaeresis.
  Description(
      "PCFDF\r\nPCFT 5\r\nPCFL K\x8E"
      "Y 1 4\r\n\x1A");
  ASSERT_TRUE(ReadFdf(CurrentRun, nullptr));
  EXPECT_EQ(CurrentRun.LastFileError, 0);
  EXPECT_EQ(CurrentRun.FieldCount, 1);
  EXPECT_STREQ(CurrentRun.Fields[0].Name, "K\xC4Y");
  EXPECT_EQ(CurrentRequest.PcFileType, kPcFileDif);

  // A format error: text 100 with the file name, then the error's text.
  Description(std::string(kHead) + "PCFL A 1 5\r\nPCFL B 1\r\n");
  EXPECT_FALSE(ReadFdf(CurrentRun, nullptr));
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Invalid File Description File:\r\n" + fdfPath +
                                            ".\r\nInvalid field definition (PCFL) entry.\r\nField number = 2.");
  EXPECT_EQ(Program().Messages[0].Caption, "Tarnview Transfer");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(CurrentRun.FieldCount, 0);

  // 65535 bytes or more: text 100 alone.
  Program().Messages.clear();
  std::string big = std::string(kHead) + "PCFL A 1 5\r\n";
  big.resize(65535, ' ');
  Description(big);
  EXPECT_FALSE(ReadFdf(CurrentRun, nullptr));
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text, "Invalid File Description File:\r\n" + fdfPath + ".");
  big.resize(65534);
  Description(big);
  EXPECT_TRUE(ReadFdf(CurrentRun, nullptr));
}

}  // namespace

}  // namespace tarn::program
