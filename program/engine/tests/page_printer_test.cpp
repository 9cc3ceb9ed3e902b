// Printed downloads against the scripted host and a recording printer:
// headings, page breaks, long records wrapped or truncated, columns widened
// to the field names, and printers that cannot be used.
#include "page_printer.h"

#include "download_fixture.h"
#include "program_state.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

constexpr int kLineHeight = 10;

// A printer that keeps its pages as (line number, text) and can fail at
// any step.
class RecordingPrinter : public PrinterDevice {
 public:
  std::string Entry = "PDF,winspool,CUPS:PDF";
  bool OpenWorks = true, DocumentWorks = true;
  int FailingPage = -1;  // 0-based page whose start fails
  PrinterEntry Opened;
  size_t FontCharacters = 0;
  int FontLines = 0;
  std::vector<std::vector<std::pair<int, std::string>>> Pages;
  bool Ended = false, Aborted = false, Closed = false, Open_ = false;

  std::string DeviceEntry() override { return Entry; }
  bool Open(const PrinterEntry &printer) override {
    Opened = printer;
    return Open_ = OpenWorks;
  }
  void SelectFont(size_t characters, int lines) override {
    FontCharacters = characters;
    FontLines = lines;
  }
  int LineHeight() override { return kLineHeight; }
  bool StartDocument(const char *name) override {
    EXPECT_STREQ(kPrintDocumentName, name);
    return DocumentWorks;
  }
  bool StartPage() override {
    if (static_cast<int>(Pages.size()) == FailingPage) return false;
    Pages.emplace_back();
    return true;
  }
  void DrawText(int y, const char *text, size_t length) override {
    EXPECT_EQ(0, y % kLineHeight);
    Pages.back().emplace_back(y / kLineHeight, std::string(text, length));
  }
  bool EndPage() override { return true; }
  void EndDocument() override { Ended = true; }
  void AbortDocument() override { Aborted = true; }
  void Close() override {
    Closed = true;
    Open_ = false;
  }
};

class PrintTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    PlainRecords();
    device = RecordingPrinter();
    Printer = &pages;
    CurrentRequest.OutputDevice = kOutputPrinter;
    // NUMBER takes 4 columns as ASCII text and is widened to its name.
    Host().Templates = {MakeTemplate(TF_HOST_ZONED, "NUMBER", 3), MakeTemplate(TF_HOST_CHARACTER, "TEXT", 100),
                        MakeTemplate(TF_HOST_CHARACTER, "MORE", 30)};
  }
  void TearDown() override {
    Printer = nullptr;
    DownloadTest::TearDown();
  }
  // Record n: its number, 100 'a', 29 'b' and a 'c'.
  static std::string Record(int n) {
    std::string r = {static_cast<char>(0xF0 + n / 100 % 10), static_cast<char>(0xF0 + n / 10 % 10),
                     static_cast<char>(0xF0 + n % 10)};
    return r + std::string(100, 'a') + std::string(29, 'b') + 'c';
  }
  void Records(int count) {
    for (int i = 1; i <= count; ++i) Host().Records.push_back(Record(i));
  }
  void Options(long lineLength, char truncate, char headings, unsigned pageLength) {
    CurrentRequest.LineLength.Value = lineLength;
    CurrentRequest.TruncateRecords = truncate;
    CurrentRequest.PrintHeadings = headings;
    CurrentRequest.PageLength.Value = pageLength;
  }

  RecordingPrinter device;
  PagePrinter pages{device};
};

// NUMBER: 6 columns (widened to its name) + 2; TEXT: 100 + 2; MORE starts at 110.
const std::string kHeading = "NUMBER  TEXT" + std::string(98, ' ') + "MORE";

// The printed line of record n: 140 characters.
std::string Row(int n) {
  const std::string number = std::to_string(n);
  return std::string(6 - number.size(), ' ') + number + "  " + std::string(100, 'a') + "  " + std::string(29, 'b') +
         'c';
}

