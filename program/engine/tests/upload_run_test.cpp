// The upload run against the scripted host: its sequence and refusals, the
// record builders of each PC file type, the data warnings (each once per
// field and run), DIF format errors, short records, uploads from NUL.
#include "upload_run.h"

#include "download_run.h"
#include "field_table.h"
#include "output_sink.h"
#include "program_state.h"
#include "upload_fixture.h"

namespace tarn::program {

namespace {

// Builds the expected message from the same text table the program reads, so a test pins the
// number, record and field rather than the wording. The text must take the record before the
// field. Records count from 1; 0 stands for a warning raised before the first record.
std::string Warning(unsigned text, int record, const char *field) {
  char out[512];
  std::snprintf(out, sizeof out, FakeText(text), record, field);
  return out;
}

// Text 111 takes its values in this order: file, error code, record, field. An error that belongs
// to no field is expected with "?" as the field.
std::string DifError(const std::string &file, int code, int record, const char *field) {
  char out[512];
  std::snprintf(out, sizeof out, FakeText(111), file.c_str(), code, record, field);
  return out;
}

// One string of hex per expected record; the spaces inside the strings only mark where one host
// field ends and the next begins.
std::vector<std::string> Records(std::initializer_list<const char *> hex) {
  std::vector<std::string> out;
  for (const char *h : hex) out.push_back(Hex(h));
  return out;
}

// Ends with the -1,0 line that comes before the first BOT. A test body therefore starts at BOT and
// closes its own record with -1,0, which in turn introduces the next BOT or EOD.
const char kDifHeader[] =
    "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,3\r\n\"\"\r\n"
    "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\n";

// The plain case from start to end: with no description the statement names no fields but "*", and
// each line becomes one record, padded with EBCDIC blanks (40) to the field's 5 bytes.
TEST_F(UploadTest, TextFileIntoOneCharacterField) {
  PlainRecords();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 5)};
  // The closing 1A ends the text and makes no third record.
  PcFile("AB\r\nCDEFG\r\n\x1A");
  ASSERT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Sent(), Records({"C1C2404040", "C3C4C5C6C7"}));
  EXPECT_EQ(Host().Statements.back(), "REPLACE * INTO LIB/FILE CRTFILE(NO)  CRTMBR(NO) ");
  EXPECT_EQ(Host().SendConversions, std::vector<BYTE>(2, TF_CONV_NONE));
  // Only a run that succeeds ends with the close; the failing runs below end with
  // TF_END_CONVERSATION instead.
  EXPECT_EQ(Host().Functions.back(), TF_CLOSE_TRANSFER);
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_EQ(ui.Status, (std::vector<std::string>{"Setting AS/400 file transfer options . . .",
                                                 "Opening AS/400 file . . .", "Sending file . . .", "File sent."}));
  EXPECT_EQ(ui.Tones, 1);
  // 4 bytes for the first line, 7 for the second and 1 for the end mark: the count is of bytes
  // read from the PC file, line ends included, not of the 10 bytes sent.
  EXPECT_NE(Program().Log.find("Number of bytes transferred: 12\r\n"), std::string::npos);
  EXPECT_NE(Program().Log.find("Number of records transferred: 2\r\n"), std::string::npos);
  EXPECT_TRUE(Program().Messages.empty());
}

