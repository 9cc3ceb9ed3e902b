#include "run_progress.h"

#include <unistd.h>

#include <algorithm>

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

}  // namespace

RunProgress::RunProgress(std::FILE *out) : out_(out), terminal_(out && ::isatty(::fileno(out)) == 1) {}

void RunProgress::Begin(const std::string &request) {
  request_ = request;
  texts_.clear();
  counted_ = false;
  percent_ = 0;
  drawn_ = false;
  lastLine_ = 0;
}

void RunProgress::End() {
  if (drawn_) {
    Show();
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_ = false;
}

void RunProgress::SetItemText(HWND, int control, const char *text) {
  texts_[control] = text;
  // Every refresh sets the records, the bytes done, then the gauge when the
  // size is known; rates and the estimate that follow show at the next
  // refresh.
  if (control == IDC_ST_BYTES_DONE && program::CurrentRun.EstimatedBytes <= 0) Show();
}

void RunProgress::EnableItem(HWND, int control, bool enable) {
  if (control == IDC_ST_GAUGE && enable) counted_ = true;
}

// More bytes than estimated (the table grew since the count) would take
// the bar past its end: it stops full.
void RunProgress::SetGaugePosition(HWND, int, int position) {
  percent_ = std::clamp(position, 0, 100);
  if (texts_.count(IDC_ST_BYTES_DONE)) Show();
}

std::string RunProgress::Figure(int control) const {
  const auto found = texts_.find(control);
  return found == texts_.end() ? std::string() : Trimmed(found->second);
}

std::string RunProgress::Line() const {
  std::string line = request_ + ": ";
  if (counted_ && terminal_) {
    const int filled = percent_ * kBarWidth / 100;
    line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  }
  if (counted_) line += std::to_string(percent_) + "%  ";
  line += Figure(IDC_ST_RECORDS_DONE) + " records";
  if (counted_ && !Figure(IDC_ST_RECORD_COUNT).empty()) line += " of " + Figure(IDC_ST_RECORD_COUNT);
  line += ", " + Figure(IDC_ST_BYTES_DONE) + " bytes";
  if (!Figure(IDC_ST_BYTES_PER_SECOND).empty()) line += ", " + Figure(IDC_ST_BYTES_PER_SECOND) + " bytes/s";
  if (counted_ && !Figure(IDC_ST_EST_REMAINING).empty()) line += ", " + Figure(IDC_ST_EST_REMAINING) + " left";
  return line;
}

void RunProgress::Show() {
  if (!out_) return;
  if (terminal_) {
    std::fprintf(out_, "\r%s\033[K", Line().c_str());
    drawn_ = true;
  } else {
    const double now = Now();
    if (lastLine_ != 0 && now - lastLine_ < kLineInterval) return;
    lastLine_ = now;
    std::fprintf(out_, "%s\n", Line().c_str());
  }
  std::fflush(out_);
}

}  // namespace tarn::tarnxfr
