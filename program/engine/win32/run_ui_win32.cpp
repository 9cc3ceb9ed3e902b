// The dialog side of the runs: controls of the run's window, the main
// menu, and the completion tones through the platform's Beep.
#include <windows.h>

#include <initializer_list>

#include "gauge.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "run_ui.h"

namespace tarn::program {

namespace {

class WindowsRunUi : public RunUi {
 public:
  void SetItemText(HWND window, int control, const char *text) override {
    if (window) SetDlgItemTextA(window, control, text);
  }
  void EnableItem(HWND window, int control, bool enable) override {
    const HWND item = window ? GetDlgItem(window, control) : nullptr;
    if (!item) return;
    if (enable) ShowWindow(item, SW_SHOW);
    EnableWindow(item, enable ? TRUE : FALSE);
  }
  void SetGaugeBarColour(HWND window, int control, Colour colour) override {
    if (window) SendDlgItemMessageA(window, control, GAUGE_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
  }
  void SetGaugePosition(HWND window, int control, int position) override {
    if (window) SendDlgItemMessageA(window, control, GAUGE_SETPOS, static_cast<WPARAM>(position), 0);
  }
  void GrayMenuCommand(int command) override {
    const HMENU menu = MainWindow ? GetMenu(MainWindow) : nullptr;
    if (menu) EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | MF_GRAYED);
  }
  // The speaker's timer divisors 4561, 3620, 3044 and 2280 of its
  // 1193182 Hz clock, a tenth of a second each.
  void PlayCompletionTones() override {
    for (DWORD divisor : {4561u, 3620u, 3044u, 2280u}) Beep((1193182u + divisor / 2) / divisor, 100);
  }
};

WindowsRunUi TheWindowsRunUi;

}  // namespace

void InstallWindowsRunUi() { InstallRunUi(&TheWindowsRunUi); }

}  // namespace tarn::program
