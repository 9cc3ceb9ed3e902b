// The field table: PC data types and lengths per PC file type, template
// reading, record lengths and failures.
#include "field_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_program.h"
#include "program_state.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// The first four members are the arguments of MapField, the last three its expected result. The
// table fills them by position, so the order of the members must match the rows.
struct MappingCase {
  BYTE hostType;
  WORD length;
  SHORT scale;
  char pcFileType;
  WORD pcDataType;
  WORD pcLength;
  // Characters the file type adds to the field beyond pcLength, counted into the record length.
  // Text costs 3 in type '3' and 9 in type '5'; a decimal number costs 1 and 7.
  WORD extra;
};

TEST(FieldMapping, EveryHostTypeAndPcFileType) {
  // In the packed formulas s is 1 for a field with decimals, not the scale itself: 5 bytes with
  // scale 2 take 2*5+1 = 11 columns in ASCII text and 12 in BASIC sequential. Zoned works alike
  // from its digits: 7 digits, a sign and a point make 9. For BASIC random the number of digits
  // decides: 4 zoned digits fit an integer, 7 a single, 8 need a double. A packed field of L bytes
  // has 2L-1 digits, so 4 bytes are a single and 5 a double. Decimals rule out the integer even
  // for 3 digits.
  const std::vector<MappingCase> cases = {
      // hex: two digits per byte in text files, the bytes elsewhere
      {TF_HOST_HEX, 10, 0, '1', kPcText, 20, 0},
      {TF_HOST_HEX, 10, 0, '3', kPcText, 20, 3},
      {TF_HOST_HEX, 10, 0, '5', kPcText, 20, 9},
      {TF_HOST_HEX, 10, 0, '2', kPcBytes, 10, 0},
      {TF_HOST_HEX, 10, 0, '4', kPcBytes, 10, 0},
      {TF_HOST_HEX, 10, 0, '6', kPcBytes, 10, 0},
      // binary: 6 or 11 columns plus the point
      {TF_HOST_BINARY, 2, 0, '1', kPcDecimalText, 6, 0},
      {TF_HOST_BINARY, 2, 2, '1', kPcDecimalText, 7, 0},
      {TF_HOST_BINARY, 4, 0, '3', kPcDecimalText, 11, 1},
      {TF_HOST_BINARY, 4, 3, '5', kPcDecimalText, 12, 7},
      {TF_HOST_BINARY, 8, 0, '1', kPcDecimalText, 8, 0},
      {TF_HOST_BINARY, 4, 0, '2', kPcBinary, 4, 0},
      {TF_HOST_BINARY, 2, 0, '8', kPcBinary, 2, 0},
      {TF_HOST_BINARY, 2, 0, '6', kPcBinary, 2, 0},
      {TF_HOST_BINARY, 2, 0, '4', kPcBasicInteger, 2, 0},
      {TF_HOST_BINARY, 2, 1, '4', kPcBasicSingle, 4, 0},
      {TF_HOST_BINARY, 4, 0, '4', kPcBasicDouble, 8, 0},
      // character forms
      {TF_HOST_CHARACTER, 20, 0, '1', kPcText, 20, 0},
      {TF_HOST_CHARACTER, 20, 0, '3', kPcText, 20, 3},
      {TF_HOST_DATE, 10, 0, '5', kPcText, 10, 9},
      {TF_HOST_TIME, 8, 0, '2', kPcText, 8, 0},
      {TF_HOST_TIMESTAMP, 26, 0, '4', kPcText, 26, 0},
      {TF_HOST_CHARACTER, 20, 0, '6', kPcEbcdic, 20, 0},
      // zoned
      {TF_HOST_ZONED, 7, 2, '1', kPcDecimalText, 9, 0},
      {TF_HOST_ZONED, 5, 0, '3', kPcDecimalText, 6, 1},
      {TF_HOST_ZONED, 5, 0, '2', kPcZoned, 5, 0},
      {TF_HOST_ZONED, 5, 0, '8', kPcZoned, 5, 0},
      {TF_HOST_ZONED, 5, 0, '6', kPcHostZoned, 5, 0},
      {TF_HOST_ZONED, 7, 0, '4', kPcBasicSingle, 4, 0},
      {TF_HOST_ZONED, 4, 0, '4', kPcBasicInteger, 2, 0},
      {TF_HOST_ZONED, 3, 1, '4', kPcBasicSingle, 4, 0},
      {TF_HOST_ZONED, 8, 0, '4', kPcBasicDouble, 8, 0},
      // packed: 2L+s columns in ASCII text, 2L+1+s in BASIC sequential and DIF
      {TF_HOST_PACKED, 5, 2, '1', kPcDecimalText, 11, 0},
      {TF_HOST_PACKED, 5, 2, '3', kPcDecimalText, 12, 1},
      {TF_HOST_PACKED, 5, 0, '5', kPcDecimalText, 11, 7},
      {TF_HOST_PACKED, 5, 0, '2', kPcPacked, 5, 0},
      {TF_HOST_PACKED, 5, 0, '6', kPcHostPacked, 5, 0},
      {TF_HOST_PACKED, 2, 0, '4', kPcBasicInteger, 2, 0},
      {TF_HOST_PACKED, 2, 1, '4', kPcBasicSingle, 4, 0},
      {TF_HOST_PACKED, 4, 0, '4', kPcBasicSingle, 4, 0},
      {TF_HOST_PACKED, 5, 0, '4', kPcBasicDouble, 8, 0},
      // a type the table does not know: its bytes, its host length
      {7, 6, 0, '1', kPcBytes, 6, 0},
      {7, 6, 0, '5', kPcBytes, 6, 9},
  };
  for (const MappingCase &c : cases) {
    const FieldMapping m = MapField(c.hostType, c.length, c.scale, c.pcFileType);
    // EXPECT lets the loop go on, so one run reports every wrong row, and the message names the
    // row. The host type is cast to int because a BYTE would be printed as a character.
    EXPECT_EQ(m.PcDataType, c.pcDataType)
        << "host " << int(c.hostType) << " L " << c.length << " file " << c.pcFileType;
    EXPECT_EQ(m.PcLength, c.pcLength) << "host " << int(c.hostType) << " L " << c.length << " file " << c.pcFileType;
    EXPECT_EQ(m.Extra, c.extra) << "host " << int(c.hostType) << " L " << c.length << " file " << c.pcFileType;
  }
}

