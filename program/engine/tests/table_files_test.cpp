// CSV files and workbooks: downloads and uploads through the scripted host,
// the CSV text as written, the heading row, bad files, and a workbook read
// back by an independent reader (Python's openpyxl).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "charset.h"
#include "download_run.h"
#include "host_dates.h"
#include "pc_file_format.h"
#include "table_formats.h"
#include "table_readers.h"
#include "table_text.h"
#include "upload_fixture.h"
#include "workbook_parts.h"
#include "xml_check.h"
#include "zip_archive.h"

namespace tarn::program {

namespace {

// CUST zoned 5, NAME character 8 (nullable), AMT zoned 5,2, PK packed 3,
// BIN binary 2,2, HEX hex 2, DAT date, TIM time, TMS timestamp, in the
// default forms of the options (MDY with '-', HMS with ':').
std::vector<TemplateRecord> TypesTemplates() {
  // Field order and widths have to match kTypesRecords: 5 + 8 + 5 + 3 + 2 + 2 + 8 + 8 + 26 = 67
  // bytes a record. NAME alone carries TF_FLAG_HOST, so it is the one field here that a null map
  // may mark as null.
  return {MakeTemplate(TF_HOST_ZONED, "CUST", 5),    MakeTemplate(TF_HOST_CHARACTER, "NAME", 8, 0, TF_FLAG_HOST),
          MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),  MakeTemplate(TF_HOST_PACKED, "PK", 3),
          MakeTemplate(TF_HOST_BINARY, "BIN", 2, 2), MakeTemplate(TF_HOST_HEX, "HEX", 2),
          MakeTemplate(TF_HOST_DATE, "DAT", 8),      MakeTemplate(TF_HOST_TIME, "TIM", 8),
          MakeTemplate(TF_HOST_TIMESTAMP, "TMS", 26)};
}

// 123, A"B,;ü, -12.30, 7, -0.05, 0AFF, 03-01-24, 13:45:00, 2024-03-01-13.45.00.123456;
// 0, blank, 999.99, -99999, 327.67, 0010, 12-31-99, 00:00:00, 1999-12-31-23.59.59.999999.
const char *const kTypesRecords[] = {
    "F0F0F1F2F3 C17FC26B5EDC4040 F0F1F2F3D0 00007F FFFB 0AFF F0F360F0F160F2F4 F1F37AF4F57AF0F0 "
    "F2F0F2F460F0F360F0F160F1F34BF4F54BF0F04BF1F2F3F4F5F6",
    "F0F0F0F0F0 4040404040404040 F9F9F9F9F9 99999D 7FFF 0010 F1F260F3F160F9F9 F0F07AF0F07AF0F0 "
    "F1F9F9F960F1F260F3F160F2F34BF5F94BF5F94BF9F9F9F9F9F9"};

// Fixture for the tests that run whole transfers. Its helpers fill the global CurrentRequest and
// run CurrentRun against the scripted host, so what a test sets in CurrentRequest, CurrentOptions
// or Host() before the call decides the run. Tests that loop over cases call SetUp() themselves,
// so that messages, sent records and counters are those of one case.
class TableFilesTest : public UploadTest {
 protected:
  // The host's translation tables: national characters, quotes, separators.
  void SetUp() override {
    UploadTest::SetUp();
    // Both directions are loaded from the same pair of charset tables, 256 bytes each. The
    // expected texts depend on them: X'DC' has to become the u with umlaut, and X'7F' the double
    // quote, for the CSV and workbook checks to hold.
    std::memcpy(EbcdicToAsciiTable, charset::kEbcdicToOemTable, 256);
    std::memcpy(AsciiToEbcdicTable, charset::kOemToEbcdicTable, 256);
  }
  // Returns nothing because ASSERT_EQ can only leave a void function. A failed run therefore ends
  // this helper, not the calling test, which goes on to its own checks. Type, direction and
  // records are set here; table options, templates and the description switches are the caller's.
  void Download(char type, const std::vector<std::string> &records) {
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Download;
    r.PcFileType = type;
    r.ReplaceFile = kYes;
    // Some tests pass Host().Records itself as the argument. The assignment is then to the same
    // vector and leaves it unchanged.
    Host().Records = records;
    ASSERT_EQ(RunDownload(CurrentRun, nullptr, nullptr), kRunCompleted);
  }
  // Returns the result of the run instead of asserting it, since many callers expect
  // kRunFileError. The records themselves are read afterwards with Sent(), the messages with
  // Shown() or MessagesWith().
  long Upload(char type) {
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Upload;
    r.PcFileType = type;
    return RunUpload(CurrentRun, nullptr);
  }
  // With the null map the second record's blank NAME is null: a null and
  // an empty text are both an empty cell.
  std::vector<std::string> TypesRecords(bool nullMap) {
    // The map has one digit for each of the nine fields, '1' for null. "010000000" marks the
    // second field, NAME, while its bytes stay blank. Without the map the record is just the field
    // bytes and NAME is an ordinary blank text.
    if (!nullMap) return {Hex(kTypesRecords[0]), Hex(kTypesRecords[1])};
    return {NullMapRecord({Hex(kTypesRecords[0])}, "000000000"), NullMapRecord({Hex(kTypesRecords[1])}, "010000000")};
  }
  // A CSV upload of `text` into CUST zoned 5, NAME character 8, AMT zoned 5,2.
  long UploadCsv(const std::string &text) {
    // NAME is made without TF_FLAG_HOST here, unlike in TypesTemplates(), so a missing NAME
    // becomes blanks and not a null. The table options are not set: the caller chooses them before
    // the call, or takes those SetUp() leaves.
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 8),
                        MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2)};
    PcFile(text);
    return Upload(kPcFileCsv);
  }
};

// One round trip: the PC file type, its table options in the order heading row, separator,
// encoding, and the decimal separator of the numbers.
struct TableCase {
  char Type;
  TableOptions Table;
  int DecimalSeparator;  // 1 period, 2 comma
};

// Each case runs with and without a null map, twelve round trips in all. The fourth case pairs the
// comma as separator with the decimal comma, so -12,30 contains the separator and must still come
// back as one field. In the workbook cases the separator and the encoding are filled in although a
// workbook has no use for a CSV separator.
TEST_F(TableFilesTest, EveryTableTypeAndOptionGivesBackTheRecords) {
  const std::vector<TableCase> cases = {
      {kPcFileCsv, {kYes, kCsvComma, kCsvUtf8Bom}, 1},
      {kPcFileCsv, {kYes, kCsvSemicolon, kCsvAnsi}, 2},
      {kPcFileCsv, {kNo, kCsvTab, kCsvOem}, 1},
      {kPcFileCsv, {kYes, kCsvComma, kCsvUtf8}, 2},
      {kPcFileWorkbook, {kYes, kCsvComma, kCsvUtf8Bom}, 2},
      {kPcFileWorkbook, {kNo, kCsvComma, kCsvUtf8Bom}, 1},
  };
  for (const TableCase &c : cases) {
    for (bool nullMap : {true, false}) {
      SetUp();
      if (!nullMap) PlainRecords();
      // The number of the separator and its character are two options that have to agree: 2 goes
      // with ',' and 1 with '.'.
      CurrentOptions.DecimalSeparator = c.DecimalSeparator;
      CurrentOptions.DecimalChar = c.DecimalSeparator == 2 ? ',' : '.';
      CurrentRequest.Table = c.Table;
      // The download writes a file description beside the data; the upload below depends on it for
      // everything it is no longer told.
      CurrentRequest.SaveFdf = kYes;
      Host().Templates = TypesTemplates();
      SCOPED_TRACE(std::string("type ") + c.Type + " options " + c.Table.HeadingRow + c.Table.Separator +
                   c.Table.Encoding + (nullMap ? " null map" : " plain"));
      const std::vector<std::string> records = TypesRecords(nullMap);
      Download(c.Type, records);
      CurrentRequest.Table = TableOptions();  // the description tells them
      CurrentRequest.UseFdf = kYes;
      // The type passed is deliberately the wrong one. The upload has to take the real type and
      // the table options from the description, and the last check of the loop sees that
      // CurrentRequest.PcFileType was replaced by it.
      ASSERT_EQ(Upload(kPcFileAsciiText), kRunCompleted);
      EXPECT_EQ(Sent(), records);
      EXPECT_EQ(Shown(), std::vector<std::string>());
      EXPECT_EQ(CurrentRequest.PcFileType, c.Type);
    }
  }
  // CurrentOptions is global and outlives the test, so the decimal separator of the last case is
  // put back to the default for whatever runs next.
  CurrentOptions = TransferOptions();
}

TEST_F(TableFilesTest, CsvTextIsQuotedWithIsoDatesAndCrLf) {
  CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8Bom};
  CurrentRequest.SaveFdf = kNo;
  Host().Templates = TypesTemplates();
  // Some values traced: AMT F0F1F2F3D0 has the digits 01230 and a minus in the zone of its last
  // byte, with two places -12.30. BIN FFFB is -5, with two places -0.05. NAME holds a quote, a
  // comma and a semicolon, so it is quoted and its quote doubled. The null NAME of the second
  // record leaves nothing between two commas.
  Download(kPcFileCsv, TypesRecords(true));
  // The whole file is compared as bytes, so the byte order mark, the CR LF after the last row and
  // the absence of anything behind it are checked too. Dates appear as year-month-day although the
  // host's form is month first.
  EXPECT_EQ(ReadWholeFile(path),
            "\xEF\xBB\xBF"
            "CUST,NAME,AMT,PK,BIN,HEX,DAT,TIM,TMS\r\n"
            "123,\"A\"\"B,;\xC3\xBC\",-12.30,7,-0.05,0AFF,2024-03-01,13:45:00,2024-03-01 13:45:00.123456\r\n"
            "0,,999.99,-99999,327.67,0010,1999-12-31,00:00:00,1999-12-31 23:59:59.999999\r\n");
}

TEST_F(TableFilesTest, HeadingRowMatchesFieldsInAnyOrderAndDefaultsTheMissing) {
  // Headings match without regard to case and in the order of the file, not of the templates. The
  // last row has no line end and is still a row. The request keeps the table options SetUp() gave
  // it, which must therefore mean a heading row and commas.
  ASSERT_EQ(UploadCsv("amt,Cust\r\n1.5,42\r\n-2,7"), kRunCompleted);
  // 1.5 is scaled to the two places of AMT and becomes 00150; -2 becomes 00200 with the minus in
  // the last zone, F0F0F2F0D0. NAME is blank and its map digit is 0, since the field takes no
  // nulls.
  EXPECT_EQ(Sent(), (std::vector<std::string>{NullMapRecord({Hex("F0F0F0F4F2 4040404040404040 F0F0F1F5F0")}, "000"),
                                              NullMapRecord({Hex("F0F0F0F0F7 4040404040404040 F0F0F2F0D0")}, "000")}));
  // NAME is not in the file: its default, with the warning once.
  EXPECT_EQ(MessagesWith("Data for this field is missing."), 1u);
  EXPECT_EQ(MessagesWith("Field = NAME"), 1u);
}

