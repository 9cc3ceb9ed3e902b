// WNDEDITCTLPROC: the subclass of the display output dialog's data edit
// control (902) that tells its dialog of painting and horizontal scrolling,
// so that the heading line (901) scrolls in step with the data.
#ifndef TARN_PROGRAM_CORE_WIN32_EDIT_SCROLL_H
#define TARN_PROGRAM_CORE_WIN32_EDIT_SCROLL_H

#include <windows.h>

namespace tarn::program {

// Installs WNDEDITCTLPROC on the edit, keeping its own procedure in a
// property of the edit.
void WatchEditScrolling(HWND edit);
// Puts the edit's own procedure back.
void StopWatchingEditScrolling(HWND edit);

LRESULT CALLBACK WNDEDITCTLPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tarn::program

#endif
