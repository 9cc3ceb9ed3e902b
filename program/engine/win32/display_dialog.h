// DISPLAYOUTPUTDLG: a download to the display in the dialog
// IDDT_DISPLAY_OUTPUT of the language library. It opens the data statement
// itself, shows the records a screen at a time under a heading line kept
// in step with the data's horizontal scrolling, and fetches the next
// screen on More.
#ifndef TARN_PROGRAM_ENGINE_WIN32_DISPLAY_DIALOG_H
#define TARN_PROGRAM_ENGINE_WIN32_DISPLAY_DIALOG_H

#include <windows.h>

namespace tarn::program {

INT_PTR CALLBACK DISPLAYOUTPUTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tarn::program

#endif