struct BadCsv {
  const char *Name;
  const char *Text;
  size_t Sent;          // records sent before the run ended
  const char *Message;  // the message shown (part of it)
  bool Completed;
};

// Two kinds of fault. A doubtful value or a row of the wrong length gives a warning, and the
// record is still sent. A heading that matches nothing, broken quoting or a stray byte order mark
// stops the run. Rows complete before the fault have been sent by then: the byte order mark case
// sends record 1 and stops at the second row.
TEST_F(TableFilesTest, BadCsvFilesWarnOrStop) {
  const std::vector<BadCsv> cases = {
      {"heading names an unknown field", "CUST,PRICE\r\n1,2\r\n", 0, "Column heading PRICE names no field", false},
      {"short row", "CUST,NAME,AMT\r\n1,A\r\n", 1, "Data for this field is missing.", true},
      {"long row", "CUST,NAME,AMT\r\n1,A,2,3\r\n", 1, "Extra data was found at the end of record.", true},
      {"text in a number field", "CUST,NAME,AMT\r\nabc,A,2\r\n", 1, "Field = CUST", true},
      {"too long for the field", "CUST,NAME,AMT\r\n1,ABCDEFGHIJ,2\r\n", 1, "Data will be truncated.", true},
      {"quote never closed", "CUST,NAME,AMT\r\n1,\"A,2\r\n2,B,3\r\n", 0, "A quoted field does not end", false},
      {"text after the closing quote", "CUST,NAME,AMT\r\n1,\"A\"B,2\r\n", 0, "A quoted field does not end", false},
      {"byte order mark inside",
       "\xEF\xBB\xBF"
       "CUST\r\n1\r\n\xEF\xBB\xBF"
       "2\r\n",
       1, "A byte order mark was found", false},
  };
  for (const BadCsv &c : cases) {
    // The checks below count messages, records and abandoned transfers from zero, so the state has
    // to be fresh for each case.
    SetUp();
    SCOPED_TRACE(c.Name);
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    const long result = UploadCsv(c.Text);
    // Compares only whether the run completed; which failing result it gave is left open here.
    EXPECT_EQ(result == kRunCompleted, c.Completed);
    EXPECT_EQ(Sent().size(), c.Sent);
    // Exactly one message: the fault has to be reported, and not repeated.
    EXPECT_EQ(MessagesWith(c.Message), 1u);
    if (!c.Completed) {
      // A stopped upload must also tell the host to drop what it received, once.
      EXPECT_EQ(Host().Abandoned, 1);
    }
  }
}

// CSV rows read one byte at a time, each byte asked of the file when it is
// needed: what the reader that takes pieces of the file must give.
class CsvByteAtATime {
 public:
  // The separator is turned into its character once. Both UTF-8 encodings, with and without the
  // mark, set utf8_, so a byte order mark is recognised in either; in the other encodings its
  // three bytes are ordinary text.
  CsvByteAtATime(const std::string &bytes, const TableOptions &options)
      : bytes_(bytes),
        separator_(CsvSeparatorChar(options.Separator)),
        encoding_(options.Encoding),
        utf8_(options.Encoding == kCsvUtf8 || options.Encoding == kCsvUtf8Bom) {}

  TableError Error = TableError::None;
  // Counts bytes fetched, including those only looked at. It can run ahead of position_: after
  // "A\r" the look for a line feed fetches one more byte, so Asked is 3 while two bytes are taken.
  size_t Asked = 0;  // bytes asked of the file

  // Returns true with a complete row, false at the end of the file or on a fault; Error tells the
  // two apart. On a fault the cells finished before it stay in the row. RowText prints them, so
  // the reader under test has to leave the same cells behind.
  bool Next(TableRow *row) {
    row->clear();
    // Once ended or failed, further calls give an empty row and false without asking for more
    // bytes.
    if (Error != TableError::None || ended_) return false;
    std::string cell;
    size_t rowBytes = 0;
    // inQuotes is true between the quotes of a cell. afterQuote is true from the closing quote to
    // the end of the cell, where only a separator, a line end or the end of the file may follow.
    // any tells whether the row has had a byte, so that a file ending right after a line end
    // yields no extra empty row.
    bool quoted = false, inQuotes = false, afterQuote = false, any = false;
    // Cells are collected as raw bytes and decoded when complete, so a character of several bytes
    // is not decoded in halves. CSV cells are plain text: the number flag stays false.
    auto finishCell = [&] {
      row->push_back({DecodeToOem(cell.data(), cell.size(), encoding_), false});
      cell.clear();
      quoted = afterQuote = false;
    };
    for (;;) {
      BYTE b;
      // Byte 26 ends the file only as its very last byte and outside quotes. In "A\x1A" it
      // disappears; before further bytes, as in "A\x1A" "B", it is text, and inside quotes it is
      // text too. Take() stands first because b has no value when nothing is left.
      if (Take(&b) == 0 || (b == 26 && !inQuotes && Peek() < 0)) {
        ended_ = true;
        if (inQuotes) return Fail(TableError::OpenQuote);
        // No byte since the last line end: there is no row. A byte order mark does not set any, so
        // a file holding nothing else has no rows. An empty line does give a row, with one empty
        // cell.
        if (!any) return false;
        finishCell();
        return true;
      }
      // The carriage return or line feed that ends the row counts as well, so at most kCsvRowLimit
      // - 1 of the counted bytes can stand before it. The second quote of a doubled pair, the line
      // feed after a carriage return and the rest of a byte order mark are taken below without
      // being counted.
      if (++rowBytes > kCsvRowLimit) return Fail(TableError::RowTooLong);
      // Tested before the quote handling, so a mark inside a quoted cell is found as well. Peek(1)
      // is reached only when the second byte matched; an incomplete mark such as EF BB followed by
      // 'A' falls through and is text.
      if (utf8_ && b == 0xEF && Peek(0) == 0xBB && Peek(1) == 0xBF) {
        Take(&b);
        Take(&b);
        // With the three bytes taken, position_ is exactly 3 for a mark at the start of the file.
        // Any higher value means that something came before it, even if that was another mark.
        if (position_ > 3) return Fail(TableError::BomInside);
        continue;
      }
      any = true;
      const char c = static_cast<char>(b);
      if (inQuotes) {
        if (c != '"') {
          // Separators and line ends inside quotes are part of the cell, which is how one row can
          // span several lines.
          cell += c;
        } else if (Peek() == '"') {
          // Two quotes in a row stand for one. The second is taken here; left in place it would be
          // read next as the closing quote.
          Take(&b);
          cell += '"';
        } else {
          // Telling a closing quote from a doubled one needs the byte after it, so that byte has
          // already been asked of the file and counted.
          inQuotes = false;
          afterQuote = true;
        }
        continue;
      }
      if (c == separator_) {
        finishCell();
      } else if (c == '\r' || c == '\n') {
        // CR LF is one line end, and CR or LF alone is one too. Without taking the line feed here,
        // "A\r\nB" would give an empty row between A and B.
        if (c == '\r' && Peek() == '\n') Take(&b);
        finishCell();
        return true;
      } else if (afterQuote) {
        // Anything after the closing quote is a fault, a blank included: both "a"b and "a"
        // followed by a blank stop the file with the same error as a quote left open.
        return Fail(TableError::OpenQuote);
      } else if (c == '"' && cell.empty() && !quoted) {
        // A quote opens a quoted cell only as the first character of the cell. In a"b"c the quotes
        // are ordinary characters and stay in the text.
        quoted = inQuotes = true;
      } else {
        cell += c;
      }
    }
  }

 private:
  bool Fail(TableError error) {
    Error = error;
    return false;
  }
  // The single place where bytes leave the file, so Asked counts each byte once, whether it is
  // first taken or only looked at.
  int Ask(BYTE *b) {
    if (next_ == bytes_.size()) return 0;
    *b = static_cast<BYTE>(bytes_[next_++]);
    ++Asked;
    return 1;
  }
  // Gives the bytes looked at earlier first, in their order, then new ones from the file.
  // position_ moves in both cases, as it counts what the parser has consumed. Returns 0 at the end
  // and leaves *b alone.
  int Take(BYTE *b) {
    if (!ahead_.empty()) {
      *b = ahead_.front();
      ahead_.erase(ahead_.begin());
      ++position_;
      return 1;
    }
    const int got = Ask(b);
    position_ += static_cast<size_t>(got);
    return got;
  }
  // Looks k bytes ahead without consuming, fetching no more than that takes. The result is an int
  // so that -1, for past the end, differs from all byte values, X'FF' among them.
  int Peek(size_t k = 0) {
    while (ahead_.size() <= k) {
      BYTE b;
      if (Ask(&b) == 0) return -1;
      ahead_.push_back(b);
    }
    return ahead_[k];
  }

  // A reference, not a copy: the string passed to the constructor has to live as long as this
  // object.
  const std::string &bytes_;
  const char separator_, encoding_;
  const bool utf8_;
  size_t next_ = 0, position_ = 0;
  std::vector<BYTE> ahead_;
  bool ended_ = false;
};

// One row as read: its cells, the error after it, and the bytes read so far.
std::string RowText(const TableRow &row, bool got, TableError error, size_t bytes) {
  // A cell flagged as number, boolean or without value gets a star. The reference sets none of
  // these flags, so a CSV reader that did would show up as a difference and not pass unnoticed.
  std::string text = got ? "row" : "end";
  for (const TableCell &cell : row)
    text += " [" + cell.Text + (cell.Number || cell.Boolean || cell.NoValue ? "*" : "") + "]";
  return text + " error " + std::to_string(static_cast<int>(error)) + " bytes " + std::to_string(bytes);
}

