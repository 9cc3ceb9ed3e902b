// Running the dialogs of the language library from the main window.
#ifndef TARN_PROGRAM_CORE_WIN32_DIALOG_COMMANDS_H
#define TARN_PROGRAM_CORE_WIN32_DIALOG_COMMANDS_H

#include <windows.h>

namespace tarn::program {

// Runs a dialog template of the language library modally with HelpContext
// set to `helpContext` for its lifetime; the previous context is back
// afterwards. `start` is the dialog's start parameter. Returns
// DialogBoxParam's result.
INT_PTR RunLanguageDialog(HWND owner, const char *templateName, DLGPROC procedure, DWORD helpContext, LPARAM start = 0);

// The request dialog of the current direction (command 200).
void OpenRequestDialog(HWND owner);

// The File Transfer Options dialog (command 450) and the About box (506).
void OpenTransferOptions(HWND owner);
void OpenAboutBox(HWND owner);

}  // namespace tarn::program

#endif
