// The platform-free run interface: nothing to show, the system clock.
#include "run_ui.h"

#include <chrono>
#include <ctime>

#include "resource_ids.h"

namespace tarn::program {

// Serves runs that have no display: the control, menu and tone calls do nothing, while the clock
// is real. Callers go through Ui(), which follows the Installed pointer that InstallRunUi
// switches.
void RunUi::SetItemText(HWND, int, const char *) {}
void RunUi::EnableItem(HWND, int, bool) {}
void RunUi::SetGaugeBarColour(HWND, int, Colour) {}
void RunUi::SetGaugePosition(HWND, int, int) {}
void RunUi::GrayMenuCommand(int) {}
void RunUi::PlayCompletionTones() {}

double RunUi::Now() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Splits the count so the fraction stays apart: 1234567 ms gives 1234 + 0.567.
  return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) * 0.001;
}

ClockTime RunUi::LocalTime(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
#ifdef _WIN32
  const std::tm *p = std::localtime(&t);
  // If localtime fails, parts stays zeroed and the time reads 0:00:00.
  if (p) parts = *p;
#else
  localtime_r(&t, &parts);
#endif
  return {parts.tm_hour, parts.tm_min, parts.tm_sec};
}

namespace {

RunUi DefaultUi;
RunUi *Installed = &DefaultUi;

}  // namespace

RunUi &Ui() { return *Installed; }

RunUi *InstallRunUi(RunUi *ui) {
  RunUi *previous = Installed;
  Installed = ui ? ui : &DefaultUi;
  // The default is reported as nullptr, which restores it when passed back in.
  return previous == &DefaultUi ? nullptr : previous;
}

void ShowStatusText(HWND window, const char *text) { Ui().SetItemText(window, IDC_STATUS, text); }

}  // namespace tarn::program