TEST(CsvReaderTest, PiecesOfTheFileReadAsBytesOneAtATime) {
  // Chosen around the row limit L. With ",ab" the row reaches L at the b, and its carriage return
  // is byte L + 1, which fails. With ",abcd" the c is already byte L + 1. In the quoted text the
  // opening quote, the x's, one counted quote of the doubled pair and the closing quote make L,
  // and the carriage return fails again.
  const std::string longCell(kCsvRowLimit - 3, 'x');
  const std::string bom = "\xEF\xBB\xBF";
  // The short texts are mostly places where a decision needs the next byte: doubled quotes, CR
  // with and without LF, whole and incomplete byte order marks, and X'1A' in the middle, at the
  // end and inside quotes. Bytes that are not valid UTF-8 are among them, as both readers have to
  // decode those alike.
  const std::vector<std::string> texts = {
      "A,B,C\r\n1,2,3\r\n",
      "A,B\n\"x,y\",\"he said \"\"hi\"\"\"\r\n",
      "\"open",
      "\"a\"b,c\r\n",
      "\"a\" ,c\r\n",
      "a\"b\"c,\"\"\r\n",
      ",,\r\n\r\n\n,\r",
      bom + "A;B\tC\r\n" + bom + "x\r\n",
      bom + bom + "A\r\n",
      "\xEF\xBB"
      "A\xEF"
      "B\r\n",
      "A,B\x1A",
      "A\x1A"
      "B\r\n\x1A\x1A",
      "\"A\x1A\"\r\n\"\x1A",
      "caf\xC3\xA9,\xE2\x82\xAC,\xFF\xC3\r\n",
      "\x1A",
      "",
      longCell + ",ab\r\nnext\r\n",
      longCell + ",abcd\r\nnext\r\n",
      "\"" + longCell + "\"\"\"\r\n",
  };
  // The three separators and four encodings each occur once or more. The same text means different
  // rows under them: "A;B\tC" is one, two or two cells with comma, semicolon or tab.
  std::vector<TableOptions> options = {{kYes, kCsvComma, kCsvUtf8Bom},
                                       {kYes, kCsvSemicolon, kCsvUtf8},
                                       {kYes, kCsvTab, kCsvAnsi},
                                       {kYes, kCsvComma, kCsvOem}};
  for (const std::string &text : texts) {
    for (const TableOptions &option : options) {
      std::vector<std::string> expected;
      CsvByteAtATime reference(text, option);
      // The loop records the final call too, the one that returns false. That entry carries the
      // error and the final byte count, so how the readers stop is compared as well as the rows.
      for (bool got = true; got;) {
        TableRow row;
        got = reference.Next(&row);
        expected.push_back(RowText(row, got, reference.Error, reference.Asked));
      }
      // Pieces of one and two bytes split byte order marks, CR LF and quote pairs at their joints.
      // The large ones hold many rows, or a whole short text, in one piece.
      for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
        size_t next = 0, counted = 0;
        // The first function supplies the file and returns how many bytes it gave, 0 at the end.
        // The second is told how many bytes the parser used. That count must match the reference
        // after each row, although with large pieces far more has been supplied by then.
        auto reader = CsvReader(
            [&](BYTE *bytes, size_t n) {
              // The smallest of the room offered, the piece size and what is left, so the text is
              // never read past its end.
              const size_t k = std::min({n, piece, text.size() - next});
              std::memcpy(bytes, text.data() + next, k);
              next += k;
              return static_cast<long>(k);
            },
            [&](size_t n) { counted += n; }, option);
        std::vector<std::string> rows;
        TableRow row;
        for (bool got = true; got;) {
          got = reader->Next(&row);
          // The counter is read after the call, since the reader reports the bytes of a row while
          // reading it.
          rows.push_back(RowText(row, got, reader->Error(), counted));
        }
        EXPECT_EQ(rows, expected) << "text of " << text.size() << " bytes, " << option.Separator << option.Encoding
                                  << ", pieces of " << piece;
      }
    }
  }
}

TEST_F(TableFilesTest, CsvBytesCountAsFarAsTheFileWasRead) {
  // The bytes read are those up to where the reader stopped: the whole file,
  // or the byte that showed the fault, wherever the read pieces end.
  std::string rows;
  // Each row has 7 bytes, so rows has 7000 and the heading 15. The cases then expect 7015 for the
  // plain file, 7016 with the closing X'1A', 21 and 7021 where B after the closing quote shows the
  // fault, and 14023 for the open quote: 15 + 7000 + 8 + 7000, as the quote swallows everything to
  // the end.
  for (int i = 0; i < 1000; ++i) rows += "1,A,2\r\n";
  const std::string heading = "CUST,NAME,AMT\r\n";
  const struct {
    std::string Text;
    int64_t Bytes;
  } cases[] = {
      {heading + rows, static_cast<int64_t>(heading.size() + rows.size())},
      {heading + rows + "\x1A", static_cast<int64_t>(heading.size() + rows.size() + 1)},
      {heading + "1,\"A\"B,2\r\n" + rows, static_cast<int64_t>(heading.size() + 6)},
      {heading + rows + "1,\"A\"B,2\r\n" + rows, static_cast<int64_t>(heading.size() + rows.size() + 6)},
      {heading + rows + "1,\"A,2\r\n" + rows, static_cast<int64_t>(heading.size() + 2 * rows.size() + 8)},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.Text.size());
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    // A completed run is checked through the text of its summary, a failed one through the counter
    // itself.
    if (UploadCsv(c.Text) == kRunCompleted)  // the summary has the count
      EXPECT_NE(Program().Log.find("Number of bytes transferred: " + std::to_string(c.Bytes) + "\r\n"),
                std::string::npos)
          << Program().Log;
    else
      EXPECT_EQ(CurrentRun.BytesTransferred, c.Bytes);
  }
}

TEST_F(TableFilesTest, WorkbookThatIsNoZipIsRefused) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
  PcFile("CUST\r\n1\r\n");
  // The file would be a valid CSV file; the type asked for decides how it is read, and without an
  // archive no record may be sent.
  EXPECT_EQ(Upload(kPcFileWorkbook), kRunFileError);
  EXPECT_EQ(MessagesWith("The file is not an Excel workbook (.xlsx)."), 1u);
  EXPECT_TRUE(Sent().empty());
}

struct SheetRowsCase {
  bool Counted;  // the count pass announced the records
  bool Heading;
  size_t Records;
  bool Fits;
};

// A sheet takes the run's SheetRowLimit rows, the heading row among them: the limit
// itself fits, one row more fails the run with the limit's message; when
// the count announced the records, before any record is received.
TEST_F(TableFilesTest, DownloadOfMoreRowsThanASheetHoldsFails) {
  // Lowers the limit for this test so that a few records are enough. The destructor puts
  // kSheetRows back however the test is left, since CurrentRun is global and later downloads would
  // fail at three rows.
  struct Limit {
    Limit() { CurrentRun.SheetRowLimit = 3; }
    ~Limit() { CurrentRun.SheetRowLimit = kSheetRows; }
  } limit;
  // With a limit of 3 the heading row leaves room for two records; without it three fit. So the
  // failing cases have three records with a heading and four without. The counted cases repeat
  // this with the host announcing the number beforehand.
  const std::vector<SheetRowsCase> cases = {{false, true, 2, true},   {false, true, 3, false}, {false, false, 3, true},
                                            {false, false, 4, false}, {true, true, 2, true},   {true, true, 3, false},
                                            {true, false, 4, false}};
  for (const SheetRowsCase &c : cases) {
    SetUp();
    SCOPED_TRACE(std::to_string(c.Records) + " records" + (c.Heading ? ", heading row" : "") +
                 (c.Counted ? ", counted" : ""));
    CurrentRequest.Table = {c.Heading ? kYes : kNo, kCsvComma, kCsvUtf8Bom};
    CurrentRequest.Direction = Direction::Download;
    CurrentRequest.PcFileType = kPcFileWorkbook;
    CurrentRequest.ReplaceFile = kYes;
    Host().Templates = TypesTemplates();
    Host().Records.assign(c.Records, TypesRecords(true)[0]);
    Settings.GetRecordCount = c.Counted;
    char count[9];
    // The count goes to the host's side as four binary bytes: 3 becomes "00000003" and Hex() turns
    // it into X'00000003'. The buffer has room for the eight digits and the terminating zero.
    std::snprintf(count, sizeof count, "%08zX", c.Records);
    Host().CountRecords = {Hex(count)};
    const long result = RunDownload(CurrentRun, nullptr, nullptr);
    if (c.Fits) {
      EXPECT_EQ(result, kRunCompleted);
      EXPECT_EQ(Shown(), std::vector<std::string>());
      const std::string workbook = ReadWholeFile(path);
      std::unique_ptr<TableReader> reader = WorkbookReader(workbook);
      TableRow row;
      size_t rows = 0;
      while (reader->Next(&row)) ++rows;
      // The same number for all fitting cases: a heading and two records, or three records.
      EXPECT_EQ(rows, 3u);
    } else {
      EXPECT_EQ(result, kRunFileError);
      EXPECT_EQ(Shown(), std::vector<std::string>{"PC file " + path +
                                                  " cannot be written.\r\nA workbook sheet holds at most 3 rows, "
                                                  "the heading row among them."});
      // With the count known, the run fails before the first record. Otherwise the record that
      // does not fit has been received and is counted: the third after a heading row, the fourth
      // without one. The bool c.Heading is subtracted as 0 or 1.
      EXPECT_EQ(CurrentRun.RecordsTransferred, c.Counted ? 0 : 4 - c.Heading);
    }
  }
}

// Sets the compressed size the central directory records for `member`.
void RecordCompressedSize(std::string &archive, const std::string &member, uint32_t size) {
  // Reads a little-endian number of the given width. The bytes go through uint8_t because a
  // negative char would spread its sign over the higher bits.
  auto at = [&](size_t offset, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(archive[offset + k]);
    return v;
  };
  // The end record stands behind all members, so it is searched from the back. Its four bytes at
  // offset 16 give the start of the central directory.
  const size_t end = archive.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  // An entry has 46 fixed bytes, then name, extra field and comment, whose lengths stand at
  // offsets 28, 30 and 32. The step adds all three. The loop ends where the entry signature no
  // longer matches, which is the end record after the last entry.
  for (size_t entry = at(end + 16, 4); archive.compare(entry, 4, "PK\x01\x02") == 0;
       entry += 46 + at(entry + 28, 2) + at(entry + 30, 2) + at(entry + 32, 2)) {
    if (archive.compare(entry + 46, at(entry + 28, 2), member) != 0) continue;
    // Overwrites the four bytes at offset 20, low byte first. The member's data and its own header
    // stay as written; the directory alone now claims another size, which is what the tests want
    // the reader to go by.
    for (int k = 0; k < 4; ++k) archive[entry + 20 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
    return;
  }
  FAIL() << member << " is not in the archive";
}

// An archive of the members (name, bytes) in order.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>> &members) {
  // The writer hands over its output through the function, which appends it to the string and
  // returns true to go on. A failing step is reported by EXPECT_TRUE and the archive is still
  // returned, so the calling test sees the consequences too.
  std::string archive;
  ZipWriter writer([&](const void *data, size_t n) {
    archive.append(static_cast<const char *>(data), n);
    return true;
  });
  for (const auto &[name, bytes] : members)
    EXPECT_TRUE(writer.StartMember(name.c_str()) && writer.Write(bytes.data(), bytes.size()) && writer.EndMember());
  EXPECT_TRUE(writer.Finish());
  return archive;
}

// Bytes deflate cannot compress: it stores them as they stand, and
// inflating them copies them from the input.
std::string Incompressible(size_t n) {
  std::string bytes(n, '\0');
  // The seed is fixed, so the bytes are the same in each run. The multiplier and increment step a
  // 32-bit generator that wraps around; its top byte is used because the low bits of such a
  // generator repeat after short periods.
  uint32_t seed = 12345;
  for (char &c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return bytes;
}

// A workbook whose sheet data end before their deflate stream does: the
// upload stops with the workbook's message and sends nothing.
TEST_F(TableFilesTest, WorkbookWithSheetCutShortIsRefused) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
  // The noise keeps the deflated member about as long as its 65536 bytes, so a recorded size of
  // 1000 ends well inside the stream. Text that compresses well could fit in 1000 bytes whole and
  // would then not be cut at all.
  std::string workbook = ArchiveOf({{kWorkbookSheetPart, "<worksheet><sheetData>" + Incompressible(1 << 16)}});
  RecordCompressedSize(workbook, kWorkbookSheetPart, 1000);
  PcFile(workbook);
  EXPECT_EQ(Upload(kPcFileWorkbook), kRunFileError);
  EXPECT_EQ(MessagesWith("A part of the workbook is damaged."), 1u);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Host().Abandoned, 1);
}

