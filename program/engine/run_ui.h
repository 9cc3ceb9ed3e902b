// What the runs show and play while they work, behind one interface: the
// Windows build installs the dialog side (status line, statistics controls,
// gauge, menu, tones, clock); the platform-free default shows nothing and
// reads the system clock.
#ifndef TARN_PROGRAM_ENGINE_RUN_UI_H
#define TARN_PROGRAM_ENGINE_RUN_UI_H

#include <cstdint>

#include "tarn_wintypes.h"

namespace tarn::program {

// A colour as Windows' COLORREF: 0x00BBGGRR.
using Colour = uint32_t;
constexpr Colour RgbColour(int r, int g, int b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

// Clock time of day, local.
struct ClockTime {
  int Hour;
  int Minute;
  int Second;
};

class RunUi {
 public:
  virtual ~RunUi() = default;
  // Text of a control of the window (status line 810, statistics values).
  virtual void SetItemText(HWND window, int control, const char *text);
  // Shows and enables a control, or disables it.
  virtual void EnableItem(HWND window, int control, bool enable);
  virtual void SetGaugeBarColour(HWND window, int control, Colour colour);
  virtual void SetGaugePosition(HWND window, int control, int position);
  // Grays a command of the main window's menu.
  virtual void GrayMenuCommand(int command);
  // The four completion tones.
  virtual void PlayCompletionTones();
  // Seconds with milliseconds since a fixed origin, and the local clock time of such a reading.
  virtual double Now();
  virtual ClockTime LocalTime(double seconds);
};

// The installed interface; never null.
RunUi &Ui();
// Installs an interface (nullptr restores the default); returns the previous one.
RunUi *InstallRunUi(RunUi *ui);

// Shows a text in the status line (control 810) of the run's window.
void ShowStatusText(HWND window, const char *text);

}  // namespace tarn::program

#endif
