// The PC file writers, byte for byte: every host type in every PC file
// type, in the plain and the null-map record format.
#include "record_writer.h"

#include "download_fixture.h"
#include "output_sink.h"
#include "print_output.h"
#include "program_state.h"

namespace tarn::program {

namespace {

// Fields of every host type and one record of them:
// CUST 123, NAME "ABC", AMT -12.30, PK 7, BIN -0.05, HEX 0A FF.
class WriterTest : public DownloadTest {
 protected:
  // Tests with several cases call this again before each run, so the templates have to be assigned
  // whole, not appended.
  void SetUp() override {
    DownloadTest::SetUp();
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5),    MakeTemplate(TF_HOST_CHARACTER, "NAME", 6),
                        MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),  MakeTemplate(TF_HOST_PACKED, "PK", 3),
                        MakeTemplate(TF_HOST_BINARY, "BIN", 2, 2), MakeTemplate(TF_HOST_HEX, "HEX", 2)};
  }
  // Bytes in host form, one group for each template. The sign of AMT is the zone D of its last
  // byte, so digits 01230 with two decimals are -12.30; PK ends in sign nibble F, and BIN is high
  // byte first: FFFB is -5, or -0.05 with two decimals.
  static const char *Fields() { return "F0F0F1F2F3 C1C2C3404040 F0F1F2F3D0 00007F FFFB 0AFF"; }
};

struct FileCase {
  char pcFileType;
  std::string expected;
};

TEST_F(WriterTest, EveryPcFileTypeFromPlainRecords) {
  // TUPLES says 2 for a single record because the column names form a tuple of their own ahead of
  // the data.
  const std::string difHeader =
      "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,6       \r\n\"\"\r\nTUPLES\r\n0,2         \r\n\"\"\r\n"
      "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"CUST\"\r\n1,0\r\n\"NAME\"\r\n1,0\r\n\"AMT\"\r\n"
      "1,0\r\n\"PK\"\r\n1,0\r\n\"BIN\"\r\n1,0\r\n\"HEX\"\r\n";
  // The random types store BIN low byte first, FFFB as FBFF. BASIC random holds 123 as the single
  // 00 00 76 87: exponent 87 hex means 2 to the 7th, and 76 with its hidden top bit is F6, so 246
  // / 256 * 128 = 123. In ASCII text a number's column has room for a sign and, with decimals, a
  // point: five zoned digits take 6 characters, or 7 for AMT.
  const std::vector<FileCase> cases = {
      {kPcFileAsciiText, "   123ABC    -12.30     7  - .050AFF\r\n\x1A"},
      {kPcFileBasicSequential, "123,\"ABC\",-12.3,7,-.05,\"0AFF\"\r\n\x1A"},
      {kPcFileDif, difHeader + "-1,0\r\nBOT\r\n0,123\r\nV\r\n1,0\r\n\"ABC\"\r\n0,-12.3\r\nV\r\n0,7\r\nV\r\n"
                               "0,-.05\r\nV\r\n1,0\r\n\"0AFF\"\r\n-1,0\r\nEOD\r\n"},
      {kPcFileDosRandom, Hex("3030313233 414243202020 30313233B0 000073 FBFF 0AFF")},
      {kPcFileDosRandomType2, Hex("3030313233 414243202020 3031323370 00007F FBFF 0AFF")},
      {kPcFileBasicRandom, Hex("00007687 414243202020 CDCCC484 00006083 CDCCCC7C 0AFF")},
      {kPcFileNoConversion, Hex(Fields())},
  };
  for (const FileCase &c : cases) {
    SetUp();
    PlainRecords();
    Host().Records = {Hex(Fields())};
    EXPECT_EQ(Run(c.pcFileType), kRunCompleted) << c.pcFileType;
    EXPECT_EQ(Output(), c.expected) << "PC file type " << c.pcFileType;
    // PlainRecords makes the run ask the host for unconverted records; without that call the
    // null-map format is expected, as in the null-map test below.
    EXPECT_EQ(Host().RecordConversions.front(), TF_CONV_NONE);
  }
}