// A member inflates only up to the size the reader allows and the size it
// records: a bomb either claims its real size (too large) or lies about it
// (damaged).
TEST(ZipArchiveTest, MemberExpansionIsBounded) {
  const std::string zeros(1 << 20, '\0');
  std::string archive = ArchiveOf({{"big", zeros}});
  // The archive has to be small for the test to mean anything: 1048576 bytes of zeros in fewer
  // than 8192 is a factor above 128.
  ASSERT_LT(archive.size(), 8192u);  // expands more than a hundredfold
  ZipReader reader;
  ASSERT_TRUE(reader.Open(archive));
  std::string out;
  EXPECT_EQ(reader.Read("big", 1 << 20, &out), ZipReader::Status::Ok);
  EXPECT_EQ(out, zeros);
  // The limit is inclusive: exactly 1048576 bytes are allowed above, and one byte less refuses the
  // member.
  EXPECT_EQ(reader.Read("big", (1 << 20) - 1, &out), ZipReader::Status::TooLarge);
  EXPECT_EQ(reader.Read("other", 1 << 20, &out), ZipReader::Status::Missing);
  // Deflate shrinks data by no more than about 1032 to 1, so 1048576 zeros need at least 1016
  // bytes. A recorded size of 1000 therefore cuts the stream before its end.
  RecordCompressedSize(archive, "big", 1000);
  // Opened again so that the reader works from the changed directory.
  ASSERT_TRUE(reader.Open(archive));
  EXPECT_EQ(reader.Read("big", 1 << 20, &out), ZipReader::Status::Damaged);
  EXPECT_FALSE(reader.Open("PK not an archive"));
}

// Data that end before their deflate stream: the reader takes all of them
// in a first piece, and the next piece finds nothing more to inflate.
TEST(ZipArchiveTest, MemberCutShortIsDamaged) {
  const std::string noise = Incompressible(1 << 16);
  std::string archive = ArchiveOf({{"noise", noise}});
  // Confirms that the noise was not compressed, which the cut at 1000 bytes depends on.
  ASSERT_GT(archive.size(), noise.size());
  RecordCompressedSize(archive, "noise", 1000);
  ZipReader reader;
  ASSERT_TRUE(reader.Open(archive));
  ZipMemberStream stream;
  ASSERT_EQ(reader.Stream("noise", &stream), ZipReader::Status::Ok);
  std::string out;
  // The first call delivers what the 1000 bytes inflate to, a success as far as it goes. The
  // second has no input left while the stream is unfinished, and has to answer -1 and not report a
  // normal end.
  ASSERT_GT(stream.Read(out, 1 << 16), 0);
  EXPECT_EQ(stream.Read(out, 1 << 16), -1);
  // What was delivered before the fault is a true beginning of the data.
  EXPECT_EQ(out, noise.substr(0, out.size()));
  std::string whole;
  EXPECT_EQ(reader.Read("noise", 1 << 16, &whole), ZipReader::Status::Damaged);
}

// A workbook as other programs write it: rich text and inline strings,
// cells left out or without their reference, a row without cells.
TEST(WorkbookReaderTest, ReadsTheCellsOfOtherWriters) {
  // String 0 is split into two runs that join to CUST. String 1 has an XML entity and the escape
  // _x000D_, which stands for a carriage return, so its text is A&B followed by CR.
  const std::string strings =
      "<sst><si><r><t>CU</t></r><r><rPr/><t xml:space=\"preserve\">ST</t></r></si><si><t>A&amp;B_x000D_</t></si></sst>";
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\">"
      "<is><t>x&lt;y</t></is></c></row><row r=\"2\"/><row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c>"
      "<c r=\"D3\" s=\"5\"><v>45352.5</v></c><c t=\"str\"><v>f</v></c></row></sheetData></worksheet>";
  const std::string archive = ArchiveOf({{kSharedStringsPart, strings}, {kWorkbookSheetPart, sheet}});
  std::unique_ptr<TableReader> reader = WorkbookReader(archive);
  TableRow row;
  ASSERT_TRUE(reader->Next(&row));
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].Text, "CUST");
  EXPECT_EQ(row[1].Text, "");
  EXPECT_EQ(row[2].Text, "x<y");
  // The second call already gives sheet row 3: the row without cells is passed over. B3 is the
  // first cell present, so A is filled with an empty cell, and C likewise before D3. The last cell
  // has no reference and follows D3, which makes it the fifth.
  ASSERT_TRUE(reader->Next(&row));
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1].Text, "A&B\r");
  EXPECT_FALSE(row[1].Number);
  EXPECT_EQ(row[3].Text, "45352.5");
  // A cell without a type is a number and keeps the digits as they stand in the file; B3 above, a
  // shared string, is not flagged.
  EXPECT_TRUE(row[3].Number);
  EXPECT_EQ(row[4].Text, "f");
  EXPECT_FALSE(reader->Next(&row));
  EXPECT_EQ(reader->Error(), TableError::None);
}

// Texts that look like escapes, or hold control characters, come back as
// they were.
TEST(WorkbookReaderTest, XmlTextReadsBackUnchanged) {
  // "_x0041_" would come back as A if the writer left it alone, so its underscore has to be
  // escaped on the way out. "_x12_" has too few digits to be an escape. X'01' cannot stand in XML
  // as itself and has to travel as an escape.
  for (const std::string text : {"_x0041_", "a_x00e9_b_", "_x12_", "A&B<C>\r\x01_"}) {
    SCOPED_TRACE(text);
    const std::string xml = XmlText(text);
    EXPECT_EQ(XmlUnescape(xml.data(), xml.size()), text);
  }
}

// What openpyxl reads from a downloaded workbook, one line per cell:
// coordinate, Python type, value, number format; bold for the heading row.
// openpyxl rounds date-times to the millisecond (the workbook holds the
// microseconds: the round trip above gets them back).
std::string ReadWithOpenpyxl(const std::string &workbook) {
  // The script skips cells without a value, so a null field has no line in the result. Cells that
  // are not bold end in a blank after the number format, which the expected texts repeat.
  const std::string script = ::testing::TempDir() + "read_workbook.py";
  WriteWholeFile(script,
                 "import sys, openpyxl\n"
                 "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                 "for row in sheet.iter_rows():\n"
                 "    for c in row:\n"
                 "        if c.value is None: continue\n"
                 "        print(c.coordinate, type(c.value).__name__, repr(c.value), c.number_format,\n"
                 "              'bold' if c.font.b else '')\n");
  // Error output joins the normal output, so a Python failure appears in the text the test
  // compares and shows its cause.
  const std::string command = "/usr/bin/python3 " + script + " " + workbook + " 2>&1";
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

TEST_F(TableFilesTest, DownloadedWorkbookReadsBackInOpenpyxl) {
  CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8Bom};
  CurrentRequest.SaveFdf = kNo;
  std::vector<TemplateRecord> templates = TypesTemplates();
  // A packed field of 16 bytes has 31 digits and a sign, far more than the 15 digits or so a
  // floating-point number keeps. The field decides, not the value: the second record's 1.2345 is
  // written as text as well.
  templates.push_back(MakeTemplate(TF_HOST_PACKED, "BIG", 16, 4));
  Host().Templates = templates;
  // BIG: 31 digits, kept as text; the second record's NAME null.
  Host().Records = {NullMapRecord({Hex(kTypesRecords[0]), Hex("00112345678901234567890123400 37D")}, "0000000000"),
                    NullMapRecord({Hex(kTypesRecords[1]), Hex("0000000000000000000000000012345F")}, "0100000000")};
  // openpyxl goes by the extension.
  const std::string workbook = path + ".xlsx";
  CurrentRequest.PcFile = workbook;
  Download(kPcFileWorkbook, Host().Records);
  const std::string cells = ReadWithOpenpyxl(workbook);
  // Removed before the comparison; the text of its cells is all that is needed from here on.
  std::remove(workbook.c_str());
  // Values worth a look: there is no B3, since that NAME is null. I3 shows 2000-01-01 because
  // 23:59:59.999999 rounds up to the next millisecond. AMT -12.30 is the number -12.3 with a
  // format of two places.
  EXPECT_EQ(cells,
            "A1 str 'CUST' General bold\n"
            "B1 str 'NAME' General bold\n"
            "C1 str 'AMT' General bold\n"
            "D1 str 'PK' General bold\n"
            "E1 str 'BIN' General bold\n"
            "F1 str 'HEX' General bold\n"
            "G1 str 'DAT' General bold\n"
            "H1 str 'TIM' General bold\n"
            "I1 str 'TMS' General bold\n"
            "J1 str 'BIG' General bold\n"
            "A2 int 123 0 \n"
            "B2 str 'A\"B,;\xC3\xBC' General \n"
            "C2 float -12.3 0.00 \n"
            "D2 int 7 0 \n"
            "E2 float -0.05 0.00 \n"
            "F2 str '0AFF' General \n"
            "G2 datetime datetime.datetime(2024, 3, 1, 0, 0) yyyy\\-mm\\-dd \n"
            "H2 time datetime.time(13, 45) hh:mm:ss \n"
            "I2 datetime datetime.datetime(2024, 3, 1, 13, 45, 0, 123000) yyyy\\-mm\\-dd hh:mm:ss \n"
            "J2 str '-1123456789012345678901234.0037' General \n"
            "A3 int 0 0 \n"
            "C3 float 999.99 0.00 \n"
            "D3 int -99999 0 \n"
            "E3 float 327.67 0.00 \n"
            "F3 str '0010' General \n"
            "G3 datetime datetime.datetime(1999, 12, 31, 0, 0) yyyy\\-mm\\-dd \n"
            "H3 time datetime.time(0, 0) hh:mm:ss \n"
            "I3 datetime datetime.datetime(2000, 1, 1, 0, 0) yyyy\\-mm\\-dd hh:mm:ss \n"
            "J3 str '1.2345' General \n");
}