TEST_F(PrintTest, HeadingsOnEveryPageAndPageBreaks) {
  Options(230, kYes, kYes, 8);
  Records(9);
  ASSERT_EQ(kRunCompleted, Run(kPcFileDif));
  // Two blank lines, the heading, a blank line, data to line 7.
  ASSERT_EQ(3u, device.Pages.size());
  for (size_t p = 0; p < device.Pages.size(); ++p) {
    const auto &page = device.Pages[p];
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::make_pair(2, kHeading), page[0]) << "page " << p;
    for (size_t i = 1; i < page.size(); ++i) {
      const int record = static_cast<int>(p * 4 + i);
      EXPECT_EQ(static_cast<int>(3 + i), page[i].first);
      EXPECT_EQ(Row(record), page[i].second) << "page " << p << " line " << i;
    }
  }
  EXPECT_EQ(5u, device.Pages[0].size());
  EXPECT_EQ(2u, device.Pages[2].size());
  EXPECT_TRUE(device.Ended);
  EXPECT_TRUE(device.Closed);
  EXPECT_FALSE(device.Aborted);
  EXPECT_EQ("PDF", device.Opened.Name);
  EXPECT_EQ("winspool", device.Opened.Driver);
  EXPECT_EQ("CUPS:PDF", device.Opened.Port);
  EXPECT_EQ(kPcFileDif, CurrentRequest.PcFileType);
}

TEST_F(PrintTest, HeadingsOnTheFirstPageOnly) {
  Options(230, kYes, kNo, 8);
  Records(6);
  ASSERT_EQ(kRunCompleted, Run(kPcFileAsciiText));
  ASSERT_EQ(2u, device.Pages.size());
  EXPECT_EQ(std::make_pair(2, kHeading), device.Pages[0][0]);
  // Later pages: four blank lines, then the data.
  ASSERT_EQ(2u, device.Pages[1].size());
  EXPECT_EQ(4, device.Pages[1][0].first);
  EXPECT_EQ(Row(5), device.Pages[1][0].second);
}

// Records of 140 characters on 80-character lines: cut after 80, or
// continued on the next line with the fields where they belong in the record.
TEST_F(PrintTest, LongRecordsAreTruncatedOrWrapped) {
  struct Case {
    char truncate;
    std::vector<std::string> lines;
  };
  const std::string data = Row(1);
  const std::vector<Case> cases = {
      {kYes, {kHeading.substr(0, 80), data.substr(0, 80)}},
      {kNo, {kHeading.substr(0, 80), kHeading.substr(80), data.substr(0, 80), data.substr(80)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.truncate);
    ResetFakeProgram();
    SetUp();
    Options(80, c.truncate, kYes, 66);
    Records(1);
    ASSERT_EQ(kRunCompleted, Run(kPcFileAsciiText));
    ASSERT_EQ(1u, device.Pages.size());
    std::vector<std::string> printed;
    for (const auto &line : device.Pages[0]) printed.push_back(line.second);
    EXPECT_EQ(c.lines, printed);
  }
}

// Page length 6: the heading takes lines 2 and 3, the first record's first
// line is line 5, and its second line goes on the next page in its columns.
TEST_F(PrintTest, AWrappedRecordGoesOnInItsColumnsAfterAPageBreak) {
  Options(80, kNo, kYes, 6);
  Records(1);
  ASSERT_EQ(kRunCompleted, Run(kPcFileAsciiText));
  ASSERT_EQ(2u, device.Pages.size());
  const std::vector<std::pair<int, std::string>> first = {
      {2, kHeading.substr(0, 80)}, {3, kHeading.substr(80)}, {5, Row(1).substr(0, 80)}};
  const std::vector<std::pair<int, std::string>> second = {
      {2, kHeading.substr(0, 80)}, {3, kHeading.substr(80)}, {5, Row(1).substr(80)}};
  EXPECT_EQ(first, device.Pages[0]);
  EXPECT_EQ(second, device.Pages[1]);
  EXPECT_EQ(80u, device.FontCharacters);
  EXPECT_EQ(6, device.FontLines);
}

// Records that exactly fill their last page end the document there: no
// page is started that nothing would be printed on. Page length 8 holds
// four records on every page, with or without the later headings.
TEST_F(PrintTest, RecordsThatFillTheLastPageEndTheDocument) {
  struct Case {
    char headings, truncate;
    long lineLength;
    int records;
    size_t pages, linesOnLastPage;
  };
  const Case cases[] = {
      {kYes, kYes, 230, 4, 1, 5},
      {kYes, kYes, 230, 8, 2, 5},
      {kYes, kYes, 230, 9, 3, 2},
      {kNo, kYes, 230, 8, 2, 4},
      {kNo, kYes, 230, 5, 2, 1},
      // Wrapped, page length 9: heading and records take two lines each, two
      // records fill a page.
      {kYes, kNo, 80, 2, 1, 6},
      {kYes, kNo, 80, 3, 2, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, headings " + c.headings + ", line " +
                 std::to_string(c.lineLength));
    ResetFakeProgram();
    SetUp();
    Options(c.lineLength, c.truncate, c.headings, c.lineLength == 80 ? 9 : 8);
    Records(c.records);
    ASSERT_EQ(kRunCompleted, Run(kPcFileAsciiText));
    ASSERT_EQ(c.pages, device.Pages.size());
    EXPECT_EQ(c.linesOnLastPage, device.Pages.back().size());
    EXPECT_TRUE(device.Ended);
  }
}

TEST_F(PrintTest, NoRecordsPrintsTheHeading) {
  Options(230, kYes, kYes, 66);
  ASSERT_EQ(kRunCompleted, Run(kPcFileAsciiText));
  ASSERT_EQ(1u, device.Pages.size());
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{2, kHeading}}), device.Pages[0]);
  ASSERT_EQ(1u, Program().Messages.size());
  EXPECT_EQ(FakeText(163), Program().Messages[0].Text);
}

