// Live statistics of a transfer: counts, sizes, rates, times and the gauge
// of the progress dialog, refreshed by received bytes (no timer), and the
// summary that a completed transfer leaves in the log.
#ifndef TARN_PROGRAM_ENGINE_PROGRESS_STATS_H
#define TARN_PROGRAM_ENGINE_PROGRESS_STATS_H

#include <cstdint>

#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

struct TransferStatistics {
  bool Active = false;
  double StartTime = 0;        // seconds with milliseconds
  double LastRefreshTime = 0;  // whole seconds
  double RateBaseTime = 0;
  int32_t RefreshCount = 0;
  int64_t RateBaseBytes = -1;  // -1 until the rate base is chosen
  int64_t RateBaseRecords = -1;
  double BytesPerMinute = 0;
  double BytesPerSecond = 0;
  double RecordsPerMinute = 0;
  double RecordsPerSecond = 0;
  int32_t ElapsedSeconds = 0;
  int32_t ElapsedMilliseconds = 0;
};

// Bytes received between two refreshes at most.
constexpr int64_t kStatsRefreshBytes = 4096;

// Starts the statistics of a run (after its opening steps) and shows the totals.
void StatsStart(TransferRun &run, HWND dialog);
// Shows the known sizes, the start time and the first figures.
void StatsShowTotals(TransferRun &run, HWND dialog);
// Refreshes the figures; does nothing within a second of the last refresh.
void StatsRefresh(TransferRun &run, HWND dialog);
// Final figures over the whole run; the gauge at 100.
void StatsEnd(TransferRun &run, HWND dialog);

// The completion tones.
void PlayCompletionTones();

// Appends the summary of a completed transfer to the log; nothing when no
// bytes were transferred. Resets run.BytesTransferred.
void LogSummary(TransferRun &run);

// Appends how `run` ended, as the status line says it: "File received."
// or "File sent." for a completed run, "File transfer cancelled." for one
// the user cancelled, and otherwise (the failure is in the log already)
// that the transfer did not complete.
void LogOutcome(const TransferRun &run, bool download, long result);

// The end of a run, whatever shows it: the PC file error of a run that
// ended with kRunFileError ("Error writing file %s:" for a download,
// "Error reading file %s:" for an upload, with run.LastFileError),
// then LogOutcome.
void ReportRunEnd(TransferRun &run, HWND window, bool download, long result);

}  // namespace tarn::program

#endif
