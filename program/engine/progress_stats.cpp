// Statistics of the progress dialog and the log summary.
#include "progress_stats.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "download_run.h"
#include "messages.h"
#include "output_sink.h"
#include "program_state.h"
#include "resource_ids.h"
#include "run_ui.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

void SetText(HWND dialog, int control, const char *text) { Ui().SetItemText(dialog, control, text); }

void SetCount(HWND dialog, int control, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%10" PRId64, value);
  SetText(dialog, control, text);
}

// Rounds down first, because "%.0lf" alone would round to nearest: 99.9 shows as 99, not 100.
void SetRate(HWND dialog, int control, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%8.0lf", std::floor(value));
  SetText(dialog, control, text);
}

// Negative durations show as zero. With hoursOfDay the hours wrap at 24: 90000 seconds give
// 01:00:00, otherwise 25:00:00.
void SetDuration(HWND dialog, int control, int64_t seconds, bool hoursOfDay) {
  if (seconds < 0) seconds = 0;
  int64_t hours = seconds / 3600;
  if (hoursOfDay) hours %= 24;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  SetText(dialog, control, text);
}

void SetClockTime(HWND dialog, int control, double seconds) {
  const ClockTime t = Ui().LocalTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  SetText(dialog, control, text);
}

// Touches every id from first to last inclusive, so the controls of a group need consecutive
// resource ids with no unrelated control between them.
void EnableItems(HWND dialog, int first, int last, bool enable) {
  for (int control = first; control <= last; ++control) Ui().EnableItem(dialog, control, enable);
}

}  // namespace

void StatsStart(TransferRun &run, HWND dialog) {
  run.Stats.Active = true;
  run.Stats.RefreshCount = 0;
  run.Stats.RateBaseBytes = -1;
  run.Stats.RateBaseRecords = -1;
  run.Stats.BytesPerMinute = run.Stats.BytesPerSecond = 0;
  run.Stats.RecordsPerMinute = run.Stats.RecordsPerSecond = 0;
  run.Stats.ElapsedSeconds = run.Stats.ElapsedMilliseconds = 0;
  run.Stats.StartTime = Ui().Now();
  run.Stats.LastRefreshTime = std::floor(run.Stats.StartTime);
  StatsShowTotals(run, dialog);
}

void StatsShowTotals(TransferRun &run, HWND dialog) {
  if (run.EstimatedBytes > 0 || run.RecordCount > 0) {
    for (int control : {IDC_ST_COMPLETE_LABEL, IDC_ST_GAUGE, IDC_ST_SIZE_LABEL, IDC_ST_RECORD_COUNT_FRAME,
                        IDC_ST_RECORD_COUNT, IDC_ST_BYTE_SIZE_FRAME, IDC_ST_BYTE_SIZE})
      Ui().EnableItem(dialog, control, true);
    EnableItems(dialog, IDC_ST_REMAINING_LABEL, IDC_ST_EST_REMAINING, true);
    Ui().SetGaugeBarColour(dialog, IDC_ST_GAUGE, RgbColour(0, 0, 255));
    Ui().SetGaugePosition(dialog, IDC_ST_GAUGE, 0);
  }
  EnableItems(dialog, IDC_ST_RECORDS_LABEL, IDC_ST_RECORDS_DONE, true);
  EnableItems(dialog, IDC_ST_RATE_RECORDS_LABEL, IDC_ST_RECORDS_PER_SECOND, true);
  SetClockTime(dialog, IDC_ST_ACT_START, run.Stats.StartTime);
  if (run.RecordCount >= 0) SetCount(dialog, IDC_ST_RECORD_COUNT, run.RecordCount);
  if (run.EstimatedBytes >= 0) SetCount(dialog, IDC_ST_BYTE_SIZE, run.EstimatedBytes);
  StatsRefresh(run, dialog);
}