TEST_F(UploadTest, DescriptionNamesTheFieldsOfAsciiTextColumns) {
  PlainRecords();
  // The amounts in the file are written with a comma; 12,50 must arrive as the digits 1250 of a
  // field with 2 decimals.
  CurrentOptions.DecimalChar = ',';
  Description("PCFDF\r\nPCFT 1\r\nPCFL NAME 1 4\r\nPCFL AMT 2 6/2\r\nPCFL NOTE 1 3\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 4), MakeTemplate(TF_HOST_ZONED, "AMT", 4, 2),
                      MakeTemplate(TF_HOST_CHARACTER, "NOTE", 3)};
  PcFile("ABCD 12,50XYZ\r\nAB\r\nABCD  -1,5\r\nABCD  1,00NO!!\r\nABCD  1,00NOTEXTRA\r\n");
  ASSERT_EQ(Run(kPcFileDif), kRunCompleted);  // the description tells ASCII text
  EXPECT_EQ(Host().Statements.back(), "REPLACE NAME,AMT,NOTE INTO LIB/FILE CRTFILE(NO)  CRTMBR(NO) ");
  // Missing numbers go out as zeros and missing text as blanks, while the untranslatable "!"
  // becomes 00. In -1,5 the sign sits in the zone of the last digit: 0150 ends in D0.
  EXPECT_EQ(Sent(), Records({"C1C2C3C4 F1F2F5F0 E7E8E9", "C1C24040 F0F0F0F0 404040", "C1C2C3C4 F0F1F5D0 404040",
                             "C1C2C3C4 F0F1F0F0 D5D600", "C1C2C3C4 F0F1F0F0 D5D6E3"}));
  // A line that ends in a character field leaves the later fields missing.
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(168, 2, "AMT"), Warning(168, 2, "NOTE"), Warning(169, 4, "NOTE"),
                                               Warning(172, 4, "")}));
  EXPECT_EQ(Program().Messages[0].Caption, "Tarnview Transfer");
  // The box has a Cancel button because a data warning lets the user end the run;
  // ShortFixedLengthRecord takes that way out.
  EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
}

// A warning is held back by its text and field together, so NAME and QTY can each have one, and
// QTY can have both 171 and 168. The data are altered in the same way whether or not the warning
// is shown.
TEST_F(UploadTest, BasicSequentialWarningsOncePerFieldAndRun) {
  PlainRecords();
  Description("PCFDF\r\nPCFT 3\r\nPCFL NAME 1 3\r\nPCFL QTY 2 4\r\nPCFL CODE 1 2\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 3), MakeTemplate(TF_HOST_ZONED, "QTY", 3),
                      MakeTemplate(TF_HOST_CHARACTER, "CODE", 2)};
  PcFile(
      "\"ABCD\",12,\"XY\"\r\n"     // NAME too long
      "\"AB\",1234,\"X~\"\r\n"     // QTY too many digits, CODE untranslatable
      "\"ABCD\",5678,\"~\"\r\n"    // the same again: no new warning
      "\"A\",,\"Q\"\r\n"           // QTY missing
      "\"A\",,\"Q\",9\r\n"         // missing again; extra data
      "\"A\",1,\"Q\",9\r\n\x1A");  // extra data again
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // Text that is too long is cut (ABCD to ABC). A number with too many digits is not cut but
  // replaced by nines: 1234 and 5678 both go out as 999.
  EXPECT_EQ(Sent(), Records({"C1C2C3 F0F1F2 E7E8", "C1C240 F9F9F9 E700", "C1C2C3 F9F9F9 0040", "C14040 F0F0F0 D840",
                             "C14040 F0F0F0 D840", "C14040 F0F0F1 D840"}));
  // Five messages for six records. The third record repeats three known faults, and the last one
  // repeats the extra data, which is reported without a field name.
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(170, 1, "NAME"), Warning(171, 2, "QTY"), Warning(169, 2, "CODE"),
                                               Warning(168, 4, "QTY"), Warning(172, 5, "")}));
  // Warnings are offered once per run: a second run warns again.
  Program().Messages.clear();
  // There is no SetUp between the two runs, so it is the run itself that forgets which warnings
  // were given.
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  EXPECT_EQ(Shown().size(), 5u);
}

