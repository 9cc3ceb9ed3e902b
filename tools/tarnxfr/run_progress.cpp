#include "run_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "resource_ids.h"
#include "transfer_run.h"

namespace tarn::tarnxfr {

namespace {

constexpr int kBarWidth = 24;
// Seconds between two plain lines.
constexpr double kLineInterval = 5.0;

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A line's figures up to the bytes done: where the run stands.
std::string Position(const std::string &line) { return line.substr(0, line.find(" bytes")); }

}  // namespace

RunProgress::RunProgress(std::FILE *out) : out_(out), terminal_(out && ::isatty(::fileno(out)) == 1) {}

void RunProgress::Begin(const std::string &request) {
  request_ = request;
  texts_.clear();
  counted_ = false;
  percent_ = 0;
  drawn_ = false;
  lastLine_ = 0;
  shown_.clear();
}

void RunProgress::Break() {
  if (drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_ = false;
}

void RunProgress::End(bool completed) {
  if (out_ && texts_.count(IDC_ST_BYTES_DONE)) {
    Show(completed ? 100 : StoppedPercent(), true);
    Break();
  }
  texts_.clear();
}

void RunProgress::SetItemText(HWND, int control, const char *text) {
  texts_[control] = text;
  // Every refresh sets the records, the bytes done, then the gauge when the
  // size is known; rates and the estimate that follow show at the next
  // refresh.
  if (control == IDC_ST_BYTES_DONE && program::CurrentRun.EstimatedBytes <= 0) Show(StoppedPercent(), false);
}

void RunProgress::EnableItem(HWND, int control, bool enable) {
  if (control == IDC_ST_GAUGE && enable) counted_ = true;
}

// More bytes than estimated (the table grew since the count) would take
// the bar past its end: it stops full.
void RunProgress::SetGaugePosition(HWND, int, int position) {
  percent_ = std::clamp(position, 0, 100);
  if (texts_.count(IDC_ST_BYTES_DONE)) Show(StoppedPercent(), false);
}

// The share of the size done, from the figures: the gauge's while the run
// goes on; at the end, where it stopped (the end of the statistics puts the
// gauge full).
int RunProgress::StoppedPercent() const {
  const long long size = std::atoll(Figure(IDC_ST_BYTE_SIZE).c_str());
  if (size <= 0) return percent_;
  const long long done = std::atoll(Figure(IDC_ST_BYTES_DONE).c_str());
  return static_cast<int>(std::clamp(done * 100 / size, 0LL, 100LL));
}

std::string RunProgress::Figure(int control) const {
  const auto found = texts_.find(control);
  return found == texts_.end() ? std::string() : Trimmed(found->second);
}

std::string RunProgress::Line(int percent) const {
  std::string line = request_ + ": ";
  if (counted_ && terminal_) {
    const int filled = percent * kBarWidth / 100;
    line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  }
  if (counted_) line += std::to_string(percent) + "%  ";
  line += Figure(IDC_ST_RECORDS_DONE) + " records";
  if (counted_ && !Figure(IDC_ST_RECORD_COUNT).empty()) line += " of " + Figure(IDC_ST_RECORD_COUNT);
  line += ", " + Figure(IDC_ST_BYTES_DONE) + " bytes";
  if (!Figure(IDC_ST_BYTES_PER_SECOND).empty()) line += ", " + Figure(IDC_ST_BYTES_PER_SECOND) + " bytes/s";
  if (counted_ && !Figure(IDC_ST_EST_REMAINING).empty()) line += ", " + Figure(IDC_ST_EST_REMAINING) + " left";
  return line;
}

// The last line of a run is written once, whenever the one before it came.
void RunProgress::Show(int percent, bool last) {
  if (!out_) return;
  const std::string line = Line(percent);
  if (terminal_) {
    std::fprintf(out_, "\r%s\033[K", line.c_str());
    drawn_ = true;
  } else {
    const double now = Now();
    // A last line that tells no other position than the one before it
    // (rates come a refresh later) is not written again.
    if (last ? Position(line) == Position(shown_) : lastLine_ != 0 && now - lastLine_ < kLineInterval) return;
    lastLine_ = now;
    std::fprintf(out_, "%s\n", line.c_str());
  }
  shown_ = line;
  std::fflush(out_);
}

}  // namespace tarn::tarnxfr
