// Program entry of TARNXFR: one instance, the window class, start-up and the
// message loop.
#include <windows.h>

#include <string>

#include "program_state.h"
#include "provider_binding.h"
#include "resource_ids.h"
#include "transfer_client.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// The request file named on the command line, without surrounding blanks or
// quotes.
std::string RequestFileArgument(const char *commandLine) {
  std::string argument = commandLine ? commandLine : "";
  const size_t first = argument.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  argument = argument.substr(first, argument.find_last_not_of(" \t") - first + 1);
  // Blanks are trimmed first so that the quotes stand at the very ends: a blank followed by "A
  // B.TTO" in quotes gives A B.TTO. A quote at one end only is kept.
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
    argument = argument.substr(1, argument.size() - 2);
  return argument;
}

}  // namespace

}  // namespace tarn::program

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using namespace tarn::program;
  Settings.CommandLine = RequestFileArgument(commandLine);
  Settings.BatchMode = !Settings.CommandLine.empty();

  if (HWND first = FindWindowA("TARNXFR", nullptr)) {
    if (Settings.BatchMode) {
      MessageBeep(static_cast<UINT>(-1));
    } else {
      BringWindowToTop(first);
      HWND popup = GetLastActivePopup(first);
      if (popup && popup != first) BringWindowToTop(popup);
    }
    return 0;
  }

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = MAINWNDPROC;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, TARN_ICON_NAME);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = "TARNXFR";
  if (!RegisterClassA(&windowClass)) return 0;

  // The program's one road to the host, for its windows through the run.
  TransferFunctionClient client(Settings, Provider);
  CurrentRun.Host = &client;
  OpenDocument document;
  if (!Startup(instance, Settings, client, document)) return 0;

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!TranslateAcceleratorA(MainWindow, Accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
