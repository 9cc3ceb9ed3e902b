// Texts, message boxes, the log file and Windows Help over the Win32 API.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core_platform.h"
#include "log_text.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// The one buffer behind LoadText: each call overwrites the previous text, so a caller that needs a
// text for longer must copy it, as the file dialogs do with their titles.
char TextBuffer[TARN_TEXT_BUFFER_SIZE];

// The log file; in batch mode the messages go into it in place of boxes.
struct LogState {
  HFILE File = HFILE_ERROR;
  bool Open = false;
  bool TakesMessages = false;
};
LogState Log;

void LogBytes(const std::string &text) {
  if (Log.Open) _lwrite(Log.File, text.data(), static_cast<UINT>(text.size()));
}

}  // namespace

const char *LoadText(unsigned number) {
  // A missing library or string gives the number in hexadecimal instead, so text 1000 shows as
  // "03E8" and the result is never null.
  if (!LanguageLibrary || LoadStringA(LanguageLibrary, number, TextBuffer, sizeof TextBuffer) <= 0)
    std::snprintf(TextBuffer, sizeof TextBuffer, "%04X", number);
  return TextBuffer;
}

int ShowMessage(HWND owner, const char *text, const char *caption, unsigned type) {
  if (Log.TakesMessages) {
    LogBytes(std::string(text) + "\r\n");
    MessageBeep(type);
    return IDOK;
  }
  return MessageBoxA(owner, text, caption, type);
}

// This stays a box even in batch mode, because the caller needs a real answer.
int AskUser(HWND owner, const char *text, const char *caption, unsigned type) {
  return MessageBoxA(owner, text, caption, type);
}

// Start-up and router messages are boxes; an unattended run writes them to
// the log like every other message, since nobody would answer the box.
int PlainMessageBox(HWND owner, const char *text, const char *caption, unsigned type) {
  if (Log.TakesMessages) return ShowMessage(owner, text, caption, type);
  return MessageBoxA(owner, text, caption, type);
}

std::string SystemErrorText(unsigned code) {
  char text[512] = "";
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  // An unknown code gives a length of 0 and so an empty line. Trailing breaks are removed and
  // inner ones become blanks, so the result fits on one line.
  std::string line(text, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  for (char &c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

DWORD FreeDiskBytes(const char *path) {
  char root[4] = "";
  // Only a path with a drive letter gives a root, such as "c:x" giving "C:\"; other paths pass
  // null, which means the current drive.
  if (path && path[0] && path[1] == ':') {
    root[0] = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
    root[1] = ':';
    root[2] = '\\';
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root[0] ? root : nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return 0;
  // The leading 1ull makes the product 64 bits wide. With 8 sectors of 512 bytes and 2,000,000
  // free clusters it is 8,192,000,000, which is returned as 4,294,967,295.
  const unsigned long long bytes = 1ull * sectorsPerCluster * bytesPerSector * freeClusters;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

bool OpenLog(const char *path, const ProgramSettings &settings) {
  if (Log.Open) return true;
  OFSTRUCT of = {};
  Log.File = OpenFile(path, &of, OF_CREATE | OF_WRITE);
  if (Log.File == HFILE_ERROR) {
    ReportFileError(MainWindow, IDS_ERROR_WRITING_FILE, path, IDS_DOS_ERROR_BASE + of.nErrCode);
    return false;
  }
  _llseek(Log.File, 0, FILE_END);
  Log.Open = true;
  Log.TakesMessages = settings.BatchMode;
  LogBytes(LogHeader(settings.BatchMode, settings.CommandLine));
  WriteTimeStamp();
  LogBytes("\r\n");
  return true;
}

void CloseLog() {
  if (!Log.Open) return;
  LogBytes(LogTrailerStart());
  WriteTimeStamp();
  LogBytes("\r\n");
  _lclose(Log.File);
  Log = LogState{};
}

void WriteLog(const char *text) { LogBytes(text); }

void WriteTimeStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LogBytes(FormatTimeStamp({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}));
}

bool CallWinHelp(HWND owner, const char *helpFile, unsigned command, DWORD data) {
  return WinHelpA(owner, helpFile, command, data) != FALSE;
}

}  // namespace tarn::program
