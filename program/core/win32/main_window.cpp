// The main window MAINWNDPROC and its commands, and the message filter
// FILTERFUNC that turns F1 in dialogs and menus into context help.
#include <windows.h>

#include <string>

#include "messages.h"
#include "progress_dialog.h"
#include "program_state.h"
#include "recent_files.h"
#include "resource_ids.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "dialog_commands.h"
#include "win32_program.h"

namespace tarn::program {

extern "C" BOOL WINAPI Ctl3dColorChange(void);

namespace {

const char kSettingsFile[] = "TARN.INI";

void WriteSetting(const char *key, const std::string &value) {
  // A file name without a folder makes Windows use the copy in the Windows directory.
  WritePrivateProfileStringA("FTS", key, value.c_str(), kSettingsFile);
}

void SaveProgramSettings(HWND window, const ProgramSettings &settings) {
  if (settings.SaveSettings) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    WindowSetting saved;
    saved.Left = placement.rcNormalPosition.left;
    saved.Top = placement.rcNormalPosition.top;
    saved.Right = placement.rcNormalPosition.right;
    saved.Bottom = placement.rcNormalPosition.bottom;
    saved.ShowCommand = static_cast<int>(placement.showCmd);
    WriteSetting("SaveSettings", "Yes");
    WriteSetting("Window", FormatWindowSetting(saved));
    WriteSetting("Options", FormatOptionsSetting(CurrentOptions));
    WriteSetting("ANSI", CurrentOptions.UseAnsi ? "Yes" : "No");
  } else {
    WriteSetting("SaveSettings", "No");
  }
  for (int i = 0; i < kRecentFileCount; ++i) {
    char key[8];
    wsprintfA(key, "File%d", i + 1);
    WriteSetting(key, RecentFiles.Entries[i]);
  }
}

// Switches the document to the other direction (commands 400 and 401).
void SwitchDirection(HWND window, OpenDocument &document, Direction direction) {
  if (CurrentRequest.Direction == direction || !ConfirmDiscard(window, document)) return;
  CurrentRequest.Direction = direction;
  SetDirectionMenu(document, direction);
  document.MakeUntitled();
  NewDocument();
}

void OpenRecentFile(HWND window, OpenDocument &document, int entry) {
  const std::string &path = RecentFiles.Entries[entry];
  if (path.empty()) return;
  if (lstrcmpiA(path.c_str(), document.Path) == 0) {
    PostMessageA(window, WM_COMMAND, IDM_EDIT, 0);
    return;
  }
  if (!ConfirmDiscard(window, document)) return;
  document.Name(path.c_str());
  PostMessageA(window, WM_COMMAND, IDM_READ_REQUEST, 0);
}

void Command(HWND window, OpenDocument &document, WORD command, const ProgramSettings &settings) {
  switch (command) {
    case IDM_FILE_NEW:
      if (!ConfirmDiscard(window, document)) return;
      document.MakeUntitled();
      NewDocument();
      PostMessageA(window, WM_COMMAND, IDM_EDIT, 0);
      return;
    case IDM_FILE_OPEN:
      OpenRequestFile(window, document, settings.BatchMode);
      return;
    case IDM_FILE_SAVE:
      if (document.Path[0])
        SaveRequestFile(window, document);
      else
        SaveRequestFileAs(window, document);
      return;
    case IDM_FILE_SAVE_AS:
      SaveRequestFileAs(window, document);
      return;
    case IDM_FILE_EXIT:
      if (ConfirmDiscard(window, document)) DestroyWindow(window);
      return;
    case IDM_READ_REQUEST:
      ReadRequestFile(window, document, settings.BatchMode);
      return;
    case IDM_EDIT:
      OpenRequestDialog(window);
      return;
    case IDM_START_TRANSFER:
      StartTransfer(CurrentRun, window);
      if (settings.BatchMode) DestroyWindow(window);
      return;
    case IDM_OPTIONS_DOWNLOAD:
      SwitchDirection(window, document, Direction::Download);
      return;
    case IDM_OPTIONS_UPLOAD:
      SwitchDirection(window, document, Direction::Upload);
      return;
    case IDM_OPTIONS_OPTIONS:
      OpenTransferOptions(window);
      return;
    case IDM_HELP_CONTENTS:
      ShowHelp(window, HELP_CONTENTS, 0);
      return;
    case IDM_HELP_SEARCH: {
      static const char empty[] = "";
      ShowHelp(window, HELP_PARTIALKEY, reinterpret_cast<DWORD>(empty));
      return;
    }
    case IDM_HELP_HOW_TO_USE:
      ShowHelp(window, HELP_HELPONHELP, 0);
      return;
    case IDM_HELP_ABOUT:
      OpenAboutBox(window);
      return;
    default:
      if (command >= IDM_RECENT_FIRST && command <= IDM_RECENT_LAST)
        OpenRecentFile(window, document, command - IDM_RECENT_FIRST);
      return;
  }
}

}  // namespace

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTA *>(lParam)->lpCreateParams));
  // The open document, from the window's creation on.
  auto *document = reinterpret_cast<OpenDocument *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      Command(window, *document, LOWORD(wParam), Settings);
      return 0;
    case WM_CLOSE:
      if (ConfirmDiscard(window, *document)) DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return ConfirmDiscard(window, *document) ? TRUE : FALSE;
    case WM_DESTROY: {
      if (EndAllAtExit) {
        CallBlock block;
        CurrentRun.Host->Call(window, TF_END_ALL, &block);
      }
      ShowHelp(window, HELP_QUIT, 0);
      SaveProgramSettings(window, Settings);
      Shutdown();
      MainWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
      Ctl3dColorChange();
      return 0;
    case WM_SETCURSOR:
      if (BusyCursor) {
        SetCursor(BusyCursor);
        return 0;
      }
      break;
    case WM_TARN_HELP_REQUEST:
      ShowHelp(window, HELP_CONTEXT, HelpContext);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The hook only posts a request, so Help starts from MAINWNDPROC and not inside the hook. This
// works while a dialog or menu is open because their own loops dispatch posted messages to the
// main window. Returning 0 lets the F1 key go on to its target.
LRESULT CALLBACK FILTERFUNC(int code, WPARAM wParam, LPARAM lParam) {
  const MSG *message = reinterpret_cast<const MSG *>(lParam);
  if ((code == MSGF_DIALOGBOX || code == MSGF_MENU) && message && message->message == WM_KEYDOWN &&
      message->wParam == VK_F1)
    PostMessageA(MainWindow, WM_TARN_HELP_REQUEST, static_cast<WPARAM>(code), 0);
  CallNextHookEx(FilterHook, code, wParam, lParam);
  return 0;
}

}  // namespace tarn::program