TEST_F(WriterTest, BasicRandomIntegersAndDoubles) {
  PlainRecords();
  // The first three fields have no decimals and are small enough for 2-byte integers: -1234 is
  // FB2E, stored as 2EFB. The 5-byte packed and 4-byte binary fields become 8-byte doubles, even
  // where the value is as small as -1.
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "Z4", 4), MakeTemplate(TF_HOST_PACKED, "P2", 2),
                      MakeTemplate(TF_HOST_BINARY, "B2", 2), MakeTemplate(TF_HOST_PACKED, "P5", 5),
                      MakeTemplate(TF_HOST_BINARY, "B4", 4, 1)};
  // -1234, 5, -2, -1.0 (packed 5 bytes), 12.5 (4-byte binary, one decimal)
  Host().Records = {Hex("F1F2F3D4 005F FFFE 000000001D 0000007D")};
  ASSERT_EQ(Run(kPcFileBasicRandom), kRunCompleted);
  EXPECT_EQ(Output(), Hex("2EFB 0500 FEFF 0000000000008081 0000000000004884"));
}

TEST_F(WriterTest, CharacterLineEndsAtItsLastNonBlank) {
  PlainRecords();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "A", 5), MakeTemplate(TF_HOST_CHARACTER, "B", 4),
                      MakeTemplate(TF_HOST_CHARACTER, "C", 3)};
  // Blanks are cut from the end of the line, not of each field: the second record keeps the five
  // blanks of field A before its letter, and the blank third record still gives an empty line.
  Host().Records = {Hex("C1C2C34040 40404040 404040"), Hex("4040404040 C1404040 404040"),
                    Hex("4040404040 40404040 404040")};
  ASSERT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Output(), "ABC\r\n     A\r\n\r\n\x1A");
}

TEST_F(WriterTest, DecimalCharacterAndAnsiCharacterSet) {
  PlainRecords();
  CurrentOptions.DecimalChar = ',';
  CurrentOptions.UseAnsi = true;
  // The name passes through two tables: host byte 4A becomes OEM 8E here, and the ANSI option then
  // turns that into C4.
  EbcdicToAsciiTable[0x4A] = 0x8E;  // OEM "Ä"
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2), MakeTemplate(TF_HOST_CHARACTER, "NAME", 2),
                      MakeTemplate(TF_HOST_BINARY, "BIN", 2, 1)};
  Host().Records = {Hex("F0F1F2F3D0 4AC1 007D")};
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // The literal is split after \xC4 because a hex escape takes every hex digit that follows and
  // would swallow the A.
  EXPECT_EQ(Output(),
            "-12,3,\"\xC4"
            "A\",12,5\r\n\x1A");
}

TEST_F(WriterTest, NullMapRecordsWithNullAndVaryingFields) {
  // The varying NOTE has a 2-byte length, low byte first, ahead of its 6 characters: 0400 is 4 and
  // 2C01 is 300.
  const std::vector<TemplateRecord> templates = {
      MakeTemplate(TF_HOST_ZONED, "CUST", 3), MakeTemplate(TF_HOST_CHARACTER, "NAME", 6),
      MakeTemplate(TF_HOST_CHARACTER, "NOTE", 6, 0, TF_FLAG_VARYING), MakeTemplate(TF_HOST_HEX, "HEX", 2),
      MakeTemplate(TF_HOST_BINARY, "BIN", 2)};
  // Record 1: NAME null, NOTE "AB  " of length 4, HEX 0A FF, BIN 7.
  // Record 2: NOTE null (length 0), HEX null, BIN null.
  // Record 3: NOTE claims 300 bytes: never more than its own 6.
  const std::vector<std::string> records = {
      NullMapRecord({Hex("F0F0F1"), Hex("404040404040"), Hex("0400 C1C240404040"), Hex("0AFF"), Hex("0007")}, "01000"),
      NullMapRecord({Hex("F0F0F2"), Hex("C1C2C3404040"), Hex("0000 404040404040"), Hex("0000"), Hex("0000")}, "00111"),
      NullMapRecord({Hex("F0F0F3"), Hex("C1404040C140"), Hex("2C01 C1C2C3C4C5C6"), Hex("1234"), Hex("FFFF")}, "00000"),
  };
  // BASIC sequential leaves a null field empty between its commas, and keeps the trailing blanks
  // that NOTE's length covers while cutting those of the fixed NAME. The other two types have no
  // mark for null, so blanks or zeros fill the width. Without conversion the length bytes are
  // dropped, but NOTE still takes 6 bytes.
  const std::vector<FileCase> cases = {
      {kPcFileBasicSequential, "1,,\"AB  \",\"0AFF\",7\r\n2,\"ABC\",,,\r\n3,\"A   A\",\"ABCDEF\",\"1234\",-1\r\n\x1A"},
      {kPcFileAsciiText,
       "   1      AB    0AFF     7\r\n   2ABC         0000     0\r\n   3A   A ABCDEF1234    -1\r\n\x1A"},
      {kPcFileNoConversion, Hex("F0F0F1404040404040C1C240404040 0AFF 0007"
                                "F0F0F2C1C2C3404040404040404040 0000 0000"
                                "F0F0F3C1404040C140C1C2C3C4C5C6 1234 FFFF")},
  };
  for (const FileCase &c : cases) {
    SetUp();
    Host().Templates = templates;
    Host().Records = records;
    ASSERT_EQ(Run(c.pcFileType), kRunCompleted) << c.pcFileType;
    EXPECT_EQ(Output(), c.expected) << "PC file type " << c.pcFileType;
    EXPECT_EQ(Host().RecordConversions.front(), TF_CONV_NULL_MAP);
  }
}

