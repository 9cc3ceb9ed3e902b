// The screens of a download to the display against the scripted host: the
// heading and tab stops of the field table, each field's text, screens of at
// least 8192 characters ending with a whole record, the end of data, cancel,
// and a record too long for the buffer.
#include "display_screen.h"

#include "download_fixture.h"
#include "field_table.h"
#include "host_statements.h"
#include "program_state.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

class DisplayTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    PlainRecords();
    CurrentRequest.OutputDevice = kOutputDisplay;
  }
  // Opens the data statement as the display dialog does.
  void Open() {
    StartRun(CurrentRun);
    ASSERT_TRUE(OpenSelect(CurrentRun, nullptr, kPcFileAsciiText, StatementKind::Data, &CurrentRun.Calls));
    CurrentRun.Calls.Conversion = TF_CONV_NONE;
    ASSERT_TRUE(screen.Allocate());
  }
  DisplayScreen screen;
};

// CUST 123, NAME "ABC", AMT -12.30, PK 7, BIN -0.05, HEX 0A FF, and a
// field whose name is longer than its data.
TEST_F(DisplayTest, HeadingTabStopsAndFieldTexts) {
  Host().Templates = {MakeTemplate(TF_HOST_ZONED, "CUST", 5),        MakeTemplate(TF_HOST_CHARACTER, "NAME", 6),
                      MakeTemplate(TF_HOST_ZONED, "AMT", 5, 2),      MakeTemplate(TF_HOST_PACKED, "PK", 3),
                      MakeTemplate(TF_HOST_BINARY, "BIN", 2, 2),     MakeTemplate(TF_HOST_HEX, "HEX", 2),
                      MakeTemplate(TF_HOST_CHARACTER, "LONGNAME", 2)};
  Host().Records = {Hex("F0F0F1F2F3 C1C2C3404040 F0F1F2F3D0 00007F FFFB 0AFF C1C2")};
  CurrentOptions.DecimalChar = ',';
  Open();
  // PC lengths: 6, 6, 7, 6, 7, 4, 8 (LONGNAME widened from 2).
  EXPECT_EQ((std::vector<int>{32, 64, 100, 132, 168, 192}), DisplayTabStops(CurrentRun));
  EXPECT_EQ("  CUST\tNAME  \t    AMT\t    PK\t    BIN\tHEX \tLONGNAME\r\n", DisplayHeading(CurrentRun));
  EXPECT_EQ(ScreenEnd::Finished, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(TF_RC_END_OF_DATA, screen.LastCode());
  EXPECT_EQ("   123\tABC   \t -12,30\t     7\t  - ,05\t0AFF\tAB\r\n", std::string(screen.Text()));
  EXPECT_EQ(1, CurrentRun.RecordsTransferred);
}

// Records of 100 characters of text: a screen is the first record that
// reaches 8192 characters, then More brings the next; the last screen ends
// with the end of data. The host is asked for no record beyond the screen.
TEST_F(DisplayTest, ScreensOfAtLeast8192CharactersEndWithWholeRecords) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "T", 98)};
  for (int i = 0; i < 200; ++i) Host().Records.push_back(std::string(97, static_cast<char>('A' + i % 26)) + '.');
  Open();
  const size_t perScreen = (kDisplayChunk + 99) / 100;  // 82 records of 100 characters
  for (size_t expected : {perScreen, perScreen}) {
    ASSERT_EQ(ScreenEnd::Full, screen.Fill(CurrentRun, nullptr));
    EXPECT_EQ(expected * 100, screen.Length());
    EXPECT_EQ('\n', screen.Text()[screen.Length() - 1]);
    EXPECT_EQ('\0', screen.Text()[screen.Length()]);
    EXPECT_EQ(static_cast<size_t>(RecordCalls()), static_cast<size_t>(CurrentRun.RecordsTransferred));
  }
  EXPECT_EQ(ScreenEnd::Finished, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ((200 - 2 * perScreen) * 100, screen.Length());
  EXPECT_EQ(200, CurrentRun.RecordsTransferred);
  // After the end, a screen of nothing.
  EXPECT_EQ(ScreenEnd::Finished, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(0u, screen.Length());
}

TEST_F(DisplayTest, NoRecordsGivesAnEmptyScreen) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "T", 10)};
  Open();
  EXPECT_EQ(ScreenEnd::Finished, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(0u, screen.Length());
  EXPECT_EQ(TF_RC_END_OF_DATA, screen.LastCode());
}

TEST_F(DisplayTest, CancelStopsBeforeTheNextRecord) {
  Host().Templates = {MakeTemplate(TF_HOST_CHARACTER, "T", 10)};
  for (int i = 0; i < 50; ++i) Host().Records.push_back(std::string(10, 'x'));
  Host().BeforeRecord = [](size_t i) {
    if (i == 3) TransferCancelled = true;
  };
  Open();
  EXPECT_EQ(ScreenEnd::Cancelled, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(4, CurrentRun.RecordsTransferred);
  EXPECT_EQ(4 * 12u, screen.Length());
  TransferCancelled = false;
}

// 2000 hex fields of 2 bytes: a whole record is 10001 characters. After a
// short first record (7502 characters) the second does not fit the buffer
// and is cut.
TEST_F(DisplayTest, ARecordTooLongForTheBufferIsCut) {
  for (int i = 0; i < 2000; ++i) Host().Templates.push_back(MakeTemplate(TF_HOST_HEX, "H", 2));
  Host().Records = {std::string(3000, '\x11'), std::string(4000, '\x22'), std::string(4000, '\x33')};
  Open();
  ASSERT_EQ(ScreenEnd::Full, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(kDisplayBufferSize - 1, screen.Length());
  EXPECT_EQ('2', screen.Text()[screen.Length() - 1]);
  ASSERT_EQ(ScreenEnd::Full, screen.Fill(CurrentRun, nullptr));
  EXPECT_EQ(10001u, screen.Length());
  EXPECT_EQ(3, CurrentRun.RecordsTransferred);
}

// A hex field of 400 bytes is 800 characters of text, more than any number.
TEST_F(DisplayTest, ALongHexFieldIsShownWhole) {
  Host().Templates = {MakeTemplate(TF_HOST_HEX, "H", 400)};
  Host().Records = {std::string(400, '\xAB')};
  Open();
  EXPECT_EQ(ScreenEnd::Finished, screen.Fill(CurrentRun, nullptr));
  std::string expected;
  for (int i = 0; i < 400; ++i) expected += "AB";
  EXPECT_EQ(expected + "\r\n", std::string(screen.Text()));
}

}  // namespace

}  // namespace tarn::program
