// The current document on the Windows side: new, open, read, save, save as,
// the discard question, the window title and the recent-file menu entries.
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "messages.h"
#include "intl_settings.h"
#include "path_parts.h"
#include "program_state.h"
#include "recent_files.h"
#include "request_text.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

void OpenDocument::Name(const char *path) {
  lstrcpynA(Path, path, sizeof Path);
  if (GetFileTitleA(Path, Title, sizeof Title) != 0) Title[0] = '\0';
}

namespace {

// GetFileTitleA returns nonzero when it can't take a title from the path; the full path then
// stands in for the title.
std::string FileTitleOf(const std::string &path) {
  char title[kPathBufferSize];
  if (GetFileTitleA(path.c_str(), title, sizeof title) != 0) return path;
  return title;
}

void ReportFormatError(HWND window, const char *path, unsigned code) {
  char text[TARN_TEXT_BUFFER_SIZE + 120];
  FormatText<IDS_REQUEST_FILE_INVALID>(text, sizeof text, path, code);
  ShowMessage(window, text, kProgramTitle, MB_ICONEXCLAMATION);
}

// The folder of the document's path, for the file dialogs.
void SetInitialDirectory(OPENFILENAMEA &dialog, const OpenDocument &document) {
  lstrcpynA(const_cast<char *>(dialog.lpstrInitialDir), DirectoryPart(document.Path).c_str(), MAX_PATH);
}

// The request-file dialog for the current direction, in the folder of the
// document's path; `title` must live while the dialog is shown.
void PrepareRequestDialog(HWND window, OpenDocument &document, const std::string &title, DWORD flags) {
  document.RequestDialog.Description.hwndOwner = window;
  document.RequestDialog.Description.lpstrTitle = title.c_str();
  document.RequestDialog.Description.nFilterIndex = CurrentRequest.Direction == Direction::Download ? 1 : 2;
  document.RequestDialog.Description.Flags = flags;
  SetInitialDirectory(document.RequestDialog.Description, document);
}

// The Save As dialog on the document's path; false when cancelled or failed
// (the previous path is then back).
bool AskSaveName(HWND window, OpenDocument &document) {
  char previous[kPathBufferSize];
  lstrcpyA(previous, document.Path);
  const std::string title = LoadText(IDS_SAVE_REQUEST_TITLE);
  PrepareRequestDialog(window, document, title, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
  lstrcpynA(document.Path, document.Title, sizeof document.Path);
  bool chosen = GetSaveFileNameA(&document.RequestDialog.Description) != FALSE;
  if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    document.Path[0] = '\0';
    chosen = GetSaveFileNameA(&document.RequestDialog.Description) != FALSE;
  }
  document.RequestDialog.Description.lpstrTitle = nullptr;
  if (!chosen) lstrcpyA(document.Path, previous);
  return chosen;
}

void TakeFileTitle(OpenDocument &document) {
  lstrcpynA(document.Title, FileTitleOf(document.Path).c_str(), sizeof document.Title);
}

// The file's whole text, or false after reporting why not.
bool ReadFileText(HWND window, const char *path, std::string &text) {
  OFSTRUCT of = {};
  HFILE file = OpenFile(path, &of, OF_READ);
  if (file == HFILE_ERROR) {
    ReportFileError(window, IDS_ERROR_READING_FILE, path, IDS_DOS_ERROR_BASE + of.nErrCode);
    return false;
  }
  const LONG size = _llseek(file, 0, FILE_END);
  _llseek(file, 0, FILE_BEGIN);
  if (size < 0 || static_cast<size_t>(size) > kMaxRequestFileSize) {
    ReportFormatError(window, path, kRequestFileTooLarge);
    _lclose(file);
    return false;
  }
  text.assign(static_cast<size_t>(size), '\0');
  const UINT read = size ? _lread(file, &text[0], static_cast<UINT>(size)) : 0;
  _lclose(file);
  if (read != static_cast<UINT>(size)) {
    ReportFileError(window, IDS_ERROR_READING_FILE, path, IDS_DOS_ERROR_BASE);
    return false;
  }
  for (char &c : text)
    if (c == '\0') c = ' ';
  if (!text.empty()) OemToCharBuffA(&text[0], &text[0], static_cast<DWORD>(text.size()));
  return true;
}

}  // namespace

void SetWindowTitle(const char *fileTitle) {
  char title[200];
  std::snprintf(title, sizeof title, "%s - %s", kProgramTitle, fileTitle);
  // The window may not exist yet or may already be gone, since WM_DESTROY sets MainWindow to null.
  if (MainWindow) SetWindowTextA(MainWindow, title);
}