// Cells follow one another without references; only a cell after one left
// out (a null field) names its place, and trailing nulls write nothing.
TEST_F(TableFilesTest, WorkbookCellsNameTheirPlaceOnlyAfterAGap) {
  CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8Bom};
  CurrentRequest.SaveFdf = kNo;
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "A", 3), MakeTemplate(TF_HOST_ZONED, "B", 3),
                      MakeTemplate(TF_HOST_ZONED, "C", 3), MakeTemplate(TF_HOST_ZONED, "D", 3)};
  const char *digits = "F0F0F1 F0F0F2 F0F0F3 F0F0F4";
  // '1' marks a null: the first record has none, the second lacks B and D, the third A and B.
  Host().Records = {NullMapRecord({Hex(digits)}, "0000"), NullMapRecord({Hex(digits)}, "0101"),
                    NullMapRecord({Hex(digits)}, "1100")};
  Download(kPcFileWorkbook, Host().Records);
  const std::string workbook = ReadWholeFile(path);
  ZipReader zip;
  ASSERT_TRUE(zip.Open(workbook));
  std::string sheet;
  ASSERT_EQ(zip.Read(kWorkbookSheetPart, 1 << 20, &sheet), ZipReader::Status::Ok);
  const size_t rows = sheet.find("<row");
  ASSERT_NE(rows, std::string::npos);
  // In row 2 B is left out, so the next cell must say C2, and D at the end simply does not appear.
  // In row 3 C3 is named, and D follows it directly and needs no name.
  EXPECT_EQ(sheet.substr(rows, sheet.find("</sheetData>") - rows),
            "<row r=\"1\"><c s=\"5\"><v>1</v></c><c s=\"5\"><v>2</v></c><c s=\"5\"><v>3</v></c>"
            "<c s=\"5\"><v>4</v></c></row>"
            "<row r=\"2\"><c s=\"5\"><v>1</v></c><c r=\"C2\" s=\"5\"><v>3</v></c></row>"
            "<row r=\"3\"><c r=\"C3\" s=\"5\"><v>3</v></c><c s=\"5\"><v>4</v></c></row>");
  std::unique_ptr<TableReader> reader = WorkbookReader(workbook);
  // Read back, a gap inside a row is an empty text, but nulls at the end shorten the row: the
  // second has three cells, not four.
  const std::vector<std::vector<std::string>> expected = {{"1", "2", "3", "4"}, {"1", "", "3"}, {"", "", "3", "4"}};
  TableRow row;
  for (const std::vector<std::string> &texts : expected) {
    ASSERT_TRUE(reader->Next(&row));
    ASSERT_EQ(row.size(), texts.size());
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(row[k].Text, texts[k]) << k;
  }
  EXPECT_FALSE(reader->Next(&row));
}

// EBCDIC of PC characters (code page 437), blank-padded to `length`.
std::string Ebcdic(const std::string &oem, size_t length) {
  // `oem` must not be longer than `length`, since its characters are written into a string of
  // exactly that size. The casts to BYTE keep characters above X'7F' from becoming negative table
  // indexes.
  std::string out(length, static_cast<char>(charset::kOemToEbcdicTable[static_cast<BYTE>(' ')]));
  for (size_t k = 0; k < oem.size(); ++k)
    out[k] = static_cast<char>(charset::kOemToEbcdicTable[static_cast<BYTE>(oem[k])]);
  return out;
}

// A workbook of one sheet around `rows`, with shared strings when given.
std::string SheetWorkbook(const std::string &rows, const std::string &strings = std::string()) {
  std::vector<std::pair<std::string, std::string>> members = {
      {kWorkbookSheetPart, std::string("<?xml version=\"1.0\"?>\r\n<worksheet xmlns=\"") + kSpreadsheetNamespace +
                               "\"><sheetData>" + rows + "</sheetData></worksheet>"}};
  // Without shared strings the part is left out of the archive, as in a workbook that has inline
  // strings only.
  if (!strings.empty()) members.push_back({kSharedStringsPart, strings});
  return ArchiveOf(members);
}

// The heading row of CUST and NAME as inline strings, as openpyxl writes it.
const char kCustNameHeadings[] =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CUST</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>NAME</t></is></c></row>";

struct TextCellCase {
  const char *Name;
  const char *Cell;  // B2
  const char *Strings;
};

// Every way a workbook holds a text gives the same letters: inline strings
// (plain, with character references, in runs, with a phonetic reading),
// formula results and shared strings; UTF-8 throughout.
TEST_F(TableFilesTest, WorkbookTextsKeepEveryLetter) {
  // The last letters are always "ke", and the first is U+00C5 written in different ways. The
  // reading XY in the phonetic case must not reach the text, and in the formula case the result in
  // <v> counts, not the formula itself.
  const std::vector<TextCellCase> cases = {
      {"inline string, decimal reference", "<c r=\"B2\" t=\"inlineStr\"><is><t>&#197;ke</t></is></c>", ""},
      {"inline string, UTF-8", "<c r=\"B2\" t=\"inlineStr\"><is><t>\xC3\x85ke</t></is></c>", ""},
      {"inline string, hexadecimal reference", "<c r=\"B2\" t=\"inlineStr\"><is><t>&#xC5;ke</t></is></c>", ""},
      {"inline string in runs",
       "<c r=\"B2\" t=\"inlineStr\"><is><r><t>&#197;</t></r><r><rPr><b/></rPr><t>ke</t></r></is></c>", ""},
      {"inline string with a phonetic reading",
       "<c r=\"B2\" t=\"inlineStr\"><is><t>&#197;ke</t><rPh sb=\"0\" eb=\"1\"><t>XY</t></rPh></is></c>", ""},
      {"formula text", "<c r=\"B2\" t=\"str\"><f>\"\xC3\x85ke\"</f><v>&#197;ke</v></c>", ""},
      {"shared string", "<c r=\"B2\" t=\"s\"><v>0</v></c>", "<sst><si><t>&#197;ke</t></si></sst>"},
  };
  for (const TextCellCase &c : cases) {
    SetUp();
    SCOPED_TRACE(c.Name);
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 8)};
    PcFile(SheetWorkbook(std::string(kCustNameHeadings) + "<row r=\"2\"><c r=\"A2\"><v>7</v></c>" + c.Cell + "</row>",
                         c.Strings));
    ASSERT_EQ(Upload(kPcFileWorkbook), kRunCompleted);
    // U+00C5 is X'8F' in code page 437, from which Ebcdic() gives the host byte. CUST 7 becomes
    // 00007.
    EXPECT_EQ(Sent(), std::vector<std::string>{NullMapRecord({Hex("F0F0F0F0F7"), Ebcdic("\x8F"
                                                                                        "ke",
                                                                                        8)},
                                                             "00")});
    EXPECT_EQ(Shown(), std::vector<std::string>());
  }
}

// A workbook from openpyxl itself: inline strings with references, a
// boolean, a date and a formula it stores without a result.
TEST_F(TableFilesTest, WorkbookOfOpenpyxlUploads) {
  const std::string workbook = path + ".xlsx";
  const std::string script = ::testing::TempDir() + "write_workbook.py";
  WriteWholeFile(script,
                 "import sys, datetime, openpyxl\n"
                 "book = openpyxl.Workbook()\n"
                 "sheet = book.active\n"
                 "sheet.append(['CUST', 'NAME', 'DAT', 'FLAG', 'SUM'])\n"
                 "sheet.append([7, '\\u00c5ke \\u00fc', datetime.date(1900, 1, 1), True, '=A2+1'])\n"
                 "sheet.append([8, 'Bo', datetime.date(2024, 3, 1), 'T', 3])\n"
                 "book.save(sys.argv[1])\n");
  // The workbook is written by openpyxl before the upload; a status other than 0 means there is no
  // file to test.
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + workbook).c_str()), 0);
  CurrentRequest.PcFile = workbook;
  CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 8),
                      MakeTemplate(TF_HOST_DATE, "DAT", 10), MakeTemplate(TF_HOST_CHARACTER, "FLAG", 1),
                      MakeTemplate(TF_HOST_ZONED, "SUM", 3)};
  CurrentOptions.DateFormat = 5;  // ISO
  const long result = Upload(kPcFileWorkbook);
  // Put back before the assertion below, which could leave the test with the ISO date form still
  // set in the global options.
  CurrentOptions = TransferOptions();
  std::remove(workbook.c_str());
  ASSERT_EQ(result, kRunCompleted);
  // True becomes the text 1 in the character field FLAG, and the dates arrive in the host's ISO
  // form. SUM of the first record has no stored result and takes the default 000; in the second it
  // is the number 3.
  EXPECT_EQ(Sent(), (std::vector<std::string>{NullMapRecord({Hex("F0F0F0F0F7"),
                                                             Ebcdic("\x8F"
                                                                    "ke \x81",
                                                                    8),
                                                             Ebcdic("1900-01-01", 10), Ebcdic("1", 1), Hex("F0F0F0")},
                                                            "00000"),
                                              NullMapRecord({Hex("F0F0F0F0F8"), Ebcdic("Bo", 8),
                                                             Ebcdic("2024-03-01", 10), Ebcdic("T", 1), Hex("F0F0F3")},
                                                            "00000")}));
  // The formula stored no result.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Data for this field is missing.\r\nDefault values will be used.\r\n"
                                              "Record = 1, Field = SUM."});
}

struct DamagedSheetCase {
  const char *Name;
  std::string Sheet;    // the sheet part
  std::string Strings;  // the shared strings part, when there is one
};

// A sheet (or its shared strings) that is not well-formed to its end is
// refused like a damaged archive, whatever rows it read before: the host
// abandons the member, nothing is kept.
TEST_F(TableFilesTest, SheetThatIsNotWellFormedIsRefused) {
  // All but the document type and shared strings cases are built from the same head and rows, so
  // each differs from the accepted sheet in one fault. Row 3 refers to shared string 0, which
  // makes the strings part necessary.
  const std::string head = std::string("<worksheet xmlns=\"") + kSpreadsheetNamespace + "\"><sheetData>";
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>";
  const std::string whole = head + rows + "</sheetData></worksheet>";
  const std::string strings = "<sst><si><t>3</t></si></sst>";
  // The cuts are found by searching the text: before <v>2 leaves row 2 open, and three characters
  // into r="A2" ends inside the attribute's value. Several cases have all three rows intact and
  // break only afterwards, so reading the rows alone would not find the fault.
  const std::vector<DamagedSheetCase> cases = {
      {"cut inside row 2", whole.substr(0, whole.find("<v>2")), strings},
      {"cut inside a tag", whole.substr(0, whole.find("r=\"A2\"") + 3), strings},
      {"cut after the rows", head + rows + "</sheetData>", strings},
      {"cut before the rows end", head + rows, strings},
      {"end tag of another element", head + rows + "</sheetData></workbook>", strings},
      {"row closed twice", head + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></row>" + "</sheetData></worksheet>",
       strings},
      {"attribute without quotes", head + "<row r=1><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>", strings},
      {"second root", whole + "<worksheet/>", strings},
      {"document type", "<!DOCTYPE worksheet [<!ENTITY e \"1\">]>" + whole, strings},
      {"shared strings cut", whole, "<sst><si><t>3</t></si>"},
  };
  for (const DamagedSheetCase &c : cases) {
    SetUp();
    SCOPED_TRACE(c.Name);
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
    CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8};
    PcFile(ArchiveOf({{kWorkbookSheetPart, c.Sheet}, {kSharedStringsPart, c.Strings}}));
    EXPECT_EQ(Upload(kPcFileWorkbook), kRunFileError);
    // How many rows were read before the fault differs between the cases, so the record number in
    // the message is taken from the run's own counter plus one.
    EXPECT_EQ(Shown(), std::vector<std::string>{"PC file " + path +
                                                " cannot be read.\r\nA part of the workbook is damaged.\r\n"
                                                "Record = " +
                                                std::to_string(CurrentRun.RecordsTransferred + 1) + "."});
    EXPECT_EQ(Host().Abandoned, 1);
  }
  // The whole sheet, for comparison.
  SetUp();
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
  CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8};
  // The same rows with an XML declaration, a comment and a line end after the root. These are
  // allowed around the document, so all three records arrive and nothing is abandoned; the
  // refusals above are thus due to the faults.
  PcFile(ArchiveOf({{kWorkbookSheetPart, "<?xml version=\"1.0\"?><!-- a sheet -->" + whole + "\r\n"},
                    {kSharedStringsPart, strings}}));
  EXPECT_EQ(Upload(kPcFileWorkbook), kRunCompleted);
  EXPECT_EQ(Sent().size(), 3u);
  EXPECT_EQ(Host().Abandoned, 0);
}

