// The checks a transfer must pass before its dialog opens.
#ifndef TARN_PROGRAM_ENGINE_START_CHECKS_H
#define TARN_PROGRAM_ENGINE_START_CHECKS_H

#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// A BASIC sequential request with a comma as time, date or decimal
// separator: shows text 159 and returns true (the run must not start).
bool CheckBasicSeparators(const TransferRun &run, HWND owner);

// A request whose PC file is read or written by a PC file type that is none
// of the seven codes: shows text 175 and returns false.
bool CheckPcFileType(const TransferRun &run, HWND owner);

// The files a request must name, the PC file type, then the separator check. True when the
// transfer may start; otherwise the reason has been shown.
bool CheckTransferStart(const TransferRun &run, HWND owner);

}  // namespace tarn::program

#endif
