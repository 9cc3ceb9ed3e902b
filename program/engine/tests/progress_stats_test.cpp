// Statistics of a run on a clock the test moves, and the log summary.
#include "progress_stats.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "download_run.h"
#include "fake_program.h"
#include "output_sink.h"
#include "program_state.h"
#include "resource_ids.h"
#include "run_ui.h"

namespace tarn::program {

namespace {

// Checks the statistics of a run by recording what they tell a dialog, on a clock that moves when
// a test sets it. The fixture installs this UI, At sets the clock and the run's counts and then
// refreshes, and the tests read back texts, enabled controls and the gauge. The counts live in the
// shared CurrentRun, so StatsStart, the refreshes, StatsEnd and LogSummary have to run in that
// order. Log lines are read from the fake program instead of the dialog.
class DialogUi : public RunUi {
 public:
  double Clock = 1000.0;
  std::map<int, std::string> Texts;
  std::set<int> Enabled, Disabled;
  // Stays -1 until a position is set, which is how a test sees that a run of unknown size leaves
  // the gauge alone.
  int GaugePosition = -1;
  Colour BarColour = 0;
  void SetItemText(HWND, int control, const char *text) override { Texts[control] = text; }
  // A control sits in at most one of the two sets, by its latest call; in neither, it was never
  // enabled or disabled.
  void EnableItem(HWND, int control, bool enable) override {
    (enable ? Enabled : Disabled).insert(control);
    (enable ? Disabled : Enabled).erase(control);
  }
  void SetGaugeBarColour(HWND, int, Colour colour) override { BarColour = colour; }
  void SetGaugePosition(HWND, int, int position) override { GaugePosition = position; }
  double Now() override { return Clock; }
  // Counts seconds from midnight with no time zone, so clock 1000 reads 00:16:40 on every machine.
  ClockTime LocalTime(double seconds) override {
    const long s = static_cast<long>(seconds) % 86400;
    return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
  }
  bool Has(int control) const { return Texts.count(control) != 0; }
  // "(none)" tells a control that was never written from one that was cleared with an empty text.
  std::string Text(int control) const { return Has(control) ? Texts.at(control) : "(none)"; }
};

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeProgram();
    InstallRunUi(&ui);
    CurrentRun.BytesTransferred = CurrentRun.RecordsTransferred = 0;
  }
  // The UI is a member of the fixture, so its pointer has to be withdrawn before the fixture is
  // destroyed.
  void TearDown() override { InstallRunUi(nullptr); }
  void At(double t, int64_t records, int64_t bytes) {
    ui.Clock = t;
    CurrentRun.RecordsTransferred = records;
    CurrentRun.BytesTransferred = bytes;
    StatsRefresh(CurrentRun, nullptr);
  }
  DialogUi ui;
};

TEST_F(StatsTest, UnknownSizeShowsCountsAndRatesFromTheStart) {
  // -1 marks both totals as unknown, so no gauge, record count or estimated finish appears.
  CurrentRun.RecordCount = CurrentRun.EstimatedBytes = -1;
  StatsStart(CurrentRun, nullptr);
  EXPECT_EQ(ui.Text(IDC_ST_ACT_START), "00:16:40");
  EXPECT_TRUE(ui.Enabled.count(IDC_ST_RECORDS_DONE));
  EXPECT_FALSE(ui.Enabled.count(IDC_ST_GAUGE));
  EXPECT_FALSE(ui.Has(IDC_ST_RECORD_COUNT));

  At(1001.5, 50, 5000);
  // 1.5 seconds have passed; the fraction is cut, not rounded.
  EXPECT_EQ(ui.Text(IDC_ST_ACT_TOTAL), "00:00:01");
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_DONE), "        50");
  EXPECT_EQ(ui.Text(IDC_ST_BYTES_DONE), "      5000");
  At(1002.5, 100, 10000);
  EXPECT_FALSE(ui.Has(IDC_ST_BYTES_PER_SECOND));  // no rates in the first two refreshes
  At(1002.9, 120, 12000);                         // within a second: nothing
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_DONE), "       100");

  At(1003.5, 150, 15000);  // 3.5 s from the start
  // All four rates are cut to whole numbers: 150 / 3.5 = 42.86 gives 42, and 150 * 60 / 3.5 =
  // 2571.4 gives 2571. The minute rate comes from the unrounded value, as 42 * 60 would be 2520.
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_PER_SECOND), "      42");
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_PER_MINUTE), "    2571");
  EXPECT_EQ(ui.Text(IDC_ST_BYTES_PER_SECOND), "    4285");
  EXPECT_EQ(ui.Text(IDC_ST_BYTES_PER_MINUTE), "  257142");
  EXPECT_FALSE(ui.Has(IDC_ST_EST_FINISH));
  EXPECT_EQ(ui.GaugePosition, -1);
}

