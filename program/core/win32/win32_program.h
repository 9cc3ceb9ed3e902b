// Windows-side state and operations of TARNXFR that the main window, the
// request dialogs and the transfer runs share.
#ifndef TARN_PROGRAM_CORE_WIN32_WIN32_PROGRAM_H
#define TARN_PROGRAM_CORE_WIN32_WIN32_PROGRAM_H

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "options_rules.h"
#include "transfer_request.h"

namespace tarn::program {

// Private window messages.
constexpr UINT WM_TARN_START_TRANSFER = 0x2400;  // a dialog starts its transfer
constexpr UINT WM_TARN_DISPLAY_DONE = 0x2401;    // the display dialog finishes
constexpr UINT WM_TARN_HELP_REQUEST = 0x2402;    // F1 in a dialog or menu

constexpr size_t kPathBufferSize = kMaxPathLength + 1;

extern HINSTANCE ProgramInstance;
extern HINSTANCE LanguageLibrary;  // texts, menu and dialog templates
extern HMENU MainMenu;
extern HACCEL Accelerators;
extern HCURSOR BusyCursor;              // shown by the main window while set
extern UINT ScrollNotificationMessage;  // "MyScrollNotificationMsg"

// A common file dialog's description and the buffers it points into: the
// file, its title, the folder it starts in and the filter list.
struct FileDialog {
  OPENFILENAMEA Description{};
  char File[kPathBufferSize] = {};
  char Title[kPathBufferSize] = {};
  char Directory[MAX_PATH] = {};
  std::string Filter;
};

// The open document's file: its path ("" when untitled) and its title, and
// the request-file dialog, whose file is that path. WinMain owns it; the main
// window keeps it in its window data and passes it to the document commands.
struct OpenDocument {
  char Path[kPathBufferSize] = {};
  char Title[kPathBufferSize] = {};
  FileDialog RequestDialog;
  void MakeUntitled() { Path[0] = Title[0] = '\0'; }
  // Names the document `path`, or only keeps the path when it has no title.
  void Name(const char *path);
};

// The common dialogs of PC data files and PC file descriptions; their callers
// copy their file to and from the request.
extern FileDialog PcFileDialog;
extern FileDialog FdfFileDialog;

struct ProgramSettings;
class TransferFunctionClient;

// Start-up and shutdown of the program. Startup fills `settings` from the
// command line's request and TARN.INI, binds and starts the provider of
// `client`, and makes the main window on `document` (the request named in
// batch mode).
bool Startup(HINSTANCE instance, ProgramSettings &settings, TransferFunctionClient &client, OpenDocument &document);
int Shutdown();

// The current document (the main window's commands and the dialogs).
void NewDocument();
bool ConfirmDiscard(HWND window, OpenDocument &document);
// In batch mode a request read is started at once, and one that cannot be
// read ends the program.
void OpenRequestFile(HWND window, OpenDocument &document, bool batchMode);
void ReadRequestFile(HWND window, OpenDocument &document, bool batchMode);
bool SaveRequestFile(HWND window, const OpenDocument &document);
void SaveRequestFileAs(HWND window, OpenDocument &document);
void AddRecentFile(const char *path);
void BuildRecentMenu();
void SetWindowTitle(const char *fileTitle);
void SetDirectionMenu(OpenDocument &document, Direction direction);

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FILTERFUNC(int code, WPARAM wParam, LPARAM lParam);
extern HHOOK FilterHook;

}  // namespace tarn::program

#endif
