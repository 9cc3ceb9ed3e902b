// The checks a transfer must pass before its dialog opens.
#ifndef TARN_PROGRAM_ENGINE_START_CHECKS_H
#define TARN_PROGRAM_ENGINE_START_CHECKS_H

#include "tarn_wintypes.h"

// A BASIC sequential request with a comma as time, date or decimal
// separator: shows text 159 and returns true (the run must not start).
bool CheckBasicSeparators(HWND owner);

// The files a request must name, then the separator check. True when the
// transfer may start; otherwise the reason has been shown.
bool CheckTransferStart(HWND owner);

#endif
