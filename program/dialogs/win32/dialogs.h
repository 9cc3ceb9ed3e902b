// The dialog procedures of TARNXFR's request dialogs, host browsers and
// option dialogs and of its About box. Each runs on its template of the language library.
#ifndef TARN_PROGRAM_DIALOGS_WIN32_DIALOGS_H
#define TARN_PROGRAM_DIALOGS_WIN32_DIALOGS_H

#include <windows.h>

namespace tarn::program {

INT_PTR CALLBACK DOWNLOADDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);      // IDDT_DOWNLOAD
INT_PTR CALLBACK UPLOADDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);        // IDDT_UPLOAD
INT_PTR CALLBACK BROWSEFILESDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);   // IDDT_BROWSE_FILES
INT_PTR CALLBACK BROWSEFIELDSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // IDDT_FIELD_CRITERIA

// Runs a host browser for the field of the Browse button `button` of
// `caller`, with HelpContext set to the button id; the request's system is
// taken from the caller's combo box first.
void RunFileBrowser(HWND caller, int button);
void RunFieldBrowser(HWND caller, int button);

INT_PTR CALLBACK DISKOPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);   // IDDT_DISK_OPTIONS
INT_PTR CALLBACK PRINTOPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // IDDT_PRINT_OPTIONS
INT_PTR CALLBACK OPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // IDDT_FILE_TRANSFER_OPTIONS
INT_PTR CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);       // IDDT_ABOUTBOX

}  // namespace tarn::program

#endif
