// CSV files and workbooks: downloads and uploads through the scripted host,
// the CSV text as written, the heading row, bad files, and a workbook read
// back by an independent reader (Python's openpyxl).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "charset.h"
#include "download_run.h"
#include "table_formats.h"
#include "table_readers.h"
#include "upload_fixture.h"
#include "workbook_parts.h"
#include "zip_archive.h"

namespace tarn::program {

namespace {

// CUST zoned 5, NAME character 8 (nullable), AMT zoned 5,2, PK packed 3,
// BIN binary 2,2, HEX hex 2, DAT date, TIM time, TMS timestamp, in the
// default forms of the options (MDY with '-', HMS with ':').
std::vector<TemplateRecord> TypesTemplates() {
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

class TableFilesTest : public UploadTest {
 protected:
  // The host's translation tables: national characters, quotes, separators.
  void SetUp() override {
    UploadTest::SetUp();
    std::memcpy(EbcdicToAsciiTable, charset::kEbcdicToOemTable, 256);
    std::memcpy(AsciiToEbcdicTable, charset::kOemToEbcdicTable, 256);
  }
  void Download(char type, const std::vector<std::string> &records) {
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Download;
    r.PcFileType = type;
    r.ReplaceFile = kYes;
    Host().Records = records;
    ASSERT_EQ(RunDownload(nullptr), kRunCompleted);
  }
  long Upload(char type) {
    TransferRequest &r = CurrentRequest;
    r.Direction = Direction::Upload;
    r.PcFileType = type;
    return RunUpload(nullptr);
  }
  // With the null map the second record's blank NAME is null: a null and
  // an empty text are both an empty cell.
  std::vector<std::string> TypesRecords(bool nullMap) {
    if (!nullMap) return {Hex(kTypesRecords[0]), Hex(kTypesRecords[1])};
    return {NullMapRecord({Hex(kTypesRecords[0])}, "000000000"), NullMapRecord({Hex(kTypesRecords[1])}, "010000000")};
  }
  // A CSV upload of `text` into CUST zoned 5, NAME character 8, AMT zoned 5,2.
  long UploadCsv(const std::string &text) {
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5), MakeTemplate(TF_HOST_CHARACTER, "NAME", 8),
                        MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2)};
    PcFile(text);
    return Upload(kPcFileCsv);
  }
};

struct TableCase {
  char Type;
  TableOptions Table;
  int DecimalSeparator;  // 1 period, 2 comma
};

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
      CurrentOptions.DecimalSeparator = c.DecimalSeparator;
      CurrentOptions.DecimalChar = c.DecimalSeparator == 2 ? ',' : '.';
      CurrentRequest.Table = c.Table;
      CurrentRequest.SaveFdf = kYes;
      Host().Templates = TypesTemplates();
      SCOPED_TRACE(std::string("type ") + c.Type + " options " + c.Table.HeadingRow + c.Table.Separator +
                   c.Table.Encoding + (nullMap ? " null map" : " plain"));
      const std::vector<std::string> records = TypesRecords(nullMap);
      Download(c.Type, records);
      CurrentRequest.Table = TableOptions();  // the description tells them
      CurrentRequest.UseFdf = kYes;
      ASSERT_EQ(Upload(kPcFileAsciiText), kRunCompleted);
      EXPECT_EQ(Sent(), records);
      EXPECT_EQ(Shown(), std::vector<std::string>());
      EXPECT_EQ(CurrentRequest.PcFileType, c.Type);
    }
  }
  CurrentOptions = TransferOptions();
}

TEST_F(TableFilesTest, CsvTextIsQuotedWithIsoDatesAndCrLf) {
  CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8Bom};
  CurrentRequest.SaveFdf = kNo;
  Host().Templates = TypesTemplates();
  Download(kPcFileCsv, TypesRecords(true));
  EXPECT_EQ(ReadWholeFile(path),
            "\xEF\xBB\xBF"
            "CUST,NAME,AMT,PK,BIN,HEX,DAT,TIM,TMS\r\n"
            "123,\"A\"\"B,;\xC3\xBC\",-12.3,7,-0.05,0AFF,2024-03-01,13:45:00,2024-03-01 13:45:00.123456\r\n"
            "0,,999.99,-99999,327.67,0010,1999-12-31,00:00:00,1999-12-31 23:59:59.999999\r\n");
}

