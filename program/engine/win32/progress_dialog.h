// Starting a transfer and its progress dialog IDDT_STATS.
#ifndef TARN_PROGRAM_ENGINE_WIN32_PROGRESS_DIALOG_H
#define TARN_PROGRAM_ENGINE_WIN32_PROGRESS_DIALOG_H

#include <windows.h>

namespace tarn::program {

struct TransferRun;

// Runs that other parts of the program contribute to StartTransfer and
// PROGRESSDLG; the upload run is RunUpload. An empty entry ends an upload
// as not completed, or keeps a download to the display from starting.
struct TransferRuns {
  long (*Upload)(TransferRun &run, HWND progressDialog);  // 1 completed, 0 not completed, -1 PC file error
  // DISPLAYOUTPUTDLG of IDDT_DISPLAY_OUTPUT; its start parameter is the run.
  DLGPROC DisplayOutput;
};
extern TransferRuns Runs;

// Checks the request of `run`, then runs it in its dialog (beeps when the
// dialog cannot be created).
void StartTransfer(TransferRun &run, HWND owner);

// The progress dialog; its start parameter is the dialog's record, which
// StartTransfer makes.
INT_PTR CALLBACK PROGRESSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks "Cancel file transfer?"; on Yes disables `button`, sets the cancel
// mark of `run` and shows that the transfer is being cancelled. True on Yes.
bool ConfirmCancel(TransferRun &run, HWND dialog, int button);

// Installs the dialog side of the runs (status lines, statistics, gauge,
// menu, tones); done by StartTransfer and at the gauge's registration.
void InstallWindowsRunUi();

}  // namespace tarn::program

#endif
