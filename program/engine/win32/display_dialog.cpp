// DISPLAYOUTPUTDLG: the display dialog of a download. The start message
// opens the statement and sets the heading; More (button 1) fills the data
// area with the next screen; the finish message closes the transfer and
// turns More into OK. Between screens the transfer stays open with no
// request outstanding.
#include "display_dialog.h"

#include <new>
#include <vector>

#include "display_screen.h"
#include "download_run.h"
#include "edit_scroll.h"
#include "host_statements.h"
#include "messages.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "progress_stats.h"
#include "resource_ids.h"
#include "transfer_client.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// Page left and right of the data area scroll the heading by this many characters.
constexpr int kPageScrollCharacters = 23;
// Lies outside the SB_ scroll codes that arrive in the same parameter, so ScrollNotification can
// tell a realignment from a page scroll.
constexpr WPARAM kPainted = 0xFFFF;

// The dialog's record, in its window data from WM_INITDIALOG to WM_DESTROY:
// the run it shows, its screen and its marks.
struct DisplayState {
  explicit DisplayState(TransferRun &run) : Run(run) {}
  TransferRun &Run;
  DisplayScreen Screen;
  // True from Start to Finish. Meanwhile More fetches a screen and WM_CLOSE asks to cancel;
  // afterwards both end the dialog.
  bool Running = false;
  bool Started = false;
  bool Finished = false;
  // Set only once OpenSelect has succeeded, so that Finish makes no close call for a statement
  // that was not opened.
  bool TransferOpen = false;
  HFONT Font = nullptr;
  // AlignHeading divides by this, so it must stay above zero: Initialise replaces the 8 only with
  // a positive measured width.
  int CharacterWidth = 8;
};

HWND Item(HWND dialog, int control) { return GetDlgItem(dialog, control); }

void Status(HWND dialog, const char *text) { SetDlgItemTextA(dialog, IDC_STATUS, text); }