TEST_F(StatsTest, CountedRunEstimatesAndFallsBackToBytes) {
  CurrentRun.RecordCount = 100;
  CurrentRun.EstimatedBytes = 10000;
  StatsStart(CurrentRun, nullptr);
  EXPECT_TRUE(ui.Enabled.count(IDC_ST_GAUGE));
  EXPECT_TRUE(ui.Enabled.count(IDC_ST_EST_REMAINING));
  EXPECT_EQ(ui.BarColour, RgbColour(0, 0, 255));
  EXPECT_EQ(ui.GaugePosition, 0);
  EXPECT_EQ(ui.Text(IDC_ST_RECORD_COUNT), "       100");
  EXPECT_EQ(ui.Text(IDC_ST_BYTE_SIZE), "     10000");

  At(1001, 10, 1000);
  EXPECT_EQ(ui.GaugePosition, 10);
  At(1002, 20, 2000);  // rate base: here, far from the end
  At(1003, 30, 3000);
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_PER_SECOND), "      10");
  // At 10 records a second, 100 records take 10 seconds: finish at 1000 + 10 = 1010, with 7 left
  // at 1003.
  EXPECT_EQ(ui.Text(IDC_ST_EST_FINISH), "00:16:50");
  EXPECT_EQ(ui.Text(IDC_ST_EST_TOTAL), "00:00:10");
  EXPECT_EQ(ui.Text(IDC_ST_EST_REMAINING), "00:00:07");

  // More records than counted: the count goes, the bytes estimate remains.
  ui.Texts.erase(IDC_ST_EST_TOTAL);
  At(1004, 120, 4000);
  EXPECT_EQ(CurrentRun.RecordCount, -1);
  EXPECT_EQ(ui.Text(IDC_ST_RECORD_COUNT), "");
  EXPECT_EQ(ui.Text(IDC_ST_EST_TOTAL), "00:00:10");  // 10000 bytes at 1000 a second

  ui.Clock = 1005;
  CurrentRun.BytesTransferred = 5000;
  StatsEnd(CurrentRun, nullptr);
  EXPECT_FALSE(CurrentRun.Stats.Active);
  EXPECT_EQ(ui.GaugePosition, 100);
  EXPECT_EQ(ui.Text(IDC_ST_ACT_FINISH), "00:16:45");
  EXPECT_EQ(ui.Text(IDC_ST_EST_FINISH), "");
  EXPECT_TRUE(ui.Disabled.count(IDC_ST_EST_REMAINING));
  // 120 records in 5 seconds. Measured from the rate base at 1002 it would be (120 - 20) / 3 = 33.
  EXPECT_EQ(ui.Text(IDC_ST_RECORDS_PER_SECOND), "      24");  // the whole run

  LogSummary(CurrentRun);
  EXPECT_EQ(Program().Log,
            "\r\nTotal time 00:00:05.000\r\nNumber of bytes transferred: 5000\r\n"
            "Number of records transferred: 120\r\n"
            "Bytes per minute: 60000   Bytes per second: 1000\r\n"
            "Records per minute: 1440   Records per second: 24\r\n");
  // The summary also clears the byte count, and without bytes no summary is logged.
  EXPECT_EQ(CurrentRun.BytesTransferred, 0);
}

TEST_F(StatsTest, NothingBeforeTheFirstByteAndNoSummaryWithoutBytes) {
  CurrentRun.RecordCount = CurrentRun.EstimatedBytes = -1;
  StatsStart(CurrentRun, nullptr);
  // Ten seconds have passed, but with no byte moved the refresh writes no elapsed time.
  At(1010, 0, 0);
  EXPECT_FALSE(ui.Has(IDC_ST_ACT_TOTAL));
  StatsEnd(CurrentRun, nullptr);
  LogSummary(CurrentRun);
  EXPECT_EQ(Program().Log, "");
}

TEST_F(StatsTest, LogSaysHowTheRunEnded) {
  struct Case {
    bool download;
    long result;
    bool cancelled;
    const char *line;
  };
  // A completed run is logged as such even with the cancel flag set; the flag chooses the text
  // when the run did not complete.
  const Case cases[] = {
      {true, kRunCompleted, false, "File received.\r\n"},
      {false, kRunCompleted, false, "File sent.\r\n"},
      {false, kRunCompleted, true, "File sent.\r\n"},  // from NUL until Cancel
      {true, kRunNotCompleted, true, "File transfer cancelled.\r\n"},
      {false, kRunNotCompleted, true, "File transfer cancelled.\r\n"},
      {false, kRunNotCompleted, false, "The transfer did not complete.\r\n"},
      {true, kRunFileError, false, "The transfer did not complete.\r\n"},
  };
  for (const Case &c : cases) {
    ResetFakeProgram();
    TransferCancelled = c.cancelled;
    LogOutcome(CurrentRun, c.download, c.result);
    EXPECT_EQ(Program().Log, c.line) << c.download << c.result << c.cancelled;
  }
  // The flag is global and would otherwise carry over into later tests.
  TransferCancelled = false;
}

}  // namespace

}  // namespace tarn::program