// Each record starts with the offset of its null map, low byte first, and a varying field starts
// with its length in the same form.
TEST_F(UploadTest, BasicSequentialNullMapNullsAndVaryingLengths) {
  Description("PCFDF\r\nPCFT 3\r\nPCFO 1,1,1,2,1\r\nPCFL NAME 1 5\r\nPCFL QTY 2 4\r\nPCFL HEX 1 4\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 5, 0, TF_FLAG_VARYING),
                      MakeTemplate(TF_HOST_ZONED, "QTY", 3, 0, TF_FLAG_HOST),
                      MakeTemplate(TF_HOST_HEX, "HEX", 2, 0, TF_FLAG_HOST)};
  PcFile("\"AB\",,\"0a1F\"\r\n\"ABCDE\",7,\"\"\r\n");
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // Null-map offset 14; the missing QTY and the empty HEX allow null.
  EXPECT_EQ(Sent(), Records({"0E00 0200 C1C2404040 F0F0F0 001F F0F1F0", "0E00 0500 C1C2C3C4C5 F0F0F7 0000 F0F0F1"}));
  EXPECT_EQ(Host().SendConversions, std::vector<BYTE>(2, TF_CONV_NULL_MAP));
  // A lower-case digit is not hexadecimal; no warning for nullable gaps.
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(169, 1, "HEX")}));
}

// Each value is scaled to the decimals of its host field: 12.5 becomes 01250 with two decimals,
// and -7.26 is rounded to -7.3 and packed as 00073D.
TEST_F(UploadTest, NumbersIntoHostFields) {
  PlainRecords();
  Description("PCFDF\r\nPCFT 3\r\nPCFL Z 2 7/2\r\nPCFL P 2 8/1\r\nPCFL B2 2 7/1\r\nPCFL B4 2 11\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "Z", 5, 2), MakeTemplate(TF_HOST_PACKED, "P", 3, 1),
                      MakeTemplate(TF_HOST_BINARY, "B2", 2, 1), MakeTemplate(TF_HOST_BINARY, "B4", 4)};
  PcFile(
      "12.5,-7.26,-3276.8,2147483647\r\n"
      "1E2,.5,3276.9,-2147483649\r\n"  // the binary fields overflow
      "1234,0,0,0\r\n");               // Z overflows
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  // Overflow sends the nearest limit, not the low-order bits: 3276.9 scaled by 10 is 32769, above
  // 32767, and goes out as 7FFF. For zoned 5,2 the limit is 999.99, which 1234 exceeds.
  EXPECT_EQ(Sent(), Records({"F0F1F2F5F0 00073D 8000 7FFFFFFF", "F1F0F0F0F0 00005F 7FFF 80000000",
                             "F9F9F9F9F9 00000F 0000 00000000"}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(171, 2, "B2"), Warning(171, 2, "B4"), Warning(171, 3, "Z")}));
}