// A printer that cannot be used ends the run quietly, its statement closed
// and its device context released; a page that fails stops the run.
TEST_F(PrintTest, PrinterThatCannotBeUsedEndsTheRunQuietly) {
  struct Case {
    const char *name;
    std::function<void(RecordingPrinter &)> arrange;
    bool closed;  // a device context was made and released
    size_t recordCalls;
  };
  const std::vector<Case> cases = {
      {"no printer in WIN.INI", [](RecordingPrinter &d) { d.Entry = ",,,"; }, false, 0},
      {"no port", [](RecordingPrinter &d) { d.Entry = "PDF,winspool"; }, false, 0},
      {"no device context", [](RecordingPrinter &d) { d.OpenWorks = false; }, false, 0},
      {"document refused", [](RecordingPrinter &d) { d.DocumentWorks = false; }, true, 0},
      {"first page refused", [](RecordingPrinter &d) { d.FailingPage = 0; }, true, 0},
      // The fifth record is the first that needs the second page.
      {"second page refused", [](RecordingPrinter &d) { d.FailingPage = 1; }, true, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResetFakeProgram();
    SetUp();
    Options(230, kYes, kYes, 8);
    Records(20);
    c.arrange(device);
    EXPECT_EQ(kRunNotCompleted, Run(kPcFileAsciiText));
    EXPECT_TRUE(Program().Messages.empty());
    EXPECT_EQ(0, Host().OpenStatements);
    EXPECT_EQ(c.closed, device.Closed);
    EXPECT_FALSE(device.Open_);
    EXPECT_FALSE(device.Ended);
    EXPECT_EQ(c.recordCalls, static_cast<size_t>(RecordCalls()));
    EXPECT_FALSE(Said(FakeText(146)));
  }
}

TEST(PrinterEntry, SplitsNameDriverAndPort) {
  struct Case {
    const char *device;
    bool ok;
    const char *name, *driver, *port;
  };
  const Case cases[] = {
      {"PDF,winspool,CUPS:PDF", true, "PDF", "winspool", "CUPS:PDF"},
      {"HP LaserJet III,HPPCL5A,LPT1:", true, "HP LaserJet III", "HPPCL5A", "LPT1:"},
      {"HP LaserJet III, HPPCL5A LPT1:", true, "HP LaserJet III", "HPPCL5A", "LPT1:"},
      {"Printer,driver,LPT1:,15,45", true, "Printer", "driver", "LPT1:"},
      {",,,", false, "", "", ""},
      {"", false, "", "", ""},
      {"PDF", false, "", "", ""},
      {"PDF,winspool", false, "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.device);
    PrinterEntry entry;
    ASSERT_EQ(c.ok, SplitPrinterEntry(c.device, &entry));
    if (!c.ok) continue;
    EXPECT_EQ(c.name, entry.Name);
    EXPECT_EQ(c.driver, entry.Driver);
    EXPECT_EQ(c.port, entry.Port);
  }
}

}  // namespace

}  // namespace tarn::program