TEST_F(TableFilesTest, HeadingRowMatchesFieldsInAnyOrderAndDefaultsTheMissing) {
  ASSERT_EQ(UploadCsv("amt,Cust\r\n1.5,42\r\n-2,7"), kRunCompleted);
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
    SetUp();
    SCOPED_TRACE(c.Name);
    CurrentRequest.Table = {kYes, kCsvComma, kCsvUtf8};
    const long result = UploadCsv(c.Text);
    EXPECT_EQ(result == kRunCompleted, c.Completed);
    EXPECT_EQ(Sent().size(), c.Sent);
    EXPECT_EQ(MessagesWith(c.Message), 1u);
    if (!c.Completed) {
      EXPECT_EQ(Host().Abandoned, 1);
    }
  }
}

TEST_F(TableFilesTest, WorkbookThatIsNoZipIsRefused) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
  PcFile("CUST\r\n1\r\n");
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

// A sheet takes SheetRowLimit rows, the heading row among them: the limit
// itself fits, one row more fails the run with the limit's message; when
// the count announced the records, before any record is received.
TEST_F(TableFilesTest, DownloadOfMoreRowsThanASheetHoldsFails) {
  struct Limit {
    Limit() { SheetRowLimit = 3; }
    ~Limit() { SheetRowLimit = kSheetRows; }
  } limit;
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
    GetRecordCount = c.Counted;
    char count[9];
    std::snprintf(count, sizeof count, "%08zX", c.Records);
    Host().CountRecords = {Hex(count)};
    const long result = RunDownload(nullptr);
    if (c.Fits) {
      EXPECT_EQ(result, kRunCompleted);
      EXPECT_EQ(Shown(), std::vector<std::string>());
      const std::string workbook = ReadWholeFile(path);
      std::unique_ptr<TableReader> reader = WorkbookReader(workbook);
      TableRow row;
      size_t rows = 0;
      while (reader->Next(&row)) ++rows;
      EXPECT_EQ(rows, 3u);
    } else {
      EXPECT_EQ(result, kRunFileError);
      EXPECT_EQ(Shown(), std::vector<std::string>{"PC file " + path +
                                                  " cannot be written.\r\nA workbook sheet holds at most 3 rows, "
                                                  "the heading row among them."});
      EXPECT_EQ(CurrentRun.RecordsTransferred, c.Counted ? 0 : 4 - c.Heading);
    }
  }
}

// Sets the compressed size the central directory records for `member`.
void RecordCompressedSize(std::string &archive, const std::string &member, uint32_t size) {
  auto at = [&](size_t offset, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(archive[offset + k]);
    return v;
  };
  const size_t end = archive.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  for (size_t entry = at(end + 16, 4); archive.compare(entry, 4, "PK\x01\x02") == 0;
       entry += 46 + at(entry + 28, 2) + at(entry + 30, 2) + at(entry + 32, 2)) {
    if (archive.compare(entry + 46, at(entry + 28, 2), member) != 0) continue;
    for (int k = 0; k < 4; ++k) archive[entry + 20 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
    return;
  }
  FAIL() << member << " is not in the archive";
}

// An archive of the members (name, bytes) in order.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>> &members) {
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
  uint32_t seed = 12345;
  for (char &c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  return bytes;
}

// A workbook whose sheet data end before their deflate stream does: the
// upload stops with the workbook's message and sends nothing.
TEST_F(TableFilesTest, WorkbookWithSheetCutShortIsRefused) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5)};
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
  ASSERT_LT(archive.size(), 4096u);
  ZipReader reader;
  ASSERT_TRUE(reader.Open(archive));
  std::string out;
  EXPECT_EQ(reader.Read("big", 1 << 20, &out), ZipReader::Status::Ok);
  EXPECT_EQ(out, zeros);
  EXPECT_EQ(reader.Read("big", (1 << 20) - 1, &out), ZipReader::Status::TooLarge);
  EXPECT_EQ(reader.Read("other", 1 << 20, &out), ZipReader::Status::Missing);
  RecordCompressedSize(archive, "big", 1000);
  ASSERT_TRUE(reader.Open(archive));
  EXPECT_EQ(reader.Read("big", 1 << 20, &out), ZipReader::Status::Damaged);
  EXPECT_FALSE(reader.Open("PK not an archive"));
}