TEST_F(UploadTest, BinaryFieldsFromNumberTextsRoundAsTheyAlwaysHave) {
  // Whole numbers come from their digits, the others through long double:
  // the halves that this rounds either way, the limits of each field, and
  // whole numbers of 15 digits and of 16 (the shortcut stops at 15).
  struct Case {
    const char *text;
    const char *sent;  // B2 scale 1, B4 scale 0, B4 scale 2
  };
  // Exact halves go to the even neighbour: in the second field 2.5 gives 2 and 3.5 gives 4; in the
  // first, 0.45 scaled to 4.5 gives 4 and 0.55 scaled to 5.5 gives 6. A change to rounding halves
  // up would alter these rows.
  const Case cases[] = {
      {"0.15", "0002 00000000 0000000F"},       {"0.35", "0004 00000000 00000023"},
      {"0.45", "0004 00000000 0000002D"},       {"0.55", "0006 00000001 00000037"},
      {"2.5", "0019 00000002 000000FA"},        {"-2.5", "FFE7 FFFFFFFE FFFFFF06"},
      {"3.5", "0023 00000004 0000015E"},        {"1.005", "000A 00000001 00000064"},
      {"25E-1", "0019 00000002 000000FA"},      {"1.5E3", "3A98 000005DC 000249F0"},
      {"-0", "0000 00000000 00000000"},         {"000123", "04CE 0000007B 0000300C"},
      {"3276", "7FF8 00000CCC 0004FFB0"},       {"-3277", "8000 FFFFF333 FFFAFFEC"},
      {"2147483647", "7FFF 7FFFFFFF 7FFFFFFF"}, {"-2147483649", "8000 80000000 80000000"},
      {"1E14", "7FFF 7FFFFFFF 7FFFFFFF"},       {"-1E15", "8000 80000000 80000000"},
  };
  std::string file;
  // The same text fills all three columns, so one line tries a number at three combinations of
  // size and scale. 3276 fits the first field as 32760, but -3277 scales to -32770 and is held at
  // -32768.
  for (const Case &c : cases) file += std::string(c.text) + "," + c.text + "," + c.text + "\r\n";
  PlainRecords();
  Description("PCFDF\r\nPCFT 3\r\nPCFL S 2 7/1\r\nPCFL W 2 11\r\nPCFL C 2 12/2\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_BINARY, "S", 2, 1), MakeTemplate(TF_HOST_BINARY, "W", 4),
                      MakeTemplate(TF_HOST_BINARY, "C", 4, 2)};
  PcFile(file);
  ASSERT_EQ(Run(kPcFileBasicSequential), kRunCompleted);
  const std::vector<std::string> sent = Sent();
  // Must stop the test on a mismatch, since the loop below uses the record's index to find its
  // case.
  ASSERT_EQ(sent.size(), std::size(cases));
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], Hex(cases[i].sent)) << cases[i].text;
}

