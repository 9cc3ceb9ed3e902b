// Texts, messages, the log file and help on POSIX: texts from the built-in
// string table, every message answered OK into the log and onto standard
// error, no help viewer.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core_platform.h"
#include "dos_drives.h"
#include "log_text.h"
#include "messages.h"
#include "native_program.h"
#include "path_parts.h"
#include "program_state.h"
#include "resource_ids.h"
#include "string_table.h"

namespace tarn::program {

namespace {

char TextBuffer[TARN_TEXT_BUFFER_SIZE];
std::FILE *LogFile = nullptr;
bool Echo = true;
void (*PrepareEcho)() = nullptr;

void LogBytes(const std::string &text) {
  if (LogFile) std::fwrite(text.data(), 1, text.size(), LogFile);
}

// The message on standard error, its "\r\n" line ends as "\n".
void EchoMessage(const char *text) {
  if (!Echo) return;
  if (PrepareEcho) PrepareEcho();
  std::string line;
  for (const char *p = text; *p; ++p)
    if (*p != '\r') line += *p;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void EchoMessages(bool on) { Echo = on; }

void BeforeEachEcho(void (*prepare)()) { PrepareEcho = prepare; }

const char *LoadText(unsigned number) {
  const StringEntry *end = kStringTable + kStringTableSize;
  const StringEntry *entry =
      std::lower_bound(kStringTable, end, number, [](const StringEntry &e, unsigned n) { return e.Number < n; });
  if (entry != end && entry->Number == number)
    std::snprintf(TextBuffer, sizeof TextBuffer, "%s", entry->Text);
  else
    std::snprintf(TextBuffer, sizeof TextBuffer, "%04X", number);
  return TextBuffer;
}

int ShowMessage(HWND, const char *text, const char *, unsigned) {
  LogBytes(std::string(text) + "\r\n");
  EchoMessage(text);
  return IDOK;
}

// Nobody sits at a box here: questions are answered as in batch mode.
int AskUser(HWND owner, const char *text, const char *caption, unsigned type) {
  return ShowMessage(owner, text, caption, type);
}

int PlainMessageBox(HWND owner, const char *text, const char *caption, unsigned type) {
  return ShowMessage(owner, text, caption, type);
}

// Error codes here are DOS and Windows codes; POSIX has no texts for them.
std::string SystemErrorText(unsigned) { return std::string(); }

DWORD FreeDiskBytes(const char *path) {
  std::string target;
  if (!path || !PosixPathOf(path, target, nullptr)) return 0;
  // The file, else its folder (a file yet to be written).
  struct statvfs fs;
  std::string folder = DirectoryPart(target, PathStyle::Posix);
  if (folder.empty()) folder = ".";
  if (::statvfs(target.c_str(), &fs) != 0 && ::statvfs(folder.c_str(), &fs) != 0) return 0;
  const unsigned long long bytes = 1ull * fs.f_bavail * fs.f_frsize;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

bool OpenLog(const char *path, const ProgramSettings &settings) {
  if (LogFile) return true;
  LogFile = std::fopen(path, "wb");
  if (!LogFile) {
    const unsigned dosError = errno == ENOENT ? 3 : 5;  // path not found, access denied
    ReportFileError(MainWindow, IDS_ERROR_WRITING_FILE, path, IDS_DOS_ERROR_BASE + dosError);
    return false;
  }
  LogBytes(LogHeader(settings.BatchMode, settings.CommandLine));
  WriteTimeStamp();
  LogBytes("\r\n");
  return true;
}

void CloseLog() {
  if (!LogFile) return;
  LogBytes(LogTrailerStart());
  WriteTimeStamp();
  LogBytes("\r\n");
  std::fclose(LogFile);
  LogFile = nullptr;
}

void WriteLog(const char *text) { LogBytes(text); }

void WriteTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  LogBytes(FormatTimeStamp({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}));
}

bool CallWinHelp(HWND, const char *, unsigned, DWORD) { return false; }

}  // namespace tarn::program