struct XmlCase {
  const char *Text;
  bool WellFormed;
};

// The check of every byte, fed in pieces of every size.
TEST(XmlCheckerTest, TellsWholeDocumentsFromOthers) {
  // Names of the longest length taken, and one longer.
  const std::string longest(1024, 'n'), tooLong(1025, 'n');
  // The attribute's name is one longer than the limit and the document still counts as
  // well-formed: the limit holds for element names, which have to be kept to match the end tag.
  const std::string longestElement = "<" + longest + " " + tooLong + "=\"1\">x</" + longest + ">";
  const std::string tooLongStart = "<" + tooLong + "/>", tooLongEnd = "<a>x</" + tooLong + ">";
  // References are judged by form: &#x1F; passes, while &nbsp;, &#; and &#12a; do not. A '<' is
  // allowed inside CDATA but not in an attribute's value. A document type is refused outright, as
  // is anything but white space and comments after the root.
  const std::vector<XmlCase> cases = {
      {longestElement.c_str(), true},
      {tooLongStart.c_str(), false},
      {tooLongEnd.c_str(), false},
      {"<a/>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a b='1' c = \"x&amp;y\">t&#197;<b/><![CDATA[<]]>"
       "<!-- c --></a>\r\n",
       true},
      {"<x:a xmlns:x=\"u\"><x:b>1</x:b></x:a>", true},
      {"", false},
      {"<a>", false},
      {"<a></b>", false},
      {"<a><b></a></b>", false},
      {"<a b=\"1></a>", false},
      {"<a b=\"<\"/>", false},
      {"<a>&amp</a>", false},
      {"<a>&;</a>", false},
      {"<a>&nbsp;</a>", false},
      {"<a>&#;</a>", false},
      {"<a>&#x;</a>", false},
      {"<a>&#12a;</a>", false},
      {"<a b=\"&#x1F;&quot;&apos;&lt;&gt;\">&#65;</a>", true},
      {"<a/><b/>", false},
      {"text<a/>", false},
      {"<a/>text", false},
      {"<a><!-- open</a>", false},
      {"<a><![CDATA[ open</a>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<a b=\"1\"c=\"2\"/>", false},
      {"< a/>", false},
      {"<a></a >", true},
      {"<a></ a>", false},
      // Tags inside the root, of the plain form and of others.
      {"<a><b c=\"1\" d=\"x y\">t</b><e f=\"2\"/><g/></a>", true},
      {"<a><b c=\"1\"d=\"2\"/></a>", false},
      {"<a><b c=\"<\"/></a>", false},
      {"<a><b c=\"&amp;\" d='2' >x</b ></a>", true},
      {"<a><b></c></a>", false},
      {"<a><bc></b></a>", false},
      {"<a><b></bc></a>", false},
      {"<a><b></b></a></a>", false},
      {"<a><b/ ></a>", false},
      {"<a><b c=\"1\"></a>", false},
  };
  for (const XmlCase &c : cases) {
    const std::string text = c.Text;
    // The sizes run from single bytes to one more than the text, so a joint falls at each position
    // at some point. The answer may not depend on where the pieces end.
    for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
      SCOPED_TRACE(text + " in pieces of " + std::to_string(piece));
      XmlChecker xml;
      bool fed = true;
      for (size_t at = 0; at < text.size() && fed; at += piece)
        fed = xml.Feed(text.data() + at, std::min(piece, text.size() - at));
      // A fault can show in two ways: Feed() refuses a piece, or all pieces pass and Complete()
      // finds the document unfinished, as with "<a>". The empty text is never fed and fails by the
      // second.
      EXPECT_EQ(fed && xml.Complete(), c.WellFormed);
    }
  }
}

struct NoValueCase {
  const char *Name;
  const char *Cell;     // B2, for the field BAL (zoned 5,2, nullable)
  const char *Nulls;    // of CUST and BAL
  const char *Balance;  // the host bytes of BAL
};

// Cells that stand for no value give warning 168 and the field's default
// (null where it takes nulls); the record is sent.
TEST_F(TableFilesTest, CellsWithoutValueAreSaidAndDefaulted) {
  // The last two cases are the counterpart with real values: 12.5 becomes 01250 and the formula's
  // stored 14 becomes 01400, both with map 00. In the others BAL is null, with zeros in its bytes.
  const std::vector<NoValueCase> cases = {
      {"error cell", "<c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c>", "01", "F0F0F0F0F0"},
      {"formula without its result", "<c r=\"B2\"><f>A2*2</f></c>", "01", "F0F0F0F0F0"},
      {"formula with an empty result", "<c r=\"B2\"><f>A2*2</f><v></v></c>", "01", "F0F0F0F0F0"},
      {"shared string beyond the strings", "<c r=\"B2\" t=\"s\"><v>5</v></c>", "01", "F0F0F0F0F0"},
      {"string cell without its number", "<c r=\"B2\" t=\"s\"></c>", "01", "F0F0F0F0F0"},
      {"empty cell", "<c r=\"B2\" t=\"s\" s=\"1\"/>", "01", "F0F0F0F0F0"},
      {"boolean in a number field", "<c r=\"B2\" t=\"b\"><v>1</v></c>", "01", "F0F0F0F0F0"},
      {"number", "<c r=\"B2\"><v>12.5</v></c>", "00", "F0F1F2F5F0"},
      {"formula with its result", "<c r=\"B2\"><f>A2*2</f><v>14</v></c>", "00", "F0F1F4F0F0"},
  };
  for (const NoValueCase &c : cases) {
    SetUp();
    SCOPED_TRACE(c.Name);
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_ZONED, "BAL", 5, 2, TF_FLAG_HOST)};
    CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8};
    // The strings part has a single entry, so index 5 points past its end. The sheet's first row
    // is numbered 2, yet the message says record 1: records are counted as they come, not by the
    // row's number.
    PcFile(SheetWorkbook(std::string("<row r=\"2\"><c r=\"A2\"><v>7</v></c>") + c.Cell + "</row>",
                         "<sst><si><t>x</t></si></sst>"));
    ASSERT_EQ(Upload(kPcFileWorkbook), kRunCompleted);
    EXPECT_EQ(Sent(), std::vector<std::string>{NullMapRecord({Hex("F0F0F0F0F7"), Hex(c.Balance)}, c.Nulls)});
    // An empty cell is simply a null and gives no message. The other cells with map 01 held
    // something that could not be used, or lacked what they promised, and that has to be said.
    const bool said = std::string(c.Nulls) == "01" && std::string(c.Name) != "empty cell";
    EXPECT_EQ(Shown(), said ? std::vector<std::string>{"Data for this field is missing.\r\nDefault values will be "
                                                       "used.\r\nRecord = 1, Field = BAL."}
                            : std::vector<std::string>());
  }
}

// A CSV row shorter than the heading gives the fields it lacks no value,
// with the warning, also where the field takes nulls; an empty field is a
// null without one.
TEST_F(TableFilesTest, CsvRowShorterThanItsHeadingIsSaid) {
  // "7" ends before BAL, which is said; "7," has an empty BAL, which is a null without a word. In
  // the third case the empty field comes first and the row is complete.
  const struct {
    const char *Text;
    bool Said;
  } cases[] = {{"CUST,BAL\r\n7\r\n", true}, {"CUST,BAL\r\n7,\r\n", false}, {"BAL,CUST\r\n,7\r\n", false}};
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.Text);
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_ZONED, "BAL", 5, 2, TF_FLAG_HOST)};
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    PcFile(c.Text);
    ASSERT_EQ(Upload(kPcFileCsv), kRunCompleted);
    // All three send the same record, CUST 7 and a null BAL. Only the warning tells the short row
    // from the empty field.
    EXPECT_EQ(Sent(), std::vector<std::string>{NullMapRecord({Hex("F0F0F0F0F7"), Hex("F0F0F0F0F0")}, "01")});
    EXPECT_EQ(MessagesWith("Data for this field is missing."), c.Said ? 1u : 0u);
  }
}

// A heading that names a field already named stops the upload before any
// record, naming it.
TEST_F(TableFilesTest, HeadingNamedTwiceIsRefused) {
  for (char type : {kPcFileCsv, kPcFileWorkbook}) {
    SetUp();
    SCOPED_TRACE(type);
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 8)};
    // The second heading differs from the first in case, and in the workbook also by a leading
    // blank. Both have to count as the same name, and the message shows it without the blank.
    if (type == kPcFileCsv)
      PcFile("CUST,NAME,Cust\r\n1,A,2\r\n");
    else
      PcFile(
          SheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>CUST</t></is></c><c r=\"B1\" "
                        "t=\"inlineStr\"><is><t>NAME</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t> Cust</t></is>"
                        "</c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><v>2</v></c></row>"));
    EXPECT_EQ(Upload(type), kRunFileError);
    EXPECT_EQ(Shown(), std::vector<std::string>{"PC file " + path +
                                                " cannot be read.\r\nColumn heading Cust appears more than once.\r\n"
                                                "Record = 1."});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Host().Abandoned, 1);
  }
}

