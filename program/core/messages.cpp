// The platform-free parts of messages, log and help: file error reports,
// the log's texts and the help file fallback.
#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core_platform.h"
#include "log_text.h"
#include "options_rules.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"

namespace tarn::program {

std::string Language = "US";
std::string HelpFile = "TARNXFRH.US";

// The buffer has room for the text and the whole path. The length is still held below the buffer
// size, as a formatter may report more than it wrote; a negative result gives an empty string.
std::string PathTooLongText(const std::string &path) {
  std::string text(TARN_TEXT_BUFFER_SIZE + path.size() + 1, '\0');
  const int n = FormatText<IDS_PATH_TOO_LONG>(&text[0], text.size(), path.c_str());
  text.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), text.size() - 1));
  return text;
}

std::string FileErrorText(unsigned code) {
  // Copied at once, because LoadText() reuses one static buffer.
  const std::string dos = LoadText(code);
  char number[8];
  std::snprintf(number, sizeof number, "%04X", code);
  // LoadText() answers an unknown number with its own hexadecimal digits, so equality means there
  // is no text: code 4101 without one comes back as "1005". The system is then asked for error 5.
  if (dos != number) return dos;
  const std::string system = SystemErrorText(code - IDS_DOS_ERROR_BASE);
  return system.empty() ? LoadText(IDS_DOS_ERROR_BASE + kGeneralFailure) : system;
}

void ReportFileError(HWND owner, unsigned messageNumber, const char *path, unsigned code) {
  char first[TARN_TEXT_BUFFER_SIZE + 300];
  FormatTextOf<IDS_ERROR_READING_FILE, IDS_ERROR_WRITING_FILE>(messageNumber, first, sizeof first, path);
  std::string text = std::string(first) + "\r\n";
  // The bare base code carries no error number. After a failed write the free space is checked
  // instead, and without a finding the box shows just the first line.
  if (code != IDS_DOS_ERROR_BASE)
    text += FileErrorText(code);
  else if (messageNumber == IDS_ERROR_WRITING_FILE && FreeDiskBytes(path) == 0)
    text += LoadText(IDS_INSUFFICIENT_DISK_SPACE);
  ShowMessage(owner, text.c_str(), kProgramTitle, MB_ICONEXCLAMATION);
}

void ShowHelp(HWND owner, unsigned command, DWORD data) {
  if (CallWinHelp(owner, HelpFile.c_str(), command, data)) return;
  if (EqualsIgnoreCase(Language, "US") || EqualsIgnoreCase(HelpFile, "TARNXFRH.US")) return;
  // The change lasts: later calls go straight to the US file, and the check above keeps a failure
  // there from being tried twice.
  HelpFile = "TARNXFRH.US";
  CallWinHelp(owner, HelpFile.c_str(), command, data);
}

std::string FormatTimeStamp(const LocalTime &t) {
  char buffer[32];
  // The year 2005 is shown as 05.
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", t.Month, t.Day, t.Year % 100, t.Hour, t.Minute,
                t.Second);
  return buffer;
}

// Ends right after the start label, so the first time stamp has to be written next.
std::string LogHeader(bool batchMode, const std::string &commandLine) {
  std::string text;
  if (batchMode) text += "TARNXFR " + commandLine + "\r\n\r\n";
  text += std::string(kProgramTitle) + "  " + LoadText(IDS_RELEASE) + " " + kReleaseText + "\r\n\r\n";
  text += LoadText(IDS_LOG_STARTED);
  return text;
}

std::string LogTrailerStart() { return std::string("\r\n") + LoadText(IDS_LOG_COMPLETED) + " "; }

}  // namespace tarn::program
