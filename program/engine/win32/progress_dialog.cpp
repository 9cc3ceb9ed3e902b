// StartTransfer and the progress dialog: the run starts once the dialog is
// shown, Cancel asks and sets the run's cancel mark, and at the end the button
// becomes OK. A successful interactive transfer stays on screen with its
// final figures; any other ends the dialog by itself.
#include "progress_dialog.h"

#include <cstdio>
#include <cstring>

#include "display_dialog.h"
#include "download_run.h"
#include "gauge.h"
#include "gdi_printer.h"
#include "messages.h"
#include "output_sink.h"
#include "print_output.h"
#include "program_state.h"
#include "progress_stats.h"
#include "resource_ids.h"
#include "run_ui.h"
#include "start_checks.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "upload_run.h"
#include "win32_program.h"

namespace tarn::program {

// Both entries are filled at start-up. Each is tested before use, so a null entry makes no call:
// Run then keeps its not completed result, and StartTransfer beeps.
TransferRuns Runs = {RunUpload, DISPLAYOUTPUTDLG};

namespace {

// The dialog's record, in its window data: the run it carries out, and its
// marks: the run has been started (the start message is one-shot), and it
// is still running.
struct ProgressDialog {
  // Refers to the caller's run. The record itself is a local of StartTransfer, which is enough
  // because the modal dialog ends before that function goes on.
  TransferRun &Run;
  bool Started = false;
  // True before the run starts, so a button press that comes ahead of the start message asks about
  // cancelling instead of closing the dialog.
  bool Running = true;
};

struct LabelText {
  int Control;
  unsigned Text;
};

// The last entry gives the button its Cancel text, which Run replaces with OK.
const LabelText kLabels[] = {
    {IDC_ST_COMPLETE_LABEL, IDS_ST_COMPLETE},
    {IDC_ST_COUNT_GROUP, IDS_ST_COUNT},
    {IDC_ST_SIZE_LABEL, IDS_ST_SIZE},
    {IDC_ST_TRANSFERRED_LABEL, IDS_ST_TRANSFERRED},
    {IDC_ST_RECORDS_LABEL, IDS_ST_RECORDS},
    {IDC_ST_BYTES_LABEL, IDS_ST_BYTES},
    {IDC_ST_RATE_GROUP, IDS_ST_RATE},
    {IDC_ST_PER_MINUTE_LABEL, IDS_ST_PER_MINUTE},
    {IDC_ST_PER_SECOND_LABEL, IDS_ST_PER_SECOND},
    {IDC_ST_RATE_RECORDS_LABEL, IDS_ST_RECORDS},
    {IDC_ST_RATE_BYTES_LABEL, IDS_ST_BYTES},
    {IDC_ST_TIME_GROUP, IDS_ST_TIME},
    {IDC_ST_START_LABEL, IDS_ST_START},
    {IDC_ST_FINISH_LABEL, IDS_ST_FINISH},
    {IDC_ST_TOTAL_LABEL, IDS_ST_TOTAL},
    {IDC_ST_REMAINING_LABEL, IDS_ST_REMAINING},
    {IDC_ST_ESTIMATED_LABEL, IDS_ST_ESTIMATED},
    {IDC_ST_ACTUAL_LABEL, IDS_ST_ACTUAL},
    {IDC_ST_BUTTON, IDS_ST_CANCEL},
};

bool Download(const TransferRun &run) { return run.Request.Direction == Direction::Download; }

// Each text is copied out before the next LoadText call. The second part of the caption is written
// over the first one's terminator.
void Initialise(HWND dialog, const ProgressDialog &progress) {
  char caption[2 * TARN_TEXT_BUFFER_SIZE];
  std::snprintf(caption, sizeof caption, "%s", LoadText(IDS_PROGRESS_CAPTION));
  const size_t n = std::strlen(caption);
  std::snprintf(caption + n, sizeof caption - n, "%s",
                LoadText(Download(progress.Run) ? IDS_PROGRESS_DOWNLOAD : IDS_PROGRESS_UPLOAD));
  SetWindowTextA(dialog, caption);
  for (const LabelText &label : kLabels) SetDlgItemTextA(dialog, label.Control, LoadText(label.Text));
  SendDlgItemMessageA(dialog, IDC_ST_GAUGE, GAUGE_SETBARCOLOR, 0, RGB(192, 192, 192));
  // Posted, not sent: the run would otherwise hold up WM_INITDIALOG and the dialog would not
  // appear until it was over.
  PostMessageA(dialog, WM_TARN_START_TRANSFER, 0, 0);
  SetFocus(GetDlgItem(dialog, IDC_ST_BUTTON));
}

// The whole transfer takes place inside the handling of the start message. Until it returns,
// Button is reached only through messages dispatched during the run.
void Run(HWND dialog, ProgressDialog &progress) {
  if (progress.Started) return;
  progress.Started = true;
  TransferRun &run = progress.Run;
  const bool download = Download(run);
  // Stays as it is for an upload when Runs.Upload is null.
  long result = kRunNotCompleted;
  if (download)
    result = RunDownload(run, dialog, Printer);
  else if (Runs.Upload)
    result = Runs.Upload(run, dialog);
  ReportRunEnd(run, dialog, download, result);
  SetDlgItemTextA(dialog, IDC_ST_BUTTON, LoadText(IDS_OK_BUTTON));
  // ConfirmCancel may have disabled the button.
  EnableWindow(GetDlgItem(dialog, IDC_ST_BUTTON), TRUE);
  // From here on the button and WM_CLOSE end the dialog instead of asking about cancelling.
  progress.Running = false;
  if (result != kRunCompleted || run.Cancelled || run.Settings.BatchMode)
    EndDialog(dialog, result == kRunCompleted ? 1 : 0);
}

void Button(HWND dialog, ProgressDialog &progress) {
  if (!progress.Running) {
    EndDialog(dialog, 0);
    return;
  }
  // An upload whose data have gone to the host is no longer cancelled.
  TransferRun &run = progress.Run;
  // The mark is tested because WM_CLOSE still leads here after the button is disabled; without it
  // the question would be asked twice.
  if (!run.Cancelled && !run.UploadCommitting) ConfirmCancel(run, dialog, IDC_ST_BUTTON);
}

}  // namespace

// Caption and question are copied to separate buffers because AskUser needs both at once. Nothing
// is stopped here: the dialog closes in Run, after the transfer function has returned.
bool ConfirmCancel(TransferRun &run, HWND dialog, int button) {
  char caption[TARN_TEXT_BUFFER_SIZE + 1];
  std::snprintf(caption, sizeof caption, "%s", LoadText(IDS_TRANSFER_IN_PROGRESS));
  char text[TARN_TEXT_BUFFER_SIZE + 1];
  std::snprintf(text, sizeof text, "%s", LoadText(IDS_CANCEL_TRANSFER_QUERY));
  if (AskUser(dialog, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  EnableWindow(GetDlgItem(dialog, button), FALSE);
  run.Cancelled = true;
  ShowStatusText(dialog, LoadText(IDS_CANCELLING_TRANSFER));
  return true;
}

INT_PTR CALLBACK PROGRESSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    Initialise(dialog, *reinterpret_cast<ProgressDialog *>(lParam));
    return FALSE;  // the focus is set
  }
  // Zero until WM_INITDIALOG has stored the record; messages that arrive earlier get the default
  // handling.
  auto *progress = reinterpret_cast<ProgressDialog *>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!progress) return FALSE;
  switch (message) {
    case WM_TARN_START_TRANSFER:
      Run(dialog, *progress);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ST_BUTTON) Button(dialog, *progress);
      return TRUE;
    case WM_CLOSE:
      if (progress->Running)
        Button(dialog, *progress);
      else
        EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

void StartTransfer(TransferRun &run, HWND owner) {
  InstallWindowsRunUi();
  InstallWindowsPrinter();
  if (!CheckTransferStart(run, owner)) return;
  run.Cancelled = false;
  INT_PTR result;
  // The two dialogs take different start parameters: the display dialog gets the run itself,
  // PROGRESSDLG the record around it.
  if (Download(run) && run.Request.OutputDevice == kOutputDisplay) {
    result = Runs.DisplayOutput ? DialogBoxParamA(LanguageLibrary, IDDT_DISPLAY_OUTPUT, owner, Runs.DisplayOutput,
                                                  reinterpret_cast<LPARAM>(&run))
                                : -1;
  } else {
    ProgressDialog progress{run};
    result = DialogBoxParamA(ProgramInstance, IDDT_STATS, owner, PROGRESSDLG, reinterpret_cast<LPARAM>(&progress));
  }
  if (result == -1) MessageBeep(0);
}

}  // namespace tarn::program