// Hexadecimal text follows one rule in every PC file type: upper-case
// digits in pairs; any other pair is X'00' with warning 169, once.
TEST_F(TableFilesTest, HexadecimalTextHasOneRule) {
  // Digits are taken two at a time. "0a1F" loses the pair 0a for its lower-case letter and keeps
  // 1F. "0A1" has half a pair at the end, and in "0A 1" the second pair begins with a blank; both
  // give 0A00.
  const struct {
    const char *Text;
    const char *Bytes;
    bool Untranslatable;
  } values[] = {{"0A1F", "0A1F", false},
                {"0a1F", "001F", true},
                {"0A1", "0A00", true},
                {"G01F", "001F", true},
                {"0A 1", "0A00", true}};
  for (const auto &v : values) {
    for (char type : {kPcFileCsv, kPcFileWorkbook, kPcFileBasicSequential}) {
      SetUp();
      SCOPED_TRACE(std::string(v.Text) + " type " + type);
      Host().Templates = {MakeTemplate(TF_HOST_HEX, "HEX", 2), MakeTemplate(TF_HOST_HEX, "HEX2", 2)};
      CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8};
      const std::string text = v.Text;
      if (type == kPcFileWorkbook) {
        PcFile(SheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text +
                             "</t></is></c><c r=\"B1\" "
                             "t=\"inlineStr\"><is><t>" +
                             text + "</t></is></c></row>"));
      } else if (type == kPcFileCsv) {
        PcFile(text + "," + text + "\r\n");
      } else {
        PcFile("\"" + text + "\",\"" + text + "\"\r\n");
        // The BASIC file is read with a description that gives each field 4 characters, two for
        // each of its 2 bytes. The two table types need none here.
        Description("PCFDF\r\nPCFT 3\r\nPCFL HEX 1 4\r\nPCFL HEX2 1 4\r\n");
      }
      ASSERT_EQ(Upload(type), kRunCompleted);
      ASSERT_EQ(Sent().size(), 1u);
      // The record begins with the null map, one byte for each of the two fields, so the data
      // start at offset 2 and are 2 + 2 bytes long.
      EXPECT_EQ(Sent()[0].substr(2, 4), Hex(v.Bytes) + Hex(v.Bytes));
      // Two fields with the same text: each warns once, however many of its pairs are bad.
      EXPECT_EQ(MessagesWith("Untranslatable character data found."), v.Untranslatable ? 2u : 0u);
    }
  }
}

// CSV numbers have the field's decimal places, as the host holds them;
// whole-number fields none.
TEST_F(TableFilesTest, CsvNumbersKeepTheFieldsDecimalPlaces) {
  const struct {
    int DecimalSeparator;
    const char *Expected;
  } cases[] = {{1, "1183.00;246.90;0.00;-0.50;-12;1200.00\r\n0.00;-246.91;5.00;0.05;0;0.00\r\n"},
               {2, "1183,00;246,90;0,00;-0,50;-12;1200,00\r\n0,00;-246,91;5,00;0,05;0;0,00\r\n"}};
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.DecimalSeparator);
    CurrentOptions.DecimalSeparator = c.DecimalSeparator;
    CurrentOptions.DecimalChar = c.DecimalSeparator == 2 ? ',' : '.';
    // With semicolons between the fields a decimal comma needs no quotes, so the two expected
    // texts differ in nothing but the decimal character.
    CurrentRequest.Table = {kNo, kCsvSemicolon, kCsvUtf8};
    CurrentRequest.SaveFdf = kNo;
    // BALANCE packed 9,2; AMT zoned 7,2; ZERO zoned 3,2; NEG packed 3,2;
    // WHOLE zoned 3; BIN binary 4,2.
    Host().Templates = {MakeTemplate(TF_HOST_PACKED, "BALANCE", 5, 2), MakeTemplate(TF_HOST_ZONED, "AMT", 7, 2),
                        MakeTemplate(TF_HOST_ZONED, "ZERO", 3, 2),     MakeTemplate(TF_HOST_PACKED, "NEG", 2, 2),
                        MakeTemplate(TF_HOST_ZONED, "WHOLE", 3),       MakeTemplate(TF_HOST_BINARY, "BIN", 4, 2)};
    // Traced: 000118300F with two places is 1183.00, 050D is -0.50, and X'0001D4C0' is 120000,
    // with two places 1200.00. In the second record F0F0F2F4F6F9D1 has the minus in its last zone
    // and gives -246.91.
    Download(kPcFileCsv, {NullMapRecord({Hex("000118300F F0F0F2F4F6F9F0 F0F0F0 050D F0F1D2 0001D4C0")}, "000000"),
                          NullMapRecord({Hex("000000000F F0F0F2F4F6F9D1 F5F0F0 005F F0F0F0 00000000")}, "000000")});
    EXPECT_EQ(ReadWholeFile(path), c.Expected);
    // And back: the same records.
    const std::vector<std::string> records = Host().Records;
    // The records were copied just above, before the fresh start, so that the upload can be
    // compared with them. Everything the upload needs is set again: options, table options and
    // templates.
    SetUp();
    CurrentOptions.DecimalSeparator = c.DecimalSeparator;
    CurrentOptions.DecimalChar = c.DecimalSeparator == 2 ? ',' : '.';
    CurrentRequest.Table = {kNo, kCsvSemicolon, kCsvUtf8};
    Host().Templates = {MakeTemplate(TF_HOST_PACKED, "BALANCE", 5, 2), MakeTemplate(TF_HOST_ZONED, "AMT", 7, 2),
                        MakeTemplate(TF_HOST_ZONED, "ZERO", 3, 2),     MakeTemplate(TF_HOST_PACKED, "NEG", 2, 2),
                        MakeTemplate(TF_HOST_ZONED, "WHOLE", 3),       MakeTemplate(TF_HOST_BINARY, "BIN", 4, 2)};
    PcFile(c.Expected);
    ASSERT_EQ(Upload(kPcFileCsv), kRunCompleted);
    EXPECT_EQ(Sent(), records);
  }
  CurrentOptions = TransferOptions();
}

struct SerialCase {
  BYTE Type;
  DateTimeValue Value;
  // -2 means that a serial must exist but its exact value is not compared; the way back to the
  // same date and time is then the only check.
  double Serial;  // -1: no serial holds it
};

// Serials of the 1900 date system, as spreadsheets number their days: the
// value back from each, and none for what a serial cannot hold exactly.
TEST(SpreadsheetSerialTest, FollowsThe1900DateSystem) {
  // The system counts a 29 February 1900 that never was, hence 59 for the 28th and 61 for 1 March.
  // Microseconds depend on the size of the number: near 45352 neighbouring doubles lie about 0.6
  // microseconds apart, near 2958465 about 40, so a late timestamp with microseconds has no exact
  // serial. The time 24:00:00 would be 1, which is outside a day.
  const std::vector<SerialCase> cases = {
      {TF_HOST_DATE, {1900, 1, 1}, 1},
      {TF_HOST_DATE, {1900, 2, 28}, 59},
      {TF_HOST_DATE, {1900, 3, 1}, 61},
      {TF_HOST_DATE, {2024, 3, 1}, 45352},
      {TF_HOST_DATE, {9999, 12, 31}, 2958465},
      {TF_HOST_DATE, {1899, 12, 31}, -1},
      {TF_HOST_DATE, {1582, 10, 15}, -1},
      {TF_HOST_DATE, {1, 1, 1}, -1},
      {TF_HOST_TIMESTAMP, {1900, 1, 1, 12, 0, 0, 0}, 1.5},
      {TF_HOST_TIMESTAMP, {2024, 3, 1, 13, 45, 0, 123456}, -2},
      {TF_HOST_TIMESTAMP, {9999, 12, 31, 23, 59, 59, 0}, -2},
      {TF_HOST_TIMESTAMP, {9999, 12, 31, 23, 59, 59, 999999}, -1},
      {TF_HOST_TIMESTAMP, {9999, 12, 31, 12, 0, 0, 1}, -1},  // a serial that large keeps no microseconds
      {TF_HOST_TIMESTAMP, {1, 1, 1, 0, 0, 0, 0}, -1},
      {TF_HOST_TIME, {0, 0, 0, 0, 0, 0, 0}, 0},
      {TF_HOST_TIME, {0, 0, 0, 18, 0, 0, 0}, 0.75},
      {TF_HOST_TIME, {0, 0, 0, 23, 59, 59, 0}, -2},
      {TF_HOST_TIME, {0, 0, 0, 24, 0, 0, 0}, -1},
  };
  for (const SerialCase &c : cases) {
    SCOPED_TRACE(IsoTemporalText(c.Type, c.Value));
    double serial = -1;
    const bool held = SpreadsheetSerial(c.Type, c.Value, &serial);
    EXPECT_EQ(held, c.Serial != -1);
    if (c.Serial >= 0) {
      EXPECT_EQ(serial, c.Serial);
    }
    DateTimeValue back;
    if (held) {
      ASSERT_TRUE(FromSpreadsheetSerial(c.Type, serial, &back));
      // Compared as ISO texts, which show the parts of the value down to the microsecond for
      // timestamps.
      EXPECT_EQ(IsoTemporalText(c.Type, back), IsoTemporalText(c.Type, c.Value));
    }
  }
  // Serials that stand for no date: day 0, and the 29 February 1900 the
  // system counts.
  DateTimeValue value;
  EXPECT_FALSE(FromSpreadsheetSerial(TF_HOST_DATE, 0, &value));
  EXPECT_FALSE(FromSpreadsheetSerial(TF_HOST_DATE, 60, &value));
  EXPECT_FALSE(FromSpreadsheetSerial(TF_HOST_TIMESTAMP, 60.5, &value));
  EXPECT_FALSE(FromSpreadsheetSerial(TF_HOST_TIME, 1, &value));
  // This lies less than a nanosecond before day 60. Rounded to microseconds it is day 60 itself,
  // which is no date, so it must not come out as some moment of 28 February.
  EXPECT_FALSE(FromSpreadsheetSerial(TF_HOST_TIMESTAMP, 59.99999999999999, &value));
  ASSERT_TRUE(FromSpreadsheetSerial(TF_HOST_TIMESTAMP, 59.5, &value));
  EXPECT_EQ(IsoTemporalText(TF_HOST_TIMESTAMP, value), "1900-02-28 12:00:00.000000");
  ASSERT_TRUE(FromSpreadsheetSerial(TF_HOST_TIMESTAMP, 61.25, &value));
  EXPECT_EQ(IsoTemporalText(TF_HOST_TIMESTAMP, value), "1900-03-01 06:00:00.000000");
}

// The edge values of dates, times and timestamps.
const DateTimeValue kEdgeDates[] = {{1, 1, 1},    {1582, 10, 15}, {1899, 12, 31}, {1900, 1, 1},   {1900, 2, 28},
                                    {1900, 3, 1}, {1940, 1, 1},   {1999, 12, 31}, {2039, 12, 31}, {9999, 12, 31}};
// Midnight is here both as 0 and as 24 hours. The two have to stay distinct on the way through a
// workbook, although 24:00:00 has no serial.
const DateTimeValue kEdgeTimes[] = {
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 12, 0, 0}, {0, 0, 0, 23, 59, 59}, {0, 0, 0, 24, 0, 0}};
const DateTimeValue kEdgeTimestamps[] = {{1, 1, 1, 0, 0, 0, 0},
                                         {1582, 10, 15, 0, 0, 0, 0},
                                         {1899, 12, 31, 23, 59, 59, 999999},
                                         {1900, 1, 1, 0, 0, 0, 0},
                                         {1900, 2, 28, 23, 59, 59, 999999},
                                         {1900, 3, 1, 0, 0, 0, 1},
                                         {2024, 3, 1, 13, 45, 0, 123456},
                                         {9000, 6, 30, 12, 0, 0, 1},
                                         {9999, 12, 31, 23, 59, 59, 0},
                                         {9999, 12, 31, 23, 59, 59, 999999}};

