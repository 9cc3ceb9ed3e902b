// The progress of a run on a terminal or in a log: the figures the run's
// statistics show in the progress dialog (records, bytes, rate, estimated
// time left, the gauge), as a bar redrawn in place on a terminal, or as a
// plain line every few seconds elsewhere.
#ifndef TARN_TOOLS_TARNXFR_RUN_PROGRESS_H
#define TARN_TOOLS_TARNXFR_RUN_PROGRESS_H

#include <cstdio>
#include <map>
#include <string>

#include "run_ui.h"

namespace tarn::tarnxfr {

class RunProgress : public program::RunUi {
 public:
  // Writes to `out` (nothing when null); a bar when it is a terminal.
  explicit RunProgress(std::FILE *out);
  // A new run of the named request.
  void Begin(const std::string &request);
  // Ends the bar's line, if one is drawn (the next figures draw it anew).
  void Break();
  // The run has ended: shows its last figures, once, as a run that
  // completed (the bar full) or where it stopped, and ends the bar's line.
  void End(bool completed);

  void SetItemText(HWND window, int control, const char *text) override;
  void EnableItem(HWND window, int control, bool enable) override;
  void SetGaugePosition(HWND window, int control, int position) override;

 private:
  std::string Figure(int control) const;
  int StoppedPercent() const;
  std::string Line(int percent) const;
  void Show(int percent, bool last);

  std::FILE *out_;
  bool terminal_;
  std::string request_;
  std::map<int, std::string> texts_;
  bool counted_ = false;  // the run's size is known: the gauge and the estimate mean something
  int percent_ = 0;       // of the gauge
  bool drawn_ = false;
  double lastLine_ = 0;
  std::string shown_;  // the line written last
};

}  // namespace tarn::tarnxfr

#endif