TEST_F(WriterTest, DifNullFieldsAreEmptyStringsAndZeros) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 3), MakeTemplate(TF_HOST_BINARY, "BIN", 2),
                      MakeTemplate(TF_HOST_ZONED, "Z", 2)};
  // All three fields are flagged null over bytes that are not blank or zero. The character and
  // binary fields lose their contents, while the zoned field still comes out as 12.
  Host().Records = {NullMapRecord({Hex("C1C2C3"), Hex("0005"), Hex("F1F2")}, "111")};
  ASSERT_EQ(Run(kPcFileDif), kRunCompleted);
  const std::string out = Output();
  const std::string tuple = "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n0,0\r\nV\r\n0,12\r\nV\r\n-1,0\r\nEOD\r\n";
  // Has to stop the test here, since the subtraction below would wrap around on a shorter output.
  ASSERT_GE(out.size(), tuple.size());
  EXPECT_EQ(out.substr(out.size() - tuple.size()), tuple);
}

TEST_F(WriterTest, InvalidDecimalNibblesAreWrittenAsTheyAre) {
  PlainRecords();
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "Z", 3), MakeTemplate(TF_HOST_PACKED, "P", 2)};
  // Zoned digits A and F, packed digits C and E with sign nibble A (positive).
  Host().Records = {Hex("F1FAFF CEAA")};
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // Each nibble is added to 30 hex without a range check, so A gives ':', C '<', E '>' and F '?'.
  EXPECT_EQ(Output(), "1:?,<>:\r\n\x1A");
}

// A printer that records its print lines.
class LinePrinter : public PrintOutput {
 public:
  std::vector<std::string> Lines;
  std::string Line;
  std::vector<size_t> Columns;  // end of each field's column
  bool Started = false, Ended = false;
  bool StartPrinting(HWND, TransferRun &) override { return Started = true; }
  // A null pointer stands for count blanks.
  void Write(const char *bytes, size_t count) override {
    Line += bytes ? std::string(bytes, count) : std::string(count, ' ');
  }
  // Fields count from 1. A line that already reaches the column's end is left as it is, never cut.
  void PadToField(int field) override {
    if (Line.size() < Columns[field - 1]) Line.append(Columns[field - 1] - Line.size(), ' ');
  }
  bool PrintLine() override {
    Lines.push_back(Line);
    Line.clear();
    return true;
  }
  void EndPrinting() override { Ended = true; }
};

TEST_F(WriterTest, PrintingConvertsAsAsciiTextAndLeavesTheRequest) {
  PlainRecords();
  LinePrinter printer;
  // Ends for the first five fields only; the sixth closes the line, and padding to it would index
  // past this vector. CUST fills 6 characters and is padded to 8, where NAME starts.
  printer.Columns = {8, 16, 26, 34, 42};
  Printer = &printer;
  CurrentRequest.OutputDevice = kOutputPrinter;
  Host().Records = {Hex(Fields())};
  // DIF is requested, yet the line has the ASCII text form; the checks below make sure the request
  // still says DIF and no file was made.
  ASSERT_EQ(Run(kPcFileDif), kRunCompleted);
  EXPECT_TRUE(printer.Started);
  EXPECT_TRUE(printer.Ended);
  ASSERT_EQ(printer.Lines.size(), 1u);
  EXPECT_EQ(printer.Lines[0], "   123  ABC      -12.30        7    - .05 0AFF");
  EXPECT_EQ(CurrentRequest.PcFileType, kPcFileDif);
  EXPECT_FALSE(FileExists(path));
}

}  // namespace

}  // namespace tarn::program
