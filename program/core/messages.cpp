// The platform-free parts of messages, log and help: file error reports,
// the log's texts and the help file fallback.
#include "messages.h"

#include <cstdio>
#include <string>

#include "core_platform.h"
#include "log_text.h"
#include "options_rules.h"
#include "program_state.h"
#include "resource_ids.h"

namespace tarn::program {

// Builds the wording of file errors, of the log's beginning and end and of time stamps from the
// numbered library texts, and opens Windows Help. Language and HelpFile are shared state:
// ShowHelp() may change HelpFile, and later calls then use the new name.
std::string Language = "US";
std::string HelpFile = "TARNXFRH.US";

std::string PathTooLongText(const std::string &path) {
  const std::string format = LoadText(IDS_PATH_TOO_LONG);
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  // Joined by hand rather than printed into a fixed buffer, so a path of any length appears whole.
  return format.substr(0, at) + path + format.substr(at + 2);
}

std::string FileErrorText(unsigned code) {
  // Copied at once, because later LoadText calls overwrite the buffer it returns.
  const std::string dos = LoadText(code);
  char number[8];
  std::snprintf(number, sizeof number, "%04X", code);
  // LoadText answers a number without a text with its hexadecimal digits. Error 31 is number 4127,
  // so "101F" would mean there is no DOS text and the system is asked, with the base taken off
  // again.
  if (dos != number) return dos;
  const std::string system = SystemErrorText(code - IDS_DOS_ERROR_BASE);
  return system.empty() ? LoadText(IDS_DOS_ERROR_BASE + kGeneralFailure) : system;
}

void ReportFileError(HWND owner, unsigned messageNumber, const char *path, unsigned code) {
  char first[TARN_TEXT_BUFFER_SIZE + 300];
  // snprintf cuts a long path to the buffer instead of running over it.
  std::snprintf(first, sizeof first, LoadText(messageNumber), path);
  std::string text = std::string(first) + "\r\n";
  if (code != IDS_DOS_ERROR_BASE)
    text += FileErrorText(code);
  else if (messageNumber == IDS_ERROR_WRITING_FILE && FreeDiskBytes(path) == 0)
    text += LoadText(IDS_INSUFFICIENT_DISK_SPACE);
  ShowMessage(owner, text.c_str(), kProgramTitle, MB_ICONEXCLAMATION);
}

void ShowHelp(HWND owner, unsigned command, DWORD data) {
  if (CallWinHelp(owner, HelpFile.c_str(), command, data)) return;
  // With the US file already in use a second try would only repeat the failure.
  if (EqualsIgnoreCase(Language, "US") || EqualsIgnoreCase(HelpFile, "TARNXFRH.US")) return;
  HelpFile = "TARNXFRH.US";
  CallWinHelp(owner, HelpFile.c_str(), command, data);
}

std::string FormatTimeStamp(const LocalTime &t) {
  char buffer[32];
  // Year 2005 is shown as 05.
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", t.Month, t.Day, t.Year % 100, t.Hour, t.Minute,
                t.Second);
  return buffer;
}

std::string LogHeader(bool batchMode, const std::string &commandLine) {
  std::string text;
  if (batchMode) text += "TARNXFR " + commandLine + "\r\n\r\n";
  text += std::string(kProgramTitle) + "  " + LoadText(IDS_RELEASE) + " " + kReleaseText + "\r\n\r\n";
  text += LoadText(IDS_LOG_STARTED);
  return text;
}

std::string LogTrailerStart() { return std::string("\r\n") + LoadText(IDS_LOG_COMPLETED) + " "; }

}  // namespace tarn::program