// A first DIF record whose strings are the field names is taken as a heading. The match ignores
// case: "name" and "Qty" stand for NAME and QTY.
TEST_F(UploadTest, DifHeadingRowIsNotSentButCounted) {
  Description("PCFDF\r\nPCFT 5\r\nPCFL NAME 1 2\r\nPCFL QTY 2 4\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 2), MakeTemplate(TF_HOST_ZONED, "QTY", 3)};
  const std::string heading = std::string(kDifHeader) + "BOT\r\n1,0\r\n\"name\"\r\n1,0\r\n\"Qty\"\r\n-1,0\r\n";
  PcFile(heading + "BOT\r\n1,0\r\n\"AB\"\r\n0,12\r\nV\r\n-1,0\r\nEOD\r\n");
  ASSERT_EQ(Run(kPcFileDif), kRunCompleted);
  EXPECT_EQ(Sent(), (std::vector<std::string>{NullMapRecord({Hex("C1C2 F0F1F2")}, "00")}));
  // One record went to the host, but the heading counts too, and this keeps record numbers in step
  // with the file.
  EXPECT_EQ(CurrentRun.RecordsTransferred, 2);

  // A format error in the next record names it as record 2.
  SetUp();
  // SetUp has deleted both files and switched the description off again, so everything must be
  // arranged anew.
  Description("PCFDF\r\nPCFT 5\r\nPCFL NAME 1 2\r\nPCFL QTY 2 4\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 2), MakeTemplate(TF_HOST_ZONED, "QTY", 3)};
  // QTY is numeric, and the string "x" in its place is error 11. The heading was accepted before
  // that, yet nothing has been sent.
  PcFile(heading + "BOT\r\n1,0\r\n\"AB\"\r\n1,0\r\n\"x\"\r\n-1,0\r\nEOD\r\n");
  EXPECT_EQ(Run(kPcFileDif), kRunFileError);
  EXPECT_EQ(Shown(), (std::vector<std::string>{DifError(path, 11, 2, "QTY")}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_FALSE(Said("File sent."));
}

// Code 0 stands for a body without errors, for which no message is expected.
struct DifCase {
  std::string body;  // after the header
  int code;
  const char *field;
};

TEST_F(UploadTest, DifFormatErrorsEndTheRun) {
  // One good record (C1, AB, 5, 7) that the bodies below start with, so that an error after it
  // must be reported for record 2.
  const std::string ok = "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n0,5\r\nV\r\n0,7\r\nV\r\n-1,0\r\n";
  // The value of the wrong kind has its own code for each type of field: 7 for HEX, 10 for
  // character, 8 for binary and 11 for zoned. The others are a record that starts with neither BOT
  // nor EOD (6), a line other than V after a number (9), a file that stops before that line (12)
  // and a record that goes on after its last field (13).
  const std::vector<DifCase> cases = {
      {ok + "EOD\r\n", 0, ""},
      {ok + "XOT\r\n", 6, "?"},
      {ok + "BOT\r\n0,1\r\nV\r\n", 7, "HEX"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n0,1\r\nV\r\n", 10, "NAME"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n1,0\r\n\"5\"\r\n", 8, "BIN"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n0,5\r\nX\r\n", 9, "BIN"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n0,5\r\nV\r\n1,0\r\n\"7\"\r\n", 11, "AMT"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n0,5\r\nV\r\n0,7\r\n", 12, "AMT"},
      {ok + "BOT\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"AB\"\r\n0,5\r\nV\r\n0,7\r\nV\r\nBOT\r\n", 13, "AMT"},
  };
  for (const DifCase &c : cases) {
    // Clears the host's records and the messages of the case before; the comparisons below expect
    // those of one run only.
    SetUp();
    PlainRecords();
    Description("PCFDF\r\nPCFT 5\r\nPCFL HEX 1 2\r\nPCFL NAME 1 2\r\nPCFL BIN 2 6\r\nPCFL AMT 2 4\r\n");
    Host().Templates = {MakeTemplate(TF_HOST_HEX, "HEX", 1), MakeTemplate(TF_HOST_CHARACTER, "NAME", 2),
                        MakeTemplate(TF_HOST_BINARY, "BIN", 2), MakeTemplate(TF_HOST_ZONED, "AMT", 3)};
    PcFile(kDifHeader + c.body);
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Run(kPcFileDif), c.code == 0 ? kRunCompleted : kRunFileError);
    // The first record is always sent; the error is in the second.
    EXPECT_EQ(Sent(), Records({"C1 C1C2 0005 F0F0F7"}));
    if (c.code == 0) {
      EXPECT_TRUE(Program().Messages.empty());
    } else {
      EXPECT_EQ(Shown(), (std::vector<std::string>{DifError(path, c.code, 2, c.field)}));
    }
    EXPECT_EQ(Host().OpenStatements, 0);
  }

  // A header error: record 1, no field, nothing sent.
  SetUp();
  Description("PCFDF\r\nPCFT 5\r\nPCFL NAME 1 2\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 2)};
  // DATA follows TABLE directly, without VECTORS and TUPLES. The header is checked before the
  // first record is read, so the status never reaches "Sending file".
  PcFile("TABLE\r\n0,1\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n");
  EXPECT_EQ(Run(kPcFileDif), kRunFileError);
  EXPECT_EQ(Shown(), (std::vector<std::string>{DifError(path, 3, 1, "?")}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(Said("Sending file . . ."));
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(UploadTest, ShortFixedLengthRecord) {
  PlainRecords();
  Description("PCFDF\r\nPCFT 2\r\nPCFL NAME 1 4\r\nPCFL QTY 5 3\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 4), MakeTemplate(TF_HOST_ZONED, "QTY", 3)};
  // A record is 4 + 3 = 7 bytes with no line ends, so 9 bytes hold one whole record and the first
  // 2 bytes of another.
  PcFile("ABCD123EF");
  ASSERT_EQ(Run(kPcFileDosRandom), kRunCompleted);
  // OK pads the short record: what it lacks is absent.
  EXPECT_EQ(Sent(), Records({"C1C2C3C4 F1F2F3", "C5C64040 F0F0F0"}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(173, 2, "?")}));

  // Cancel ends the run there, without the record.
  SetUp();
  PlainRecords();
  Description("PCFDF\r\nPCFT 2\r\nPCFL NAME 1 4\r\nPCFL QTY 5 3\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 4), MakeTemplate(TF_HOST_ZONED, "QTY", 3)};
  PcFile("ABCD123EF");
  // The answer to the short-record warning. The first record has already gone to the host by then
  // and stays in Sent.
  Program().Answers = {IDCANCEL};
  EXPECT_EQ(Run(kPcFileDosRandom), kRunNotCompleted);
  EXPECT_EQ(Sent(), Records({"C1C2C3C4 F1F2F3"}));
  EXPECT_FALSE(Said("File sent."));
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(UploadTest, FromNulUntilCancel) {
  CurrentRequest.PcFile = "nul:";
  Description("PCFDF\r\nPCFT 1\r\nPCFL NAME 1 3\r\nPCFL AMT 2 4\r\nPCFL PK 2 4\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "NAME", 3), MakeTemplate(TF_HOST_ZONED, "AMT", 3),
                      MakeTemplate(TF_HOST_PACKED, "PK", 2)};
  int dispatches = 0;
  // The file supplies no end of its own here, so the run needs this Cancel to stop.
  Program().OnDispatch = [&dispatches] {
    if (++dispatches == 5) TransferCancelled = true;
  };
  // For NUL, Cancel is the normal end and the run counts as completed; with a real file the same
  // Cancel gives kRunNotCompleted.
  ASSERT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  // Every field at its default value, and present.
  const std::string record = NullMapRecord({Hex("404040 F0F0F0 000F")}, "000");
  EXPECT_EQ(Sent(), std::vector<std::string>(3, record));
  EXPECT_EQ(ui.Status.back(), "File sent.");
  EXPECT_NE(Program().Log.find("Number of records transferred: 3\r\n"), std::string::npos);
  // 4 x 13 bytes: the record under way when Cancel came was read as well.
  EXPECT_NE(Program().Log.find("Number of bytes transferred: 52\r\n"), std::string::npos);
  EXPECT_TRUE(Program().Messages.empty());
  EXPECT_EQ(CurrentRequest.PcFileType, kPcFileAsciiText);
}

// Without a description the whole line goes into a single field, so the host file must have
// exactly one and it must be character. Two character fields are refused, and so is one zoned
// field.
TEST_F(UploadTest, WithoutDescriptionOnlyIntoOneCharacterField) {
  const std::vector<std::vector<TemplateRecord>> hosts = {
      {MakeTemplate(TF_HOST_CHARACTER, "A", 5), MakeTemplate(TF_HOST_CHARACTER, "B", 5)},
      {MakeTemplate(TF_HOST_ZONED, "A", 5)}};
  for (const std::vector<TemplateRecord> &templates : hosts) {
    SetUp();
    Host().Templates = templates;
    CurrentRequest.PcFile = path + ".missing";  // never opened
    // The missing file would have given kRunFileError; this result shows that the refusal comes
    // first.
    EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A PC file description file is required to transfer data."}));
    EXPECT_EQ(Program().Messages[0].Type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(Host().OpenStatements, 0);
    EXPECT_TRUE(Sent().empty());
  }
}

TEST_F(UploadTest, FilesThatCannotBeRead) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 5)};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunFileError);  // no PC file
  EXPECT_EQ(CurrentRun.LastFileError, 2);
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_TRUE(Sent().empty());

  // A description that is not there: reported here, with its DOS error.
  SetUp();
  CurrentRequest.UseFdf = kYes;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  ASSERT_EQ(Program().FileErrors.size(), 1u);
  EXPECT_EQ(Program().FileErrors[0].Number, 96u);
  EXPECT_EQ(Program().FileErrors[0].Path, fdfPath);
  EXPECT_EQ(Program().FileErrors[0].Code, 4098u);
  EXPECT_EQ(Host().Statements.size(), 1u);  // OPTIONS only

  // A folder opens but cannot be read.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 5)};
  CurrentRequest.PcFile = ::testing::TempDir();
  EXPECT_EQ(Run(kPcFileAsciiText), kRunFileError);
  EXPECT_EQ(CurrentRun.LastFileError, 0);
  EXPECT_EQ(Host().OpenStatements, 0);
}

TEST_F(UploadTest, RunThatFailsAfterTheOpenAbandonsTheUpload) {
  // Every end short of success after the open ends the conversation in
  // place of the close that would tell the host the data are complete.
  struct Case {
    const char *what;
    // Runs after SetUp and after the one-field template is set, so it can add to the host's
    // answers or replace them. It is given the path of the PC file.
    std::function<void(const std::string &)> arrange;
    long result;
  };
  const Case cases[] = {
      {"PC file missing", [](const std::string &) {}, kRunFileError},
      {"no description for two fields",
       [](const std::string &pc) {
         Host().Templates.push_back(MakeTemplate(TF_HOST_CHARACTER, "B", 5));
         WriteWholeFile(pc, "A\r\n");
       },
       kRunNotCompleted},
      {"DIF error in record 2",
       [](const std::string &pc) {
         WriteWholeFile(pc, std::string(kDifHeader) + "BOT\r\n1,0\r\n\"a\"\r\n-1,0\r\nXOT\r\n");
       },
       kRunFileError},
      {"template refused", [](const std::string &) { Host().TemplateFailAt = 0; }, kRunNotCompleted},
      {"record refused",
       [](const std::string &pc) {
         WriteWholeFile(pc, "A\r\nB\r\n");
         // Counts from 0: the first record is accepted and the second refused.
         Host().SendFailAt = 1;
       },
       kRunNotCompleted},
      {"Cancel",
       [](const std::string &pc) {
         WriteWholeFile(pc, "A\r\nB\r\nC\r\n");
         Program().OnDispatch = [] {
           if (Program().Dispatches >= 2) TransferCancelled = true;
         };
       },
       kRunNotCompleted},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "A", 5)};
    k.arrange(path);
    // The file type is picked from the case's label. A new case gets DIF only if its label
    // contains those letters, and rewording a label can change what is tested.
    const char type = std::string(k.what).find("DIF") != std::string::npos ? kPcFileDif : kPcFileAsciiText;
    EXPECT_EQ(Run(type), k.result);
    // The abandon must take the place of the close, not follow it: a close would have the host
    // keep a partial file as complete.
    EXPECT_EQ(Host().Closes, 0);
    EXPECT_EQ(Host().Abandoned, 1);
    EXPECT_EQ(Host().Functions.back(), TF_END_CONVERSATION);
    EXPECT_FALSE(Said("File sent."));
  }
}

TEST_F(UploadTest, HostAnswers) {
  // A host that rejects a record ends the run there.
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 2)};
  PcFile("A\r\nB\r\nC\r\n");
  Host().SendFailAt = 1;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  // The scripted host also lists the record it refuses, hence 2 and not 1; the third line is never
  // sent.
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Host().Functions.back(), TF_END_CONVERSATION);
  EXPECT_FALSE(Said("File sent."));
  EXPECT_EQ(ui.Tones, 0);

  // The last records go with the close: refused there, the file was not sent.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 2)};
  PcFile("A\r\nB\r\n");
  // Both records are accepted one by one and only the close fails, so success may be reported only
  // after the close has answered.
  Host().CloseRc = TF_RC_HOST_ERROR;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_FALSE(Said("File sent."));
  // The byte and record totals are logged for a finished transfer only.
  EXPECT_EQ(Program().Log, "");

  // A warning on the open: the field count comes as the secondary code.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 2)};
  PcFile("A\r\n");
  Host().OpenRc = TF_RC_HOST_WARNING;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunCompleted);
  EXPECT_EQ(Sent(), (std::vector<std::string>{NullMapRecord({Hex("C140")}, "0")}));

  // Any other code: abandoned (whether the host holds the statement open
  // is not known), nothing sent.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 2)};
  PcFile("A\r\n");
  Host().OpenRc = TF_RC_HOST_ERROR;
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  EXPECT_EQ(Host().Functions.back(), TF_END_CONVERSATION);
  EXPECT_TRUE(Sent().empty());

  // Cancel at a description length that differs from the host's.
  SetUp();
  Description("PCFDF\r\nPCFT 1\r\nPCFL LINE 1 7\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 5)};
  PcFile("A\r\n");
  Program().Answers = {IDCANCEL};
  EXPECT_EQ(Run(kPcFileAsciiText), kRunNotCompleted);
  // The lengths 7 and 5 are compared before any record is read, which is why the record number is
  // 0.
  EXPECT_EQ(Shown(), (std::vector<std::string>{Warning(170, 0, "LINE")}));
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(UploadTest, RecordsThatDoNotFitAreRefused) {
  // The line and its NUL must fit the I/O buffer.
  bufferSize = 5;
  // The buffer is sized in SetUp, and the one made before the test body used the default; a new
  // bufferSize has no effect until SetUp runs again.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 5)};
  PcFile("ABC\r\n");
  EXPECT_EQ(Run(kPcFileDosRandom), kRunNotCompleted);
  // The need is worked out from the host field, 5 bytes and 1 for the NUL, not from the 3
  // characters in the file.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Records of PC file " + path +
                                               " need 6 bytes; the input buffer (IOBufferSize) has 5.  "
                                               "Request Cancelled."}));
  EXPECT_EQ(Host().OpenStatements, 0);

  // The record must fit the request buffer.
  bufferSize = 32768;
  SetUp();
  // 4000 + 100 = 4100 bytes of fields alone pass the limit of 4096, although each field fits by
  // itself.
  Description("PCFDF\r\nPCFT 6\r\nPCFL A 10 4000\r\nPCFL B 10 100\r\n");
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "A", 4000), MakeTemplate(TF_HOST_CHARACTER, "B", 100)};
  PcFile("ABC\r\n");
  // The description decides this before the data matter: the file is far shorter than one record,
  // yet no short-record warning appears.
  EXPECT_EQ(Run(kPcFileNoConversion), kRunNotCompleted);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Total length of record exceeds 4096 bytes."}));
  EXPECT_EQ(Host().OpenStatements, 0);
  EXPECT_TRUE(Sent().empty());
}