void StatsRefresh(TransferRun &run, HWND dialog) {
  if (!run.Stats.Active || run.BytesTransferred == 0) return;
  const double now = Ui().Now();
  if (now - run.Stats.LastRefreshTime < 1.0) return;

  run.Stats.LastRefreshTime = std::floor(now);
  ++run.Stats.RefreshCount;
  const double elapsed = now - run.Stats.StartTime;
  run.Stats.ElapsedSeconds = static_cast<int32_t>(std::floor(elapsed));
  run.Stats.ElapsedMilliseconds = static_cast<int32_t>(std::floor(std::fmod(elapsed, 1.0) * 1000));
  SetDuration(dialog, IDC_ST_ACT_TOTAL, run.Stats.ElapsedSeconds, true);
  SetCount(dialog, IDC_ST_RECORDS_DONE, run.RecordsTransferred);
  SetCount(dialog, IDC_ST_BYTES_DONE, run.BytesTransferred);

  // More records than counted: the count is no longer trusted.
  if (run.RecordCount > 0 && run.RecordsTransferred > run.RecordCount) {
    run.RecordCount = -1;
    SetText(dialog, IDC_ST_RECORD_COUNT, "");
  }
  if (run.EstimatedBytes > 0)
    Ui().SetGaugePosition(dialog, IDC_ST_GAUGE, static_cast<int>(run.BytesTransferred * 100 / run.EstimatedBytes));

  if (run.Stats.RateBaseBytes < 0) {
    if (run.Stats.RefreshCount < 2) return;
    if (run.EstimatedBytes - run.BytesTransferred > kStatsRefreshBytes) {
      run.Stats.RateBaseRecords = run.RecordsTransferred;
      run.Stats.RateBaseBytes = run.BytesTransferred;
      run.Stats.RateBaseTime = now;
    } else {
      // Nearly done, or the size is unknown: rates from the start.
      run.Stats.RateBaseRecords = 0;
      run.Stats.RateBaseBytes = 0;
      run.Stats.RateBaseTime = run.Stats.StartTime;
    }
    return;
  }

  const double dt = now - run.Stats.RateBaseTime;
  if (!(dt > 0)) return;
  if (run.RecordsTransferred > 0) {
    const double records = static_cast<double>(run.RecordsTransferred - run.Stats.RateBaseRecords);
    run.Stats.RecordsPerMinute = records * 60 / dt;
    run.Stats.RecordsPerSecond = records / dt;
    if (run.Stats.RecordsPerSecond > 1) {
      SetRate(dialog, IDC_ST_RECORDS_PER_MINUTE, run.Stats.RecordsPerMinute);
      SetRate(dialog, IDC_ST_RECORDS_PER_SECOND, run.Stats.RecordsPerSecond);
    }
  }
  const double bytes = static_cast<double>(run.BytesTransferred - run.Stats.RateBaseBytes);
  run.Stats.BytesPerMinute = bytes * 60 / dt;
  run.Stats.BytesPerSecond = bytes / dt;
  SetRate(dialog, IDC_ST_BYTES_PER_MINUTE, run.Stats.BytesPerMinute);
  SetRate(dialog, IDC_ST_BYTES_PER_SECOND, run.Stats.BytesPerSecond);

  if (run.EstimatedBytes > 0 || run.RecordCount > 0) {
    double total;
    if (run.RecordCount > 0 && run.Stats.RecordsPerSecond > 1)
      total = static_cast<double>(run.RecordCount) / run.Stats.RecordsPerSecond;
    else if (run.EstimatedBytes > 0 && run.Stats.BytesPerSecond > 1)
      total = static_cast<double>(run.EstimatedBytes) / run.Stats.BytesPerSecond;
    else
      return;
    SetClockTime(dialog, IDC_ST_EST_FINISH, std::floor(run.Stats.StartTime + total));
    const int64_t totalSeconds = static_cast<int64_t>(std::floor(total));
    SetDuration(dialog, IDC_ST_EST_TOTAL, totalSeconds, false);
    const int64_t remaining = totalSeconds - run.Stats.ElapsedSeconds;
    SetDuration(dialog, IDC_ST_EST_REMAINING, remaining > 0 ? remaining : 0, false);
  }
}

void StatsEnd(TransferRun &run, HWND dialog) {
  if (!run.Stats.Active) return;
  run.Stats.RateBaseRecords = 0;
  run.Stats.RateBaseBytes = 0;
  run.Stats.RateBaseTime = run.Stats.StartTime;
  run.EstimatedBytes = run.BytesTransferred;
  run.RecordCount = run.RecordsTransferred;
  run.Stats.LastRefreshTime = 0;
  StatsRefresh(run, dialog);
  SetClockTime(dialog, IDC_ST_ACT_FINISH, Ui().Now());
  for (int control : {IDC_ST_EST_FINISH, IDC_ST_EST_TOTAL, IDC_ST_EST_REMAINING}) SetText(dialog, control, "");
  EnableItems(dialog, IDC_ST_REMAINING_LABEL, IDC_ST_EST_REMAINING, false);
  run.Stats.Active = false;
}

void PlayCompletionTones() { Ui().PlayCompletionTones(); }

void LogSummary(TransferRun &run) {
  if (run.BytesTransferred == 0) return;
  char label[TARN_TEXT_BUFFER_SIZE + 1];
  char line[2 * TARN_TEXT_BUFFER_SIZE + 64];
  const int32_t seconds = run.Stats.ElapsedSeconds;

  std::snprintf(label, sizeof label, "%s", LoadText(IDS_TOTAL_TIME));
  std::snprintf(line, sizeof line, "\r\n%s %02d:%02d:%02d.%03d\r\n", label, static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                static_cast<int>(run.Stats.ElapsedMilliseconds));
  WriteLog(line);

  std::snprintf(label, sizeof label, "%s", LoadText(IDS_BYTES_TRANSFERRED));
  std::snprintf(line, sizeof line, "%s: %" PRId64 "\r\n", label, run.BytesTransferred);
  WriteLog(line);

  std::snprintf(label, sizeof label, "%s", LoadText(IDS_RECORDS_TRANSFERRED));
  std::snprintf(line, sizeof line, "%s: %" PRId64 "\r\n", label, run.RecordsTransferred);
  WriteLog(line);

  FormatText<IDS_BYTE_RATES>(line, sizeof line, std::floor(run.Stats.BytesPerMinute),
                             std::floor(run.Stats.BytesPerSecond));
  WriteLog(line);

  FormatText<IDS_RECORD_RATES>(line, sizeof line, std::floor(run.Stats.RecordsPerMinute),
                               std::floor(run.Stats.RecordsPerSecond));
  WriteLog(line);

  run.BytesTransferred = 0;
}

void LogOutcome(const TransferRun &run, bool download, long result) {
  unsigned text = IDS_TRANSFER_NOT_COMPLETED;
  if (result == kRunCompleted)
    text = download ? IDS_FILE_RECEIVED : IDS_FILE_SENT;
  else if (run.Cancelled)
    text = IDS_TRANSFER_CANCELLED;
  WriteLog(LoadText(text));
  WriteLog("\r\n");
}

void ReportRunEnd(TransferRun &run, HWND window, bool download, long result) {
  if (result == kRunFileError)
    ReportFileError(window, download ? IDS_ERROR_WRITING_FILE : IDS_ERROR_READING_FILE, run.Request.PcFile.c_str(),
                    IDS_DOS_ERROR_BASE + run.LastFileError);
  LogOutcome(run, download, result);
}

}  // namespace tarn::program