void SetDirectionMenu(OpenDocument &document, Direction direction) {
  const bool download = direction == Direction::Download;
  CheckMenuItem(MainMenu, IDM_OPTIONS_DOWNLOAD, MF_BYCOMMAND | (download ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(MainMenu, IDM_OPTIONS_UPLOAD, MF_BYCOMMAND | (download ? MF_UNCHECKED : MF_CHECKED));
  document.RequestDialog.Description.lpstrDefExt = download ? "tto" : "tfr";
}

// CurrentRequestPath and CurrentFileTitle are left alone. ReadRequestFile relies on that, since it
// calls this just before reading the path; callers that want an untitled document clear both
// themselves.
void NewDocument() {
  ResetRequestFields(CurrentRequest);
  CurrentRequest.Modified = false;
  SetWindowTitle(LoadText(IDS_UNTITLED));
}

namespace {

// What the user answered to "Save current changes?": keep the document
// (Cancel, or a cancelled Save As), or go on with it saved or dropped.
enum class Discard { Kept, Saved, Dropped };

Discard AskDiscard(HWND window, OpenDocument &document) {
  if (!CurrentRequest.Modified) return Discard::Saved;
  switch (MessageBoxA(window, LoadText(IDS_SAVE_CHANGES), kProgramTitle, MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDYES:
      if (!AskSaveName(window, document)) return Discard::Kept;
      AddRecentFile(document.Path);
      SaveRequestFile(window, document);
      CurrentRequest.Modified = false;
      return Discard::Saved;
    case IDNO:
      CurrentRequest.Modified = false;
      return Discard::Dropped;
    default:
      return Discard::Kept;
  }
}

}  // namespace

bool ConfirmDiscard(HWND window, OpenDocument &document) { return AskDiscard(window, document) != Discard::Kept; }

void OpenRequestFile(HWND window, OpenDocument &document, bool batchMode) {
  const Discard answer = AskDiscard(window, document);
  if (answer == Discard::Kept) return;
  // The dialog's file buffer is the document's path; an Open that is
  // cancelled leaves the document as it was: its name, and its changes
  // still marked as not saved when the user had chosen to drop them.
  char kept[kPathBufferSize];
  lstrcpyA(kept, document.Path);
  const std::string title = LoadText(IDS_OPEN_REQUEST_TITLE);
  PrepareRequestDialog(window, document, title, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  document.Path[0] = '\0';
  const bool chosen = GetOpenFileNameA(&document.RequestDialog.Description) != FALSE;
  document.RequestDialog.Description.lpstrTitle = nullptr;
  if (!chosen) {
    lstrcpyA(document.Path, kept);
    if (answer == Discard::Dropped) CurrentRequest.Modified = true;
    return;
  }
  TakeFileTitle(document);
  ReadRequestFile(window, document, batchMode);
}

void ReadRequestFile(HWND window, OpenDocument &document, bool batchMode) {
  const Direction previous = CurrentRequest.Direction;
  NewDocument();
  std::string text;
  unsigned code = 1;
  bool read = ReadFileText(window, document.Path, text);
  if (read) {
    code = ParseRequestText(text, CurrentRequest, CurrentOptions, IntlDecimalChar());
    if (code != 0) ReportFormatError(window, document.Path, code);
  }
  if (!read || code != 0) {
    // The document stays untitled in the direction the menu shows, and a
    // later Save asks for a name rather than overwriting the file.
    CurrentRequest.Direction = previous;
    document.MakeUntitled();
    if (batchMode) DestroyWindow(MainWindow);
    return;
  }
  SetDirectionMenu(document, CurrentRequest.Direction);
  TakeFileTitle(document);
  SetWindowTitle(document.Title);
  AddRecentFile(document.Path);
  PostMessageA(MainWindow, WM_COMMAND, batchMode ? IDM_START_TRANSFER : IDM_EDIT, 0);
}

bool SaveRequestFile(HWND window, const OpenDocument &document) {
  OFSTRUCT of = {};
  HFILE file = OpenFile(document.Path, &of, OF_CREATE | OF_WRITE);
  bool written = false;
  if (file != HFILE_ERROR) {
    written = WriteRequestLines(
        FormatRequestLines(CurrentRequest, CurrentOptions, OptionsSupported),
        [](std::string &line) {
          if (!line.empty()) CharToOemBuffA(line.data(), &line[0], static_cast<DWORD>(line.size()));
        },
        [file](const char *bytes, size_t count) { return _lwrite(file, bytes, static_cast<UINT>(count)) == count; });
    if (_lclose(file) == HFILE_ERROR) written = false;
  }
  if (file != HFILE_ERROR && written) {
    CurrentRequest.Modified = false;
    return true;
  }
  ReportFileError(window, IDS_ERROR_WRITING_FILE, document.Path,
                  IDS_DOS_ERROR_BASE + (file == HFILE_ERROR ? of.nErrCode : 0));
  return false;
}

void SaveRequestFileAs(HWND window, OpenDocument &document) {
  if (!AskSaveName(window, document)) return;
  TakeFileTitle(document);
  SetWindowTitle(document.Title);
  SaveRequestFile(window, document);
  AddRecentFile(document.Path);
}

void AddRecentFile(const char *path) {
  RecentFiles.Add(path);
  BuildRecentMenu();
}

void BuildRecentMenu() {
  HMENU file = MainMenu ? GetSubMenu(MainMenu, 0) : nullptr;
  if (!file) return;
  // Each entry is removed by its command number and inserted again just before the
  // IDM_FILE_RECENT_MARK item, so the entries end up above the mark in list order. On the first
  // build there may be nothing to delete, and that failure is ignored.
  for (const RecentMenuItem &item : RecentMenuItems(RecentFiles, FileTitleOf)) {
    DeleteMenu(file, item.Command, MF_BYCOMMAND);
    InsertMenuA(file, IDM_FILE_RECENT_MARK, MF_BYCOMMAND | MF_STRING | (item.Grayed ? MF_GRAYED : 0), item.Command,
                item.Text.c_str());
  }
  if (MainWindow) DrawMenuBar(MainWindow);
}

}  // namespace tarn::program