// The values of `values` that the host's form of `options` holds, as its
// texts (for the two-digit years only those of 1940 to 2039; for USA times
// only whole minutes).
std::vector<std::string> HostTexts(BYTE type, const std::vector<DateTimeValue> &values,
                                   const TransferOptions &options) {
  // Each value is written in the host's form and read back, and kept only if it returns unchanged.
  // With a two-digit year 1582 is written as 82 and would not come back as 1582, so it is dropped.
  // The order of the values is kept, and an empty text means the form cannot write the value.
  std::vector<std::string> texts;
  for (const DateTimeValue &v : values) {
    const std::string text = HostTemporalText(type, v, options);
    DateTimeValue back;
    if (!text.empty() && ReadHostTemporal(type, text.data(), text.size(), options, &back) &&
        IsoTemporalText(type, back) == IsoTemporalText(type, v))
      texts.push_back(text);
  }
  return texts;
}

struct FormCase {
  int DateFormat, DateSeparator, TimeFormat, TimeSeparator;
};

// Every host form of dates and times, with the edge values each holds,
// downloaded into a workbook and sent back: the same records. Dates and
// timestamps no serial holds exactly go as ISO texts.
TEST_F(TableFilesTest, EdgeDatesOfEveryHostFormComeBackFromAWorkbook) {
  // Each row is one combination of date format, date separator, time format and time separator,
  // run with and without a heading row.
  const std::vector<FormCase> forms = {{1, 1, 1, 1}, {2, 2, 1, 2}, {3, 3, 1, 5}, {4, 1, 2, 1},
                                       {5, 1, 3, 1}, {6, 1, 4, 1}, {7, 1, 5, 1}, {8, 1, 1, 3},
                                       {3, 5, 1, 4}, {9, 7, 6, 6}, {10, 1, 7, 1}};
  for (const FormCase &f : forms) {
    for (bool heading : {true, false}) {
      SetUp();
      CurrentOptions.DateFormat = f.DateFormat;
      CurrentOptions.DateSeparator = f.DateSeparator;
      CurrentOptions.TimeFormat = f.TimeFormat;
      CurrentOptions.TimeSeparator = f.TimeSeparator;
      const std::vector<std::string> dates =
          HostTexts(TF_HOST_DATE, {std::begin(kEdgeDates), std::end(kEdgeDates)}, CurrentOptions);
      const std::vector<std::string> times =
          HostTexts(TF_HOST_TIME, {std::begin(kEdgeTimes), std::end(kEdgeTimes)}, CurrentOptions);
      const std::vector<std::string> stamps =
          HostTexts(TF_HOST_TIMESTAMP, {std::begin(kEdgeTimestamps), std::end(kEdgeTimestamps)}, CurrentOptions);
      SCOPED_TRACE(dates[0] + " " + times[0] + (heading ? ", heading row" : ""));
      ASSERT_GE(dates.size(), 2u);
      ASSERT_GE(times.size(), 2u);
      // The field is as wide as the first text, so the texts of one form must all have the same
      // length.
      const size_t dateLength = dates[0].size(), timeLength = times[0].size();
      Host().Templates = {MakeTemplate(TF_HOST_DATE, "DAT", static_cast<WORD>(dateLength)),
                          MakeTemplate(TF_HOST_TIME, "TIM", static_cast<WORD>(timeLength)),
                          MakeTemplate(TF_HOST_TIMESTAMP, "TMS", 26)};
      std::vector<std::string> records;
      // As many records as the longest list has values; the shorter lists start over. With five
      // times, record k = 7 takes the time with index 2.
      for (size_t k = 0; k < std::max({dates.size(), times.size(), stamps.size()}); ++k)
        records.push_back(
            NullMapRecord({Ebcdic(dates[k % dates.size()], dateLength), Ebcdic(times[k % times.size()], timeLength),
                           Ebcdic(stamps[k % stamps.size()], 26)},
                          "000"));
      CurrentRequest.Table = {heading ? kYes : kNo, kCsvComma, kCsvUtf8Bom};
      CurrentRequest.SaveFdf = kNo;
      Download(kPcFileWorkbook, records);
      // Reads the workbook just written, without SetUp() in between, so the date options and
      // templates are still those of the download. No description was saved: the cells and the
      // host's fields have to be enough.
      ASSERT_EQ(Upload(kPcFileWorkbook), kRunCompleted);
      EXPECT_EQ(Sent(), records);
      EXPECT_EQ(Shown(), std::vector<std::string>());
    }
  }
  CurrentOptions = TransferOptions();
}

// What another reader shows of the edge values: the host's value for each
// serial, the ISO text where no serial holds it.
TEST_F(TableFilesTest, EdgeDatesReadInOpenpyxlAsTheHostHoldsThem) {
  CurrentOptions.DateFormat = 5;  // ISO
  CurrentRequest.Table = {kNo, kCsvComma, kCsvUtf8Bom};
  CurrentRequest.SaveFdf = kNo;
  Host().Templates = {MakeTemplate(TF_HOST_DATE, "DAT", 10), MakeTemplate(TF_HOST_TIMESTAMP, "TMS", 26)};
  const std::vector<std::string> dates =
      HostTexts(TF_HOST_DATE, {std::begin(kEdgeDates), std::end(kEdgeDates)}, CurrentOptions);
  const std::vector<std::string> stamps =
      HostTexts(TF_HOST_TIMESTAMP, {std::begin(kEdgeTimestamps), std::end(kEdgeTimestamps)}, CurrentOptions);
  // The lists are paired by index below, one date and one timestamp to a record, which needs equal
  // lengths.
  ASSERT_EQ(dates.size(), stamps.size());
  std::vector<std::string> records;
  for (size_t k = 0; k < dates.size(); ++k)
    records.push_back(NullMapRecord({Ebcdic(dates[k], 10), Ebcdic(stamps[k], 26)}, "00"));
  const std::string workbook = path + ".xlsx";
  CurrentRequest.PcFile = workbook;
  Download(kPcFileWorkbook, records);
  // The options are put back as soon as the download has used them, before any check of the
  // workbook.
  CurrentOptions = TransferOptions();
  const std::string cells = ReadWithOpenpyxl(workbook);
  std::remove(workbook.c_str());
  // B5 shows 1 March because 23:59:59.999999 on 28 February rounds up to the next millisecond, and
  // B6 loses its one microsecond the same way. B8 and B10 are texts, since doubles of that size
  // cannot hold single microseconds; B9, a whole second, can still be a date.
  EXPECT_EQ(cells,
            "A1 str '0001-01-01' General \n"
            "B1 str '0001-01-01 00:00:00.000000' General \n"
            "A2 str '1582-10-15' General \n"
            "B2 str '1582-10-15 00:00:00.000000' General \n"
            "A3 str '1899-12-31' General \n"
            "B3 str '1899-12-31 23:59:59.999999' General \n"
            "A4 datetime datetime.datetime(1900, 1, 1, 0, 0) yyyy\\-mm\\-dd \n"
            "B4 datetime datetime.datetime(1900, 1, 1, 0, 0) yyyy\\-mm\\-dd hh:mm:ss \n"
            "A5 datetime datetime.datetime(1900, 2, 28, 0, 0) yyyy\\-mm\\-dd \n"
            "B5 datetime datetime.datetime(1900, 3, 1, 0, 0) yyyy\\-mm\\-dd hh:mm:ss \n"
            "A6 datetime datetime.datetime(1900, 3, 1, 0, 0) yyyy\\-mm\\-dd \n"
            "B6 datetime datetime.datetime(1900, 3, 1, 0, 0) yyyy\\-mm\\-dd hh:mm:ss \n"
            "A7 datetime datetime.datetime(1940, 1, 1, 0, 0) yyyy\\-mm\\-dd \n"
            "B7 datetime datetime.datetime(2024, 3, 1, 13, 45, 0, 123000) yyyy\\-mm\\-dd hh:mm:ss \n"
            "A8 datetime datetime.datetime(1999, 12, 31, 0, 0) yyyy\\-mm\\-dd \n"
            "B8 str '9000-06-30 12:00:00.000001' General \n"
            "A9 datetime datetime.datetime(2039, 12, 31, 0, 0) yyyy\\-mm\\-dd \n"
            "B9 datetime datetime.datetime(9999, 12, 31, 23, 59, 59) yyyy\\-mm\\-dd hh:mm:ss \n"
            "A10 datetime datetime.datetime(9999, 12, 31, 0, 0) yyyy\\-mm\\-dd \n"
            "B10 str '9999-12-31 23:59:59.999999' General \n");
}

// One classification of the PC file types: the table types are the ones
// whose format is a table format, and each layout keeps its own shape.
TEST(PcFileTypeClassificationTest, EachTypeItsLayout) {
  // Both table types count as text but not as a line per record: in CSV a quoted cell may hold
  // line ends of its own. The two DOS random types have the same layout and differ by code alone.
  const struct {
    char Type;
    bool Table, Text, LinePerRecord, Columns, CommaSeparated, EntryPerField, BasicNumbers, HostForms;
    int RecordExtra;
  } cases[] = {
      {kPcFileAsciiText, false, true, true, true, false, false, false, false, 2},
      {kPcFileDosRandom, false, false, false, false, false, false, false, false, 0},
      {kPcFileBasicSequential, false, true, true, false, true, false, false, false, 2},
      {kPcFileBasicRandom, false, false, false, false, false, false, true, false, 0},
      {kPcFileDif, false, true, false, false, false, true, false, false, 11},
      {kPcFileNoConversion, false, false, false, false, false, false, false, true, 0},
      {kPcFileDosRandomType2, false, false, false, false, false, false, false, false, 0},
      {kPcFileCsv, true, true, false, false, false, false, false, false, 2},
      {kPcFileWorkbook, true, true, false, false, false, false, false, false, 32},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("type ") + c.Type);
    const PcFileFormat &format = PcFileFormatOf(c.Type);
    const PcFileLayout &l = format.Layout();
    // Looking a type up by its code must lead to the format that reports the same code, so no two
    // types share an entry by mistake.
    EXPECT_EQ(c.Type, format.Code());
    EXPECT_EQ(c.Table, IsTableFileType(c.Type));
    EXPECT_EQ(c.Text, l.Text);
    EXPECT_EQ(c.LinePerRecord, l.LinePerRecord);
    EXPECT_EQ(c.Columns, l.Columns);
    EXPECT_EQ(c.CommaSeparated, l.CommaSeparated);
    EXPECT_EQ(c.EntryPerField, l.EntryPerField);
    EXPECT_EQ(c.BasicNumbers, l.BasicNumbers);
    EXPECT_EQ(c.HostForms, l.HostForms);
    EXPECT_EQ(c.RecordExtra, l.RecordExtra);
  }
  // Codes that are no table type, among them a lower-case letter and the zero byte. They are
  // printed as numbers because the zero byte would not show as a character.
  for (const char unknown : {'0', '7', 'c', 'x', '\0'}) EXPECT_FALSE(IsTableFileType(unknown)) << int(unknown);
}

}  // namespace

}  // namespace tarn::program
