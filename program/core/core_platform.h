// Platform services behind the platform-free parts of the program core. The
// Windows build defines them over the Win32 API; native tests define their
// own.
#ifndef TARN_PROGRAM_CORE_CORE_PLATFORM_H
#define TARN_PROGRAM_CORE_CORE_PLATFORM_H

#include <cstddef>
#include <string>

#include "tarn_wintypes.h"

namespace tarn::program {

// A plain message box, never routed to the log (start-up and router boxes).
// A null caption gives the system's default caption.
int PlainMessageBox(HWND owner, const char *text, const char *caption, unsigned type);

// Appends bytes to the record trace file "rectrace.fts"; false on a short write.
bool AppendRecordTrace(const void *bytes, size_t count);

// The system's own message for a Windows error code, on one line; "" when
// the system has none.
std::string SystemErrorText(unsigned code);

// WinHelp on a help file; false when Windows Help failed.
bool CallWinHelp(HWND owner, const char *helpFile, unsigned command, DWORD data);

}  // namespace tarn::program

#endif
