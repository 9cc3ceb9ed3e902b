// Request files: byte-exact round trips of both directions, the 48-character
// keyword lines, every format error and the OPTIONS line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charset.h"
#include "options_rules.h"
#include "request_text.h"

namespace tarn::program {

namespace {

// Opens in binary mode so that CR LF pairs and the closing 0x1A byte arrive unchanged, which the
// byte-for-byte comparisons rely on. A fixture that can't be opened is only a non-fatal failure
// here: the caller goes on with an empty string.
std::string ReadFixture(const std::string &name) {
  std::ifstream in(std::string(TARN_CORE_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Converts in place: source and destination are the same buffer, so this relies on each byte
// turning into exactly one byte and the length staying the same.
void OemToAnsi(std::string &s) {
  tarn::charset::oem_to_ansi(reinterpret_cast<const uint8_t *>(s.data()), reinterpret_cast<uint8_t *>(&s[0]), s.size());
}

void AnsiToOem(std::string &s) {
  tarn::charset::ansi_to_oem(reinterpret_cast<const uint8_t *>(s.data()), reinterpret_cast<uint8_t *>(&s[0]), s.size());
}

// The file as ReadRequestFile hands it to the parser.
unsigned ParseFile(std::string bytes, TransferRequest &request, TransferOptions &options) {
  // bytes is a by-value parameter, so the conversion works on a copy and the caller's text stays
  // in the OEM character set. The ',' passed on stands for the Windows decimal character, which an
  // OPTIONS value with D as its decimal separator takes over.
  OemToAnsi(bytes);
  return ParseRequestText(bytes, request, options, ',');
}

// The reverse of ParseFile: formats the lines, converts them to OEM on the way out and collects
// the bytes in memory. The sink accepts each write, so a false result here can't come from a short
// write.
std::string WriteFile(const TransferRequest &request, const TransferOptions &options, bool withOptions) {
  std::string out;
  EXPECT_TRUE(WriteRequestLines(FormatRequestLines(request, options, withOptions), AnsiToOem,
                                [&](const char *bytes, size_t count) {
                                  out.append(bytes, count);
                                  return true;
                                }));
  return out;
}

// Equality holds only because the fixtures are already in the form the writer produces, with the
// same line splits, padding and final 0x1A. sales.tfr is written without options since the OPTIONS
// line would otherwise appear as extra bytes.
TEST(RequestFile, ReadsAndWritesEveryFixtureByteForByte) {
  const struct {
    const char *name;
    bool withOptions;
  } cases[] = {{"customer.tto", true}, {"joined.tto", true}, {"sales.tfr", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadFixture(c.name);
    TransferRequest request;
    TransferOptions options;
    ASSERT_EQ(0u, ParseFile(bytes, request, options));
    EXPECT_EQ(bytes, WriteFile(request, options, c.withOptions));
  }
}

// Only three fields are set, so the rest of customer.tto pins the defaults of TransferRequest and
// TransferOptions. Changing a default changes the written file and fails here.
TEST(RequestFile, NewDownloadIsWrittenAsTheCustomerExample) {
  TransferRequest request;
  request.HostFile = "QGPL/CUSTOMER";
  request.PcFile = "D:\\CUST.TXT";
  request.SystemName = "S1";
  TransferOptions options;
  EXPECT_EQ(ReadFixture("customer.tto"), WriteFile(request, options, true));
}

TEST(RequestFile, ReadsTheFieldsOfBothDirections) {
  TransferRequest download;
  TransferOptions options;
  ASSERT_EQ(0u, ParseFile(ReadFixture("joined.tto"), download, options));
  EXPECT_EQ(Direction::Download, download.Direction);
  // The literal is split because a hex escape takes in as many hex digits as follow it: "\xDFe"
  // would be read as one escape. "\xFCl" and "\xDCN" need no split, as l and N are not hex digits.
  EXPECT_EQ(
      "Kunden M\xFCller Stra\xDF"
      "e",
      download.Description);  // ANSI after reading
  // Longer than the 48 characters one keyword line holds, so the value is put together from
  // several lines. ORDER BY below has 64 characters and breaks after "ACC" of ACCOUNTBALANCE,
  // which shows that full lines are joined without a blank.
  EXPECT_EQ(100u, download.HostFile.size());
  EXPECT_EQ("CUSTNO, NAME, CITY, STATE, ZIPCODE, COUNTRY, ACCOUNTBALANCE DESC", download.OrderBy);
  EXPECT_EQ("CITY = 'M\xDCNCHEN' AND BALANCE > 100", download.Where);
  EXPECT_EQ(kOutputPrinter, download.OutputDevice);
  EXPECT_EQ("", download.PcFile);
  EXPECT_EQ(kPcFileDif, download.PcFileType);
  EXPECT_EQ("132", download.LineLength.Text);
  EXPECT_EQ(132u, download.LineLength.Value);
  EXPECT_EQ(kNo, download.TruncateRecords);
  EXPECT_EQ(kNo, download.PrintHeadings);
  EXPECT_EQ(127u, download.PageLength.Value);
  EXPECT_EQ('2', download.ReservedPrintOption);
  EXPECT_EQ("C:\\DATA\\CUST.FDF", download.FdfFile);
  EXPECT_EQ(kNo, download.MissingFields);
  EXPECT_EQ("T01.CUSTNO = T02.CUSTNO", download.JoinBy);
  EXPECT_EQ("CITY", download.GroupBy);
  EXPECT_EQ("COUNT(*) > 1", download.Having);
  EXPECT_EQ("AS400B", download.SystemName);
  EXPECT_EQ(1, options.IgnoreDecimalErrors);
  EXPECT_EQ(2, options.TimeSeparator);
  EXPECT_EQ(4, options.DateSeparator);
  EXPECT_EQ(2, options.DecimalSeparator);
  EXPECT_EQ(',', options.DecimalChar);
  EXPECT_EQ(4, options.TimeFormat);
  EXPECT_EQ(2, options.DateFormat);

  TransferRequest upload;
  ASSERT_EQ(0u, ParseFile(ReadFixture("sales.tfr"), upload, options));
  EXPECT_EQ(Direction::Upload, upload.Direction);
  EXPECT_EQ("QGPL/SALES(JAN)", upload.HostFile);
  EXPECT_EQ(kNo, upload.UseFdf);
  EXPECT_EQ(kPcFileAsciiText, upload.PcFileType);
  EXPECT_EQ(kCreateFiles, upload.CreateObjects);
  EXPECT_EQ(kHostDataFile, upload.HostFileType);
  EXPECT_EQ("120", upload.RecordLength.Text);
  EXPECT_EQ(kAuthorityAll, upload.PublicAuthority);
  EXPECT_EQ("QGPL/SALESREF", upload.ReferenceFile);
  EXPECT_EQ("Sales of the year", upload.FileText);
  EXPECT_EQ("January", upload.MemberText);
  EXPECT_EQ("", upload.SystemName);
}

TEST(RequestFile, NumberFieldsThatAreNotNumbersBecomeEmpty) {
  std::string text = ReadFixture("customer.tto");
  // The replacement has the same nine characters as the original, so the columns behind it don't
  // move. Unusable numbers are not a format error: the parser still returns 0 and leaves the
  // number fields empty, with LineLength also giving 0 as its value.
  text.replace(text.find(" 8011 661"), 9, "xx11  0 1");
  TransferRequest request;
  TransferOptions options;
  ASSERT_EQ(0u, ParseFile(text, request, options));
  EXPECT_EQ("", request.LineLength.Text);
  EXPECT_EQ(0u, request.LineLength.Value);
  EXPECT_EQ("", request.PageLength.Text);
}

// Values and the keyword lines they are written as.
TEST(KeywordLines, SplitAt48AndJoinBack) {
  // 100 characters split into lines of 48, 48 and 4. The value of exactly 48 characters below
  // gives a single line, with no empty one after it.
  const std::string hundred(100, 'F');
  const std::string full(48, 'W');
  const struct {
    std::string value;
    std::vector<std::string> lines;
    std::string readBack;
  } cases[] = {
      {"", {"WHERE"}, ""},
      {"A = 1", {"WHERE       A = 1"}, "A = 1"},
      {hundred,
       {"WHERE       " + hundred.substr(0, 48), "WHERE       " + hundred.substr(48, 48),
        "WHERE       " + hundred.substr(96)},
       hundred},
      {full, {"WHERE       " + full}, full},
      // A line break starts a new line and reads back as a blank; a carriage
      // return is dropped.
      {"A = 1\nOR B = 2", {"WHERE       A = 1", "WHERE       OR B = 2"}, "A = 1 OR B = 2"},
      {"A = 1\r\nOR B = 2", {"WHERE       A = 1", "WHERE       OR B = 2"}, "A = 1 OR B = 2"},
      {"A = 1\n", {"WHERE       A = 1"}, "A = 1"},
      // A break right after a full line gives a line of the keyword alone,
      // which ends the value.
      {full + "\nB", {"WHERE       " + full, "WHERE       ", "WHERE       B"}, full},
      {"A\n\nB", {"WHERE       A", "WHERE       ", "WHERE       B"}, "A"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> lines;
    AppendKeywordLines(lines, "WHERE       ", c.value);
    EXPECT_EQ(c.lines, lines);
    std::string section;
    // Rebuilds the section as it stands in a file: CR LF between the lines but none after the
    // last.
    for (size_t i = 0; i < lines.size(); ++i) section += (i ? "\r\n" : "") + lines[i];
    // Reading back is not a plain inverse. A line of fewer than 48 characters is joined to the
    // next with a blank, a full one without, so "A = 1\nOR B = 2" returns on one line. A line
    // holding the keyword alone ends the value, which is why the "B" after it is not read back.
    EXPECT_EQ(c.readBack, JoinKeywordSection(section));
  }
}

TEST(KeywordLines, FullValuesRoundTripThroughAFile) {
  TransferRequest request;
  request.HostFile = std::string(100, 'H');
  request.Where = "A = 1\nAND B = 2";
  // 96 is exactly two full lines. The value must come back without a blank at the joint and
  // without a third, empty keyword line being taken for part of it.
  request.OrderBy = std::string(96, 'O');
  TransferOptions options;
  TransferRequest back;
  ASSERT_EQ(0u, ParseFile(WriteFile(request, options, true), back, options));
  EXPECT_EQ(request.HostFile, back.HostFile);
  EXPECT_EQ("A = 1 AND B = 2", back.Where);
  EXPECT_EQ(request.OrderBy, back.OrderBy);
}

// Before leaves the landmark itself out of the text, After keeps it as the last bytes.
enum class Cut { Before, After };

// A fixture cut short before or after a landmark, and the code it gives.
TEST(RequestFile, EveryFormatErrorCode) {
  // The code tells how far the parser got. customer.tto cut before "\r\nFROM" has only its first
  // line and gives 3; cut after "ORDER BY" the keyword is there but the next line is not, which
  // gives 7. Most landmarks that start a line include its CR LF, so the preceding line loses its
  // line end too.
  const struct {
    const char *fixture;
    Cut cut;
    const char *landmark;
    unsigned code;
  } cases[] = {
      {"customer.tto", Cut::Before, "TRTOPC", 1},        {"customer.tto", Cut::After, "TRTOPC", 2},
      {"customer.tto", Cut::Before, "\r\nFROM", 3},      {"customer.tto", Cut::Before, "\r\nSELECT", 4},
      {"customer.tto", Cut::Before, "\r\nWHERE", 5},     {"customer.tto", Cut::Before, "\r\nORDER BY", 6},
      {"customer.tto", Cut::After, "ORDER BY", 7},       {"joined.tto", Cut::After, "DESC", 7},
      {"customer.tto", Cut::After, "ORDER BY\r\n3", 8},  {"customer.tto", Cut::After, "CUST.TXT", 9},
      {"customer.tto", Cut::After, "1321", 10},          {"customer.tto", Cut::After, " 8011 661", 11},
      {"customer.tto", Cut::After, " 8011 661\r\n", 12}, {"customer.tto", Cut::After, "\r\n12", 13},
      {"customer.tto", Cut::Before, "\r\nGROUP BY", 14}, {"customer.tto", Cut::Before, "\r\nHAVING", 15},
      {"customer.tto", Cut::Before, "\r\nSYSTEM", 16},   {"sales.tfr", Cut::Before, "\r\nTO", 18},
      {"sales.tfr", Cut::After, "QGPL/SALES(JAN)", 19},  {"sales.tfr", Cut::After, "SALES.TXT", 20},
      {"sales.tfr", Cut::After, "TXT\r\n21", 21},        {"sales.tfr", Cut::After, "SALES.FDF", 22},
      {"sales.tfr", Cut::After, "22 1203", 23},          {"sales.tfr", Cut::After, "QGPL/SALESREF", 24},
      {"sales.tfr", Cut::After, "of the year", 25},      {"sales.tfr", Cut::After, "January", 26},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.landmark);
    const std::string bytes = ReadFixture(c.fixture);
    const size_t at = bytes.find(c.landmark);
    // find returns the first match, so a landmark must not occur earlier in its fixture. Without
    // this stop a missing landmark would give npos: Before would keep the whole file, and After
    // would wrap around to a few leading bytes.
    ASSERT_NE(std::string::npos, at);
    const std::string text = bytes.substr(0, c.cut == Cut::Before ? at : at + std::strlen(c.landmark));
    TransferRequest request;
    TransferOptions options;
    EXPECT_EQ(c.code, ParseFile(text, request, options));
  }
}

// Editors that drop the final line end: the last line is read up to the end
// of the text, whatever it is, and nothing past it.
TEST(RequestFile, LastLineWithoutItsLineEnd) {
  const std::string customer = ReadFixture("customer.tto");  // ends "...HMSMDY\r\n\x1A"
  std::string withTable = customer;
  // One byte before the end is just ahead of the 0x1A, so the TABLE line follows OPTIONS and the
  // end-of-file byte stays last.
  withTable.insert(withTable.size() - 1, "TABLE       123\r\n");
  const struct {
    const char *what;
    std::string text;
    std::string system;
    int timeFormat;  // 1 HMS as the file says; 4 EUR: the options stay as they were
    char separator;  // of the TABLE line; '1' when it has none
  } cases[] = {
      {"the final CR LF and end-of-file byte dropped", customer.substr(0, customer.size() - 3), "S1", 1, '1'},
      {"the last two bytes dropped", customer.substr(0, customer.size() - 2), "S1", 1, '1'},
      {"the line feed dropped", customer.substr(0, customer.size() - 2) + "\x1A", "S1", 1, '1'},
      {"cut inside the OPTIONS value", customer.substr(0, customer.find("HMSMDY") + 2), "S1", 4, '1'},
      {"the OPTIONS keyword alone", customer.substr(0, customer.find("OPTIONS") + 7), "S1", 4, '1'},
      {"no OPTIONS line, SYSTEM last", customer.substr(0, customer.find("\r\nOPTIONS")), "S1", 4, '1'},
      {"SYSTEM keyword alone, last", customer.substr(0, customer.find("SYSTEM") + 6), "", 4, '1'},
      {"SYSTEM last with end-of-file byte", customer.substr(0, customer.find("\r\nOPTIONS")) + "\x1A", "S1", 4, '1'},
      {"the TABLE line last", withTable.substr(0, withTable.size() - 3), "S1", 1, '2'},
      {"the TABLE value cut short", withTable.substr(0, withTable.find("123") + 2), "S1", 1, '2'},
      {"the TABLE keyword alone", withTable.substr(0, withTable.find("123")), "S1", 1, '1'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TransferRequest request;
    TransferOptions options;
    // The default is already 1 (HMS), so 4 is set first to tell a value that was read from one
    // left alone. Cut to "HM", the time format is incomplete and 4 remains.
    options.TimeFormat = 4;
    ASSERT_EQ(0u, ParseFile(c.text, request, options));
    EXPECT_EQ(c.system, request.SystemName);
    EXPECT_EQ(c.timeFormat, options.TimeFormat);
    // The separator is the second character of the TABLE value: "123" and the shortened "12" both
    // give '2', while the keyword alone leaves the default '1'.
    EXPECT_EQ(c.separator, request.Table.Separator);
  }
}

TEST(RequestFile, FormatErrorsOfWholeFiles) {
  std::string lower = ReadFixture("customer.tto");
  // Keywords are matched with regard to case, so a lower-case first line counts as a missing one
  // and gives 1, like an empty text.
  lower.replace(0, 6, "trtopc");
  std::string noOrderBy = ReadFixture("customer.tto");
  // Ten characters are the CR LF and the eight of "ORDER BY". The keyword stands alone in this
  // fixture, so the whole line goes and the rest of the file moves up behind the line before it.
  noOrderBy.erase(noOrderBy.find("\r\nORDER BY"), 10);
  const struct {
    std::string text;
    unsigned code;
  } cases[] = {{lower, 1}, {noOrderBy, 6}, {"", 1}, {"TRTOPCX", 2}};
  for (const auto &c : cases) {
    TransferRequest request;
    TransferOptions options;
    EXPECT_EQ(c.code, ParseFile(c.text, request, options)) << c.text;
  }
}

// The parser fills the request as it goes and doesn't undo this on an error, so after a nonzero
// code the request is partly filled. Here the text stops ahead of JOIN BY: WHERE and the FDF file
// are set, JOIN BY and the later SYSTEM keep their empty defaults.
TEST(RequestFile, FieldsReadBeforeAnErrorAreKept) {
  const std::string bytes = ReadFixture("joined.tto");
  TransferRequest request;
  TransferOptions options;
  ASSERT_EQ(13u, ParseFile(bytes.substr(0, bytes.find("\r\nJOIN BY")), request, options));
  EXPECT_EQ("CITY", request.Where.substr(0, 4));
  EXPECT_EQ("C:\\DATA\\CUST.FDF", request.FdfFile);
  EXPECT_EQ("", request.JoinBy);
  EXPECT_EQ("", request.SystemName);
}

TEST(RequestFile, OptionsLine) {
  TransferOptions changed;
  changed.TimeFormat = 4;
  changed.DateFormat = 7;
  changed.DecimalSeparator = 3;
  // An apostrophe matches none of the characters the rows can produce, so it survives only where
  // no value is read. Once a value is read the character is set again from the separator:
  // "1x?*XXXYYY" has an unknown separator, so 3 (D) stays and the character becomes the Windows
  // ','.
  changed.DecimalChar = '\'';
  const struct {
    const char *line;  // replaces the fixture's OPTIONS line; "" removes it
    // In the order of the value's columns: one character each for the first four, then three
    // letters each for the two formats. "1D DDFTJUL" splits into 1, D, blank, D, DFT and JUL,
    // giving 1, 6, 5, 3, 7 and 4.
    int ignore, timeSep, dateSep, decimalSep, timeFormat, dateFormat;
    char decimalChar;
  } cases[] = {
      {"", 2, 1, 2, 3, 4, 7, '\''},               // no OPTIONS line: unchanged
      {"OPTIONS     N", 2, 1, 2, 3, 4, 7, '\''},  // N: unchanged
      {"OPTIONS", 2, 1, 2, 3, 4, 7, '\''},        // no value: unchanged
      {"OPTIONS     2:-.HMSMDY", 2, 1, 2, 1, 1, 1, '.'},
      {"OPTIONS     1D DDFTJUL", 1, 6, 5, 3, 7, 4, ','},  // D: the Windows decimal ','
      {"OPTIONS     1x?*XXXYYY", 1, 1, 2, 3, 4, 7, ','},  // unknown codes: unchanged
      {"OPTIONS     2.", 2, 2, 2, 3, 4, 7, ','},          // short value
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = ReadFixture("customer.tto");
    const size_t at = text.find("OPTIONS");
    text = text.substr(0, at) + c.line + (*c.line ? "\r\n" : "") + "\x1A";
    TransferRequest request;
    // A fresh copy for each row, since parsing changes the options and a later row would otherwise
    // start from the results of an earlier one.
    TransferOptions options = changed;
    ASSERT_EQ(0u, ParseFile(text, request, options));
    EXPECT_EQ(c.ignore, options.IgnoreDecimalErrors);
    EXPECT_EQ(c.timeSep, options.TimeSeparator);
    EXPECT_EQ(c.dateSep, options.DateSeparator);
    EXPECT_EQ(c.decimalSep, options.DecimalSeparator);
    EXPECT_EQ(c.timeFormat, options.TimeFormat);
    EXPECT_EQ(c.dateFormat, options.DateFormat);
    EXPECT_EQ(c.decimalChar, options.DecimalChar);
  }
}

TEST(RequestFile, WritingStopsAtTheFirstShortWrite) {
  TransferRequest request;
  TransferOptions options;
  const auto lines = FormatRequestLines(request, options, true);
  // The last index is the write that follows two for each line, so a failure of the very last
  // bytes must be reported as well.
  for (int failAt : {0, 1, 5, 2 * static_cast<int>(lines.size())}) {
    int writes = 0;
    // The sink refuses call number failAt, counted from 0. With failAt 5 the sixth call fails, and
    // a count of 6 afterwards proves that nothing was written past it. A null converter leaves the
    // lines unconverted.
    const bool ok = WriteRequestLines(lines, nullptr, [&](const char *, size_t) { return writes++ != failAt; });
    EXPECT_FALSE(ok) << failAt;
    EXPECT_EQ(failAt + 1, writes);
  }
}

TEST(RequestFile, DefaultDownloadHasSelectStarAndTheOptionsLine) {
  TransferRequest request;
  TransferOptions options;
  const auto lines = FormatRequestLines(request, options, true);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "SELECT      *"));
  EXPECT_EQ("OPTIONS     2:-.HMSMDY", lines.back());
  // The system name is empty by default, so its line is the bare keyword without padding. No TABLE
  // line follows, as the default PC file type is not a spreadsheet type.
  EXPECT_EQ("SYSTEM", FormatRequestLines(request, options, false).back());
}

// The spreadsheet options: a line of their own after the OPTIONS line (or
// the SYSTEM line), written only for the spreadsheet types.
TEST(RequestFile, TableLineOnlyWithTheSpreadsheetTypes) {
  for (bool withOptions : {true, false}) {
    for (Direction direction : {Direction::Download, Direction::Upload}) {
      TransferRequest request;
      request.Direction = direction;
      request.PcFileType = kPcFileCsv;
      // None of the three may be left at a value the parser would supply by itself. They are
      // written as one character each, in the order heading row, separator, encoding: "223".
      request.Table = {kNo, kCsvSemicolon, kCsvAnsi};
      TransferOptions options;
      const std::string bytes = WriteFile(request, options, withOptions);
      // Searching for the line together with its CR LF and the 0x1A also proves that it is the
      // last line, with or without OPTIONS before it.
      EXPECT_NE(bytes.find("\r\nTABLE       223\r\n\x1A"), std::string::npos);
      TransferRequest read;
      ASSERT_EQ(0u, ParseFile(bytes, read, options));
      EXPECT_EQ(read.PcFileType, kPcFileCsv);
      EXPECT_EQ(read.Table.HeadingRow, kNo);
      EXPECT_EQ(read.Table.Separator, kCsvSemicolon);
      EXPECT_EQ(read.Table.Encoding, kCsvAnsi);
      // The Table values stay set; the file type alone decides that the line is left out.
      request.PcFileType = kPcFileDif;
      EXPECT_EQ(WriteFile(request, options, withOptions).find("TABLE"), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace tarn::program