TEST(FieldTemplateEntry, NameAndScaleTakenFromTheTemplate) {
  FieldTemplate entry{};
  TemplateRecord t = MakeTemplate(TF_HOST_ZONED, "PRICE", 7, 2);
  TakeTemplate(entry, &t);
  EXPECT_STREQ(entry.Name, "PRICE");
  // The unary plus passes a promoted copy of the value to EXPECT_EQ instead of a reference to the
  // member.
  EXPECT_EQ(+entry.HostLength, 7);
  EXPECT_EQ(+entry.Scale, 2);

  // A numeric field without decimals keeps scale 0.
  t = MakeTemplate(TF_HOST_PACKED, "QTY", 4, 0);
  // The entry still holds scale 2 from PRICE, so a scale of 0 must be written too, not skipped.
  TakeTemplate(entry, &t);
  EXPECT_EQ(+entry.HostLength, 4);
  EXPECT_EQ(+entry.Scale, 0);

  // Character lengths are 16 bits; a name of blanks keeps one blank; the
  // 30th name character is cut.
  t = MakeTemplate(TF_HOST_CHARACTER, "", 300);
  TakeTemplate(entry, &t);
  // 300 does not fit one byte, which would leave 44.
  EXPECT_EQ(+entry.HostLength, 300);
  EXPECT_EQ(+entry.Scale, 0);
  EXPECT_STREQ(entry.Name, " ");
  t = MakeTemplate(TF_HOST_CHARACTER, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 1);
  TakeTemplate(entry, &t);
  EXPECT_STREQ(entry.Name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
}

class BuildFieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFakeProgram(); }

  // Makes the table exactly as large as the template list and returns the code of BuildFieldTable
  // for the test to judge. It uses EXPECT because ASSERT cannot be used in a function that returns
  // a value. Tests that preset lengths do not use it, since they must fill the fields between the
  // allocation and the build.
  WORD Build(char pcFileType) {
    EXPECT_TRUE(AllocateFieldTable(CurrentRun, static_cast<int>(Host().Templates.size())));
    CallBlock block;
    return BuildFieldTable(CurrentRun, nullptr, &block, pcFileType);
  }
};

TEST_F(BuildFieldTableTest, RecordLengthsOfADifFile) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "A", 4), MakeTemplate(TF_HOST_CHARACTER, "B", 10),
                      MakeTemplate(TF_HOST_BINARY, "C", 2)};
  ASSERT_EQ(Build(kPcFileDif), 0);
  EXPECT_EQ(+CurrentRun.Fields[0].PcLength, 5);
  EXPECT_EQ(+CurrentRun.Fields[1].PcLength, 10);
  EXPECT_EQ(+CurrentRun.Fields[2].PcLength, 6);
  EXPECT_EQ(CurrentRun.HostRecordLength, 16);
  // The data takes 5 + 10 + 6 = 21. Each field then adds its DIF extra, 7 for a number and 9 for
  // text, and the record adds 11 once: 55 in all.
  EXPECT_EQ(CurrentRun.PcRecordLength, 21 + 7 + 9 + 7 + 11);
}