// Makes `button` the default push button and gives it the focus.
void MakeDefault(HWND dialog, int button) {
  SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(button), 0);
  const int other = button == IDC_DISP_MORE ? IDCANCEL : IDC_DISP_MORE;
  // The old default button is restyled explicitly, or both could show the default border.
  SendDlgItemMessageA(dialog, other, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessageA(dialog, button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SetFocus(Item(dialog, button));
}

// The x position of the first character of an edit's first visible line:
// its left margin less its horizontal scrolling.
bool FirstCharacterX(HWND edit, int *x) {
  const LRESULT line = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  const LRESULT index = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  if (index < 0 || GetWindowTextLengthA(edit) == 0) return false;
  // The position packs x and y into two words. A first character scrolled off to the left has a
  // negative x, so the low word is read as signed: 0xFFF0 gives -16.
  const LRESULT position = SendMessageA(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
  if (position == -1) return false;
  *x = static_cast<short>(LOWORD(position));
  return true;
}

// Scrolls the heading to the data area's horizontal position, by whole characters.
void AlignHeading(HWND dialog, const DisplayState &display) {
  int heading = 0, data = 0;
  if (!FirstCharacterX(Item(dialog, IDC_DISP_HEADING), &heading) ||
      !FirstCharacterX(Item(dialog, IDC_DISP_DATA), &data))
    return;
  const int difference = heading - data;
  // Adds half a width away from zero before dividing, which rounds to the nearest character. At
  // width 8, a heading at 5 and data at -8 differ by 13, and (13 + 4) / 8 scrolls 2 to the right;
  // -13 gives -2, and 3 gives 0.
  const int characters =
      (difference + (difference >= 0 ? 1 : -1) * display.CharacterWidth / 2) / display.CharacterWidth;
  if (characters != 0) SendDlgItemMessageA(dialog, IDC_DISP_HEADING, EM_LINESCROLL, static_cast<WPARAM>(characters), 0);
}

// A page scroll moves the heading by a fixed step, while kPainted corrects it from measured
// positions. Other codes leave it alone.
void ScrollNotification(HWND dialog, const DisplayState &display, WPARAM code) {
  if (code == kPainted)
    AlignHeading(dialog, display);
  else if (code == SB_PAGELEFT || code == SB_PAGERIGHT)
    SendDlgItemMessageA(dialog, IDC_DISP_HEADING, EM_LINESCROLL,
                        static_cast<WPARAM>(code == SB_PAGELEFT ? -kPageScrollCharacters : kPageScrollCharacters), 0);
}

void Initialise(HWND dialog, DisplayState &display) {
  // Fixed pitch asked for too, so that a system without "Courier" keeps the
  // number columns straight with another fixed-pitch font.
  display.Font = CreateFontA(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
  for (int control : {IDC_DISP_HEADING, IDC_DISP_DATA})
    SendDlgItemMessageA(dialog, control, WM_SETFONT, reinterpret_cast<WPARAM>(display.Font), FALSE);
  if (HDC dc = GetDC(dialog)) {
    const HGDIOBJ previous = SelectObject(dc, display.Font);
    TEXTMETRICA metrics = {};
    if (GetTextMetricsA(dc, &metrics) && metrics.tmAveCharWidth > 0) display.CharacterWidth = metrics.tmAveCharWidth;
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
  }
  // Posted, so that Start runs from the message loop after WM_INITDIALOG has returned.
  PostMessageA(dialog, WM_TARN_START_TRANSFER, 0, 0);
  SetFocus(Item(dialog, IDCANCEL));
  WatchEditScrolling(Item(dialog, IDC_DISP_DATA));
}

void Start(HWND dialog, DisplayState &display) {
  TransferRun &run = display.Run;
  DisplayScreen &screen = display.Screen;
  // Started is not cleared again, so a repeated start message cannot reset a run already shown.
  if (display.Started) return;
  display.Started = true;
  display.Running = true;
  display.Finished = false;
  StartRun(run);
  screen.Reset();
  if (!screen.Allocate()) {
    ShowMessage(dialog, LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    // Sent, so Finish has run before Start returns; TransferOpen is still false and no close call
    // is made.
    SendMessageA(dialog, WM_TARN_DISPLAY_DONE, 0, 0);
    return;
  }
  if (!OpenSelect(run, dialog, kPcFileAsciiText, StatementKind::Data, &run.Calls)) {
    SendMessageA(dialog, WM_TARN_DISPLAY_DONE, 0, 0);
    return;
  }
  display.TransferOpen = true;
  std::vector<int> stops = DisplayTabStops(run);
  for (int control : {IDC_DISP_HEADING, IDC_DISP_DATA})
    SendDlgItemMessageA(dialog, control, EM_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
  SetDlgItemTextA(dialog, IDC_DISP_HEADING, DisplayHeading(run).c_str());
  run.Calls.Conversion = TF_CONV_NONE;
  // Acts as a press of More, so the first screen takes the same path as the later ones.
  PostMessageA(dialog, WM_COMMAND, IDC_DISP_MORE, 0);
}

void NextScreen(HWND dialog, DisplayState &display) {
  DisplayScreen &screen = display.Screen;
  // More stays disabled while Fill runs. Cancel relies on this to tell a fetch under way from the
  // pause between screens.
  EnableWindow(Item(dialog, IDC_DISP_MORE), FALSE);
  MakeDefault(dialog, IDCANCEL);
  Status(dialog, LoadText(IDS_RETRIEVING_RECORDS));
  const ScreenEnd end = screen.Fill(display.Run, dialog);
  // A cancelled run is finished at once, before the text is set below. A completed one is posted,
  // so Finish runs after the last screen is in place and its status text is not cleared.
  if (end == ScreenEnd::Cancelled)
    SendMessageA(dialog, WM_TARN_DISPLAY_DONE, 0, 0);
  else if (end == ScreenEnd::Finished)
    PostMessageA(dialog, WM_TARN_DISPLAY_DONE, 0, 0);
  SetDlgItemTextA(dialog, IDC_DISP_DATA, screen.Text());
  // A distance beyond any heading's width returns it to the first column, to match the newly set
  // data text.
  SendDlgItemMessageA(dialog, IDC_DISP_HEADING, EM_LINESCROLL, static_cast<WPARAM>(-0x7FFF), 0);
  if (!display.Finished) Status(dialog, "");
  EnableWindow(Item(dialog, IDC_DISP_MORE), TRUE);
  MakeDefault(dialog, IDC_DISP_MORE);
}

// Ends the run once, whichever path asked for it: a second done message returns at the first test,
// so the transfer is closed and the outcome logged a single time.
void Finish(HWND dialog, DisplayState &display) {
  if (display.Finished) return;
  TransferRun &run = display.Run;
  const DisplayScreen &screen = display.Screen;
  display.Finished = true;
  SetDlgItemTextA(dialog, IDC_DISP_MORE, LoadText(IDS_OK_BUTTON));
  EnableWindow(Item(dialog, IDC_DISP_MORE), TRUE);
  EnableWindow(Item(dialog, IDCANCEL), FALSE);
  MakeDefault(dialog, IDC_DISP_MORE);
  if (display.TransferOpen) run.Host->Call(dialog, TF_CLOSE_TRANSFER, &run.Calls);
  display.TransferOpen = false;
  display.Running = false;
  // Ending without a cancel is not enough: the last code must also be end of data, otherwise the
  // run is logged as not completed and no success text appears.
  const bool received = !run.Cancelled && screen.LastCode() == TF_RC_END_OF_DATA;
  if (run.Cancelled) {
    Status(dialog, LoadText(IDS_TRANSFER_CANCELLED));
  } else if (received) {
    Status(dialog, LoadText(IDS_FILE_RECEIVED));
    PlayCompletionTones();
    if (run.RecordsTransferred == 0)
      ShowMessage(dialog, LoadText(IDS_NO_RECORDS), kProgramTitle, MB_OK | MB_ICONINFORMATION);
  }
  LogOutcome(run, true, received ? kRunCompleted : kRunNotCompleted);
  // With no text to read the dialog closes itself; otherwise it stays until the user presses OK.
  if (screen.Length() == 0) PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void Cancel(HWND dialog, DisplayState &display) {
  if (!display.Running) {
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return;
  }
  // A run already cancelled is not asked about again. If Fill is under way, nothing is posted
  // below, and NextScreen sends the done message when Fill returns Cancelled.
  if (display.Run.Cancelled || !ConfirmCancel(display.Run, dialog, IDCANCEL)) return;
  // Between screens no request is outstanding: the display ends now.
  if (IsWindowEnabled(Item(dialog, IDC_DISP_MORE))) PostMessageA(dialog, WM_TARN_DISPLAY_DONE, 0, 0);
}

void Close(HWND dialog, DisplayState &display) {
  if (display.Running) {
    Cancel(dialog, display);
    return;
  }
  // Watching stops while the edit still exists. The state itself outlives this call and is freed
  // in WM_DESTROY.
  StopWatchingEditScrolling(Item(dialog, IDC_DISP_DATA));
  if (display.Font) DeleteObject(display.Font);
  display.Font = nullptr;
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK DISPLAYOUTPUTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *state = new (std::nothrow) DisplayState(*reinterpret_cast<TransferRun *>(lParam));
    if (!state) {
      EndDialog(dialog, -1);
      return TRUE;
    }
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    Initialise(dialog, *state);
    return FALSE;  // the focus is set
  }
  auto *state = reinterpret_cast<DisplayState *>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the state, and others after
  // WM_DESTROY has cleared it.
  if (!state) return FALSE;
  DisplayState &display = *state;
  switch (message) {
    case WM_TARN_START_TRANSFER:
      Start(dialog, display);
      return TRUE;
    case WM_TARN_DISPLAY_DONE:
      Finish(dialog, display);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DISP_MORE:
          if (display.Running)
            NextScreen(dialog, display);
          else
            PostMessageA(dialog, WM_CLOSE, 0, 0);
          break;
        case IDCANCEL:
          Cancel(dialog, display);
          break;
        case IDC_DISP_HEADING:
          // The heading passes the focus on, so keyboard scrolling acts on the data area.
          if (HIWORD(wParam) == EN_SETFOCUS) SetFocus(Item(dialog, IDC_DISP_DATA));
          break;
      }
      return TRUE;
    case WM_CLOSE:
      Close(dialog, display);
      return TRUE;
    case WM_DESTROY:
      // Cleared before the delete, so that a later message such as WM_NCDESTROY finds null and not
      // a freed state.
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      delete state;
      return FALSE;
    default:
      // The zero test matters because WM_NULL is 0 too and would otherwise match an unset message
      // number.
      if (message == ScrollNotificationMessage && ScrollNotificationMessage != 0) {
        ScrollNotification(dialog, display, wParam);
        return TRUE;
      }
      return FALSE;
  }
}

}  // namespace tarn::program