// Data that end before their deflate stream: the reader takes all of them
// in a first piece, and the next piece finds nothing more to inflate.
TEST(ZipArchiveTest, MemberCutShortIsDamaged) {
  const std::string noise = Incompressible(1 << 16);
  std::string archive = ArchiveOf({{"noise", noise}});
  ASSERT_GT(archive.size(), noise.size());
  RecordCompressedSize(archive, "noise", 1000);
  ZipReader reader;
  ASSERT_TRUE(reader.Open(archive));
  ZipMemberStream stream;
  ASSERT_EQ(reader.Stream("noise", &stream), ZipReader::Status::Ok);
  std::string out;
  ASSERT_GT(stream.Read(out, 1 << 16), 0);
  EXPECT_EQ(stream.Read(out, 1 << 16), -1);
  EXPECT_EQ(out, noise.substr(0, out.size()));
  std::string whole;
  EXPECT_EQ(reader.Read("noise", 1 << 16, &whole), ZipReader::Status::Damaged);
}

// A workbook as other programs write it: rich text and inline strings,
// cells left out or without their reference, a row without cells.
TEST(WorkbookReaderTest, ReadsTheCellsOfOtherWriters) {
  const std::string strings =
      "<sst><si><r><t>CU</t></r><r><rPr/><t xml:space=\"preserve\">ST</t></r></si><si><t>A&amp;B_x000D_</t></si></sst>";
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\">"
      "<is><t>x&lt;y</t></is></c></row><row r=\"2\"/><row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c>"
      "<c r=\"D3\" s=\"2\"><v>45352.5</v></c><c t=\"str\"><v>f</v></c></row></sheetData></worksheet>";
  const std::string archive = ArchiveOf({{kSharedStringsPart, strings}, {kWorkbookSheetPart, sheet}});
  std::unique_ptr<TableReader> reader = WorkbookReader(archive);
  TableRow row;
  ASSERT_TRUE(reader->Next(&row));
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].Text, "CUST");
  EXPECT_EQ(row[1].Text, "");
  EXPECT_EQ(row[2].Text, "x<y");
  ASSERT_TRUE(reader->Next(&row));
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1].Text, "A&B\r");
  EXPECT_FALSE(row[1].Number);
  EXPECT_EQ(row[3].Text, "45352.5");
  EXPECT_TRUE(row[3].Number);
  EXPECT_EQ(row[4].Text, "f");
  EXPECT_FALSE(reader->Next(&row));
  EXPECT_EQ(reader->Error(), TableError::None);
}

// Texts that look like escapes, or hold control characters, come back as
// they were.
TEST(WorkbookReaderTest, XmlTextReadsBackUnchanged) {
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
  const std::string script = ::testing::TempDir() + "read_workbook.py";
  WriteWholeFile(script,
                 "import sys, openpyxl\n"
                 "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                 "for row in sheet.iter_rows():\n"
                 "    for c in row:\n"
                 "        if c.value is None: continue\n"
                 "        print(c.coordinate, type(c.value).__name__, repr(c.value), c.number_format,\n"
                 "              'bold' if c.font.b else '')\n");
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
  std::remove(workbook.c_str());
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

}  // namespace

}  // namespace tarn::program