TEST_F(BuildFieldTableTest, TemplateFailureIsReturnedToTheCaller) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "A", 4), MakeTemplate(TF_HOST_CHARACTER, "B", 10)};
  Host().TemplateFailAt = 1;
  Host().TemplateRc = TF_RC_HOST_ENDED;
  // The code of the failed template call comes back unchanged, so the caller can tell why the host
  // stopped.
  EXPECT_EQ(Build(kPcFileAsciiText), TF_RC_HOST_ENDED);
  EXPECT_EQ(Host().Closes, 0);  // a download closes, an upload abandons
}

TEST_F(BuildFieldTableTest, DescriptionLengthsAreKeptAfterAWarning) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 10), MakeTemplate(TF_HOST_ZONED, "QTY", 5)};
  ASSERT_TRUE(AllocateFieldTable(CurrentRun, 2));
  CurrentRun.Fields[0].PcLength = 12;  // longer than the host field
  CurrentRun.Fields[1].PcLength = 6;   // as the host field
  // Tells the build to keep the lengths already in the table and compare them with those it would
  // derive. NAME would get 10 but has 12, so it warns. QTY would get 5 digits and a sign, 6, which
  // matches, so there is exactly one message.
  CurrentRun.LengthsFromDescription = true;
  CallBlock block;
  ASSERT_EQ(BuildFieldTable(CurrentRun, nullptr, &block, kPcFileAsciiText), 0);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Text,
            "Data in this field is too long for AS/400 field.\r\nData will be truncated.\r\n"
            "Record = 0, Field = NAME.");
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_EQ(+CurrentRun.Fields[0].PcLength, 12);
  // The warning offers Cancel, but unless the user takes it the transfer goes on with the longer
  // length.
  EXPECT_FALSE(TransferCancelled);
}

TEST_F(BuildFieldTableTest, CancelAtALengthWarningStopsThePass) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 10), MakeTemplate(TF_HOST_CHARACTER, "CITY", 10)};
  ASSERT_TRUE(AllocateFieldTable(CurrentRun, 2));
  CurrentRun.Fields[0].PcLength = 8;
  CurrentRun.Fields[1].PcLength = 8;
  CurrentRun.LengthsFromDescription = true;
  Program().Answers = {IDCANCEL};
  CallBlock block;
  // A cancelled pass still returns 0. Success is therefore not enough for a caller: it must look
  // at TransferCancelled as well.
  EXPECT_EQ(BuildFieldTable(CurrentRun, nullptr, &block, kPcFileAsciiText), 0);
  EXPECT_TRUE(TransferCancelled);
  // Both fields are too short, so a pass that went on after the first answer would have shown a
  // second message.
  EXPECT_EQ(Program().Messages.size(), 1u);
  EXPECT_NE(Program().Messages[0].Text.find("too short"), std::string::npos);
  EXPECT_EQ(Host().TemplatePosition, 1u);  // no further template was read
}

TEST_F(BuildFieldTableTest, TraceShowsEachFieldUntilCancelled) {
  Host().Templates = {MakeTemplate(TF_HOST_PACKED, "AMT", 5, 2), MakeTemplate(TF_HOST_CHARACTER, "B", 3)};
  Settings.TraceTemplates = true;
  Program().Answers = {IDCANCEL};
  ASSERT_EQ(Build(kPcFileAsciiText), 0);
  ASSERT_EQ(Program().Messages.size(), 1u);
  EXPECT_EQ(Program().Messages[0].Caption, "Field Attributes");
  // Digits is not the host length: 5 packed bytes hold 2*5-1 = 9 digits beside the sign. PC Length
  // is 11 because the sign and the point are added to those.
  EXPECT_EQ(Program().Messages[0].Text,
            "Number\t\t= 1\r\nHost Data Type\t= 04\r\nHost Length\t= 5\r\nName\t\t= AMT\r\n"
            "Digits\t\t= 9\r\nFlags\t\t= 00\r\nScale\t\t= 2\r\nPC Data Type\t= 2\r\nPC Length\t= 11");
  // Cancel here ends only the trace, not the transfer: the build still returns 0, and field B is
  // read without a message.
  EXPECT_FALSE(Settings.TraceTemplates);
}

}  // namespace

}  // namespace tarn::program