// The close of a complete upload sends the end of its data: a cancel up to
// the moment before it abandons the upload, one during it changes nothing.
TEST_F(UploadTest, CancelCountsUntilTheCloseBegins) {
  const struct {
    const char *what;
    size_t cancelAfterSent;  // records sent when a dispatch sets the cancel; 9 never
    bool duringClose;        // the cancel comes while the close waits
    long result;
  } cases[] = {
      {"after the first record", 1, false, kRunNotCompleted},
      {"after the last record, before the close", 3, false, kRunNotCompleted},
      {"while the close waits for the host", 9, true, kRunCompleted},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PlainRecords();
    Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "LINE", 2)};
    PcFile("AA\r\nBB\r\nCC\r\n");
    Program().OnDispatch = [&] {
      if (Host().Sent.size() == c.cancelAfterSent) TransferCancelled = true;
    };
    bool committing = false;
    Host().DuringClose = [&] {
      committing = UploadCommitting;
      if (c.duringClose) {
        TransferCancelled = true;
        DispatchPendingMessages();
      }
    };
    ASSERT_EQ(Run(kPcFileAsciiText), c.result);
    EXPECT_FALSE(UploadCommitting);
    if (c.result == kRunCompleted) {
      EXPECT_TRUE(committing);
      EXPECT_EQ(Host().Closes, 1);
      EXPECT_EQ(Host().Abandoned, 0);
      EXPECT_EQ(ui.Status.back(), "File sent.");
    } else {
      EXPECT_EQ(Host().Closes, 0);  // the end of the data never went out
      EXPECT_EQ(Host().Abandoned, 1);
    }
  }
}

}  // namespace

}  // namespace tarn::program
