// Texts, messages, the log file TARNXFR.LOG and Windows Help.
// Texts come from the language library by number. In batch mode a message is
// written to the log and answered OK without a box, so an unattended run never
// waits for a question.
#ifndef TARN_PROGRAM_CORE_MESSAGES_H
#define TARN_PROGRAM_CORE_MESSAGES_H

#include <climits>
#include <cstdint>
#include <string>

#include "tarn_wintypes.h"

namespace tarn::program {

#ifndef _WIN32
// Message box types and results, for the platform-free callers.
#define MB_OK              0x0000u
#define MB_OKCANCEL        0x0001u
#define MB_YESNOCANCEL     0x0003u
#define MB_YESNO           0x0004u
#define MB_ICONSTOP        0x0010u
#define MB_ICONHAND        0x0010u
#define MB_ICONQUESTION    0x0020u
#define MB_ICONEXCLAMATION 0x0030u
#define MB_ICONINFORMATION 0x0040u
#define IDOK               1
#define IDCANCEL           2
#define IDYES              6
#define IDNO               7
#endif

// The text with that number from the language library, in one static buffer
// of 255 characters that the next call overwrites. A number without a text
// gives its four upper-case hexadecimal digits ("%04X").
const char *LoadText(unsigned number);

// A number as the texts show it: 32 bits, larger values held at the limits.
inline long ShownNumber(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<long>(value);
}

// A message box (owner, text, caption, MB_* type) returning the button
// pressed; in batch mode with the log open the text goes to the log, the
// beep of that type sounds and the result is IDOK.
int ShowMessage(HWND owner, const char *text, const char *caption, unsigned type);

// A question in answer to the user's own action (a press of Cancel): a
// message box in batch mode too, since the user who pressed is there.
int AskUser(HWND owner, const char *text, const char *caption, unsigned type);

// A file error: text 96 ("Error reading file %s:") or 97 ("Error writing file
// %s:") with the path, then the text of `code` (4096 + DOS error code). With
// code 4096 and text 97 a full disk adds "Insufficient disk space.".
void ReportFileError(HWND owner, unsigned messageNumber, const char *path, unsigned code);

// Text 167 with the whole path: a path longer than kMaxPathLength.
std::string PathTooLongText(const std::string &path);

// DOS error 31: "General failure.", the text of an error nothing else words.
constexpr unsigned kGeneralFailure = 31;
// The text of error text number `code` (4096 + a DOS or Windows error code):
// the DOS text where the code has one, else the system's message for it,
// else the general failure text. Never the bare number.
std::string FileErrorText(unsigned code);

// Free bytes on the drive of the path ("X:..." or the current drive).
DWORD FreeDiskBytes(const char *path);

struct ProgramSettings;

// The log. OpenLog creates (empties) it and writes its header, which names
// how the program was started; in batch mode the messages go into it. True
// when the log is or already was open. WriteLog appends text as it stands.
bool OpenLog(const char *path, const ProgramSettings &settings);
void CloseLog();
void WriteLog(const char *text);
void WriteTimeStamp();

// Windows Help on the help file of the language, falling back once to the US
// help file. Help commands are those of WinHelp (HELP_CONTEXT, ...).
void ShowHelp(HWND owner, unsigned command, DWORD data);

}  // namespace tarn::program

#endif
