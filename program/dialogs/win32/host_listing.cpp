/*
 * Runs a host statement and shows its records as tab-separated rows in a browser dialog's
 * owner-drawn lists. RunBrowser keeps a BrowserWindow on its stack, BrowserMessage attaches it to
 * the dialog and calls the Start step, and ListFromHost then opens the statement, reads the column
 * templates, adds the rows and closes the transfer. FitColumnsToContent can follow a listing to
 * replace its tab stops with measured ones. Row texts are malloc blocks owned by the list box:
 * AddRow hands them over and WM_DELETEITEM frees them. The host calls share CurrentRun, so one
 * listing has to end before the next begins.
 */
#include "host_listing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialog_commands.h"
#include "dialog_common.h"
#include "field_table.h"
#include "host_statements.h"
#include "messages.h"
#include "pc_charset.h"
#include "program_state.h"
#include "resource_ids.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// Row height used when the dialog's font cannot be measured.
constexpr int kItemHeightWithoutContext = 15;
constexpr size_t kFileStopsDrawn = 3;
constexpr int kColumnGapCharacters = 2;  // between measured columns

// What an open browser keeps in its window data: its own record, and the
// state of its listing: the tab stops of the last listing in pixels, and,
// with measured columns, the heading that follows the rows' horizontal
// scrolling and the position it was drawn at.
struct BrowserWindow {
  // Belongs to the caller of RunBrowser; it is handed back by BrowserState and not freed here.
  void *State = nullptr;
  std::vector<int> PixelStops;
  // Both stay null until FitColumnsToContent sets them, and RowOrigin then leaves the heading
  // unshifted.
  HWND LeadingRows = nullptr, FollowingHeading = nullptr;
  int HeadingShift = 0;
};

// The browser window of `dialog`; null before its WM_INITDIALOG.
BrowserWindow *WindowOf(HWND dialog) { return reinterpret_cast<BrowserWindow *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The text metrics of the dialog's font, which its owner-drawn lists use.
bool DialogFontMetrics(HWND dialog, TEXTMETRICA &metrics) {
  HDC context = GetDC(dialog);
  if (!context) return false;
  // A fresh device context holds the system font, so the dialog's font is selected for measuring
  // and the old one put back before the release.
  HGDIOBJ old = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  const bool got = GetTextMetricsA(context, &metrics) != FALSE;
  SelectObject(context, old);
  ReleaseDC(dialog, context);
  return got;
}

// The file browser's stops, in dialog units from its column widths; drawn
// in pixels of the dialog font's average character width.
void SetFileTabStops(HWND dialog, const ListingLists &lists, std::vector<int> stops) {
  for (int id : {lists.Headings, lists.Rows})
    SendDlgItemMessageA(dialog, id, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
  BrowserWindow *window = WindowOf(dialog);
  if (!window) return;
  TEXTMETRICA metrics = {};
  const int averageCharWidth = DialogFontMetrics(dialog, metrics) ? metrics.tmAveCharWidth : 0;
  window->PixelStops.clear();
  // A horizontal dialog unit is a quarter of the average character width: a stop at 40 with
  // characters 6 pixels wide is drawn at 40 * 6 / 4 = 60 pixels.
  for (size_t i = 0; i < stops.size() && i < kFileStopsDrawn; ++i)
    window->PixelStops.push_back(stops[i] * averageCharWidth / 4);
  // Ends any measured layout from an earlier listing, so the heading no longer follows the rows'
  // scrolling.
  window->LeadingRows = window->FollowingHeading = nullptr;
}

bool IsOwnerDrawn(HWND list) { return (GetWindowLongA(list, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0; }

// Reads the templates into the field table of `run` and lays out both
// lists. Returns the columns of a record, or an empty list after a failed call.
std::vector<ListingColumn> ReadColumns(TransferRun &run, HWND dialog, CallBlock &calls, ListingStyle style,
                                       const ListingLists &lists, const ListingShape &shape, ListingResult &result) {
  // The opening call left the number of columns in ReturnLength. It has to be read now, because
  // the template calls below use the same block.
  const int count = calls.ReturnLength;
  std::vector<ListingColumn> columns;
  if (!AllocateFieldTable(run, count)) return columns;
  std::vector<int> widths;
  std::string heading;
  for (int i = 0; i < count; ++i) {
    result.LastCode = run.Host->Call(dialog, TF_GET_TEMPLATE, &calls);
    // The columns gathered so far are dropped, and on an empty list ListFromHost reads no rows.
    if (result.LastCode != TF_RC_OK) return {};
    FieldTemplate &field = run.Fields[i];
    TakeTemplate(field, calls.ReturnAddress);
    const bool binary = field.HostDataType == TF_HOST_BINARY;
    const int nameLength = static_cast<int>(std::strlen(field.Name));
    const int width = ColumnWidth(style, binary, field.Digits, field.HostLength, nameLength);
    columns.push_back({binary, field.HostLength, width});
    widths.push_back(width);
    // Names are joined by tabs as the rows are, so two columns A and B give "A\tB".
    heading += (i ? "\t" : "") + std::string(field.Name);
  }
  result.FirstColumnWidth = widths.empty() ? 0 : widths[0];
  if (!shape.Append)
    for (int id : {lists.Headings, lists.Rows}) SendDlgItemMessageA(dialog, id, LB_RESETCONTENT, 0, 0);
  if (style == ListingStyle::Files) SetFileTabStops(dialog, lists, FileTabStops(widths));
  // An appended listing finds the heading of the earlier one still there and keeps it.
  if (SendDlgItemMessageA(dialog, lists.Headings, LB_GETCOUNT, 0, 0) > 0) return columns;
  // An owner-drawn list stores the pointer it is given, so the heading needs a block of its own;
  // the other kind copies the text, and the local string will do.
  if (IsOwnerDrawn(GetDlgItem(dialog, lists.Headings))) {
    if (!AddRow(dialog, lists.Headings, heading)) return {};
  } else {
    SendDlgItemMessageA(dialog, lists.Headings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(heading.c_str()));
  }
  return columns;
}

}  // namespace

// Meant for owner-drawn lists without LBS_HASSTRINGS, which keep the pointer as item data. Once
// added, the copy belongs to the list. On failure, a negative result, it is freed here and the
// user is told; false asks the caller to stop adding.
bool AddRow(HWND dialog, int listId, const std::string &row) {
  char *copy = static_cast<char *>(std::malloc(row.size() + 1));
  if (copy) std::memcpy(copy, row.c_str(), row.size() + 1);
  const LRESULT added =
      copy ? SendDlgItemMessageA(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy)) : LB_ERRSPACE;
  if (added >= 0) return true;
  std::free(copy);
  ShowMessage(dialog, LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_OK | MB_ICONSTOP);
  return false;
}

namespace {

void ReadRows(HostLink &host, HWND dialog, CallBlock &calls, ListingStyle style,
              const std::vector<ListingColumn> &columns, const ListingLists &lists, const ListingShape &shape,
              ListingResult &result) {
  HWND rows = GetDlgItem(dialog, lists.Rows);
  // Redrawing is off while rows are added and comes back after the loop, however it ends; the list
  // is then painted once.
  SendMessageA(rows, WM_SETREDRAW, FALSE, 0);
  // The host's bytes are asked for unconverted, and ListingRow gets the EBCDIC table to translate
  // them.
  calls.Conversion = TF_CONV_NONE;
  size_t recordLength = 0;
  // The least length of a usable record: columns of 10 and 8 bytes need 18, and a return of 17
  // bytes is skipped below before it could be read past its end.
  for (const ListingColumn &column : columns) recordLength += static_cast<size_t>(column.Bytes);
  for (;;) {
    result.LastCode = host.Call(dialog, TF_GET_RECORDS, &calls);
    // A record with untranslatable characters is still listed. Any other code ends the loop and
    // stays in LastCode for the caller.
    if (result.LastCode != TF_RC_OK && result.LastCode != TF_RC_UNTRANSLATABLE_IN) break;
    if (calls.ReturnLength < recordLength) continue;
    const auto *record = reinterpret_cast<const uint8_t *>(calls.ReturnAddress);
    std::string row = shape.NamePrefix + ListingRow(record, columns, style, EbcdicToAsciiTable);
    // The rows are drawn with the ANSI text functions, so the row is converted from the OEM
    // character set first.
    OemToAnsiBytes(reinterpret_cast<uint8_t *>(&row[0]), row.size());
    if (!AddRow(dialog, lists.Rows, row)) break;
    ++result.Rows;
  }
  SendMessageA(rows, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(rows, nullptr, TRUE);
}

const char *ItemText(ULONG_PTR data) { return data ? reinterpret_cast<const char *>(data) : ""; }

// Comes before WM_INITDIALOG, with the dialog's font already set.
void MeasureRow(HWND dialog, MEASUREITEMSTRUCT &measure) {
  measure.itemHeight = kItemHeightWithoutContext;
  TEXTMETRICA metrics;
  if (DialogFontMetrics(dialog, metrics))
    measure.itemHeight = static_cast<UINT>(metrics.tmHeight - metrics.tmInternalLeading);
}

// Where a row's text starts. The rows list scrolls its own items; with
// measured columns the heading is drawn from the rows' horizontal scroll
// position, and drawn again when the rows have moved.
int RowOrigin(BrowserWindow &window, const DRAWITEMSTRUCT &draw) {
  HWND rows = window.LeadingRows, heading = window.FollowingHeading;
  if (!rows || (draw.hwndItem != rows && draw.hwndItem != heading)) return draw.rcItem.left;
  const int shift = GetScrollPos(rows, SB_HORZ);
  // With the rows scrolled 30 pixels to the right, the heading starts 30 pixels further left and
  // stays above its columns.
  if (draw.hwndItem == heading) return draw.rcItem.left - shift;
  // Drawing any row notices a scroll. The stored position keeps the heading from being invalidated
  // again for each further row at the same position.
  if (shift != window.HeadingShift) {
    window.HeadingShift = shift;
    InvalidateRect(heading, nullptr, TRUE);
  }
  return draw.rcItem.left;
}

void DrawRow(BrowserWindow &window, const DRAWITEMSTRUCT &draw) {
  // An empty list asks for item -1 to show its focus, which has no text. A change of focus alone
  // draws nothing either.
  if (static_cast<int>(draw.itemID) < 0 || !(draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const RECT &r = draw.rcItem;
  FillRect(draw.hDC, &r, GetSysColorBrush(COLOR_WINDOW));
  const char *text = ItemText(draw.itemData);
  SetBkMode(draw.hDC, TRANSPARENT);
  SetTextColor(draw.hDC, GetSysColor(COLOR_WINDOWTEXT));
  const int origin = RowOrigin(window, draw);
  const std::vector<int> &stops = window.PixelStops;
  // The origin is passed twice, as the start of the text and as the zero point of the tab stops,
  // so the columns move together with the text.
  if (!stops.empty())
    TabbedTextOutA(draw.hDC, origin, r.top, text, lstrlenA(text), static_cast<int>(stops.size()), stops.data(), origin);
  else
    TextOutA(draw.hDC, origin, r.top, text, lstrlenA(text));
  if (!(draw.itemState & ODS_SELECTED)) return;
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  HGDIOBJ oldBrush = SelectObject(draw.hDC, highlight);
  HGDIOBJ oldPen = SelectObject(draw.hDC, GetStockObject(NULL_PEN));
  // R2_MERGEPENNOT gives the brush colour OR the inverse of the screen. On a white background that
  // is the highlight colour itself, and black text turns white, so the text need not be drawn
  // again.
  const int oldMode = SetROP2(draw.hDC, R2_MERGEPENNOT);
  // Without a pen the rectangle comes out one pixel smaller to the right and below, hence the + 1.
  Rectangle(draw.hDC, r.left, r.top, r.right + 1, r.bottom + 1);
  SetROP2(draw.hDC, oldMode);
  SelectObject(draw.hDC, oldPen);
  // The brush has to be out of the device context before it is deleted.
  SelectObject(draw.hDC, oldBrush);
  DeleteObject(highlight);
}

}  // namespace

ListingResult ListFromHost(HWND dialog, const std::string &statement, ListingStyle style, const ListingLists &lists,
                           bool quiet, const ListingShape &shape) {
  ListingResult result;
  CallBlock calls;
  // Returns before the window is disabled or the cursor changed, so there is nothing to undo.
  if (!PlaceStatement(CurrentRun, dialog, statement, &calls)) return result;
  BusyCursor = LoadCursorA(nullptr, IDC_WAIT);
  SetCursor(BusyCursor);
  // Keeps the user from starting another command in this dialog while the listing is using
  // CurrentRun.
  EnableWindow(dialog, FALSE);
  // The flag covers the opening call alone and is reset at once, so it does not reach the calls
  // that follow.
  SuppressHostMessage = quiet;
  result.LastCode = CurrentRun.Host->Call(dialog, TF_OPEN_TRANSFER, &calls);
  SuppressHostMessage = false;
  if (result.LastCode == TF_RC_OK) {
    const std::vector<ListingColumn> columns = ReadColumns(CurrentRun, dialog, calls, style, lists, shape, result);
    if (!columns.empty()) ReadRows(*CurrentRun.Host, dialog, calls, style, columns, lists, shape, result);
  } else {
    // After a failed opening both lists are emptied, so no rows of an earlier statement remain.
    for (int id : {lists.Headings, lists.Rows}) SendDlgItemMessageA(dialog, id, LB_RESETCONTENT, 0, 0);
  }
  // The transfer is closed after a failed opening too. A separate block is used and the return
  // code is not kept, so LastCode still tells how the listing itself went.
  CallBlock close;
  CurrentRun.Host->Call(dialog, TF_CLOSE_TRANSFER, &close);
  BusyCursor = nullptr;
  EnableWindow(dialog, TRUE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return result;
}

// Call it after a listing: it measures the heading and each row in the rows' font and takes the
// column positions from those widths.
void FitColumnsToContent(HWND dialog, const ListingLists &lists) {
  HWND rows = GetDlgItem(dialog, lists.Rows), heading = GetDlgItem(dialog, lists.Headings);
  HDC context = GetDC(rows);
  if (!context) return;
  HGDIOBJ old = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(rows, WM_GETFONT, 0, 0)));
  std::vector<std::vector<int>> cells;
  auto measure = [&](const std::string &row) {
    std::vector<int> widths;
    for (const std::string &cell : RowColumns(row)) {
      SIZE size = {0, 0};
      GetTextExtentPoint32A(context, cell.c_str(), static_cast<int>(cell.size()), &size);
      widths.push_back(size.cx);
    }
    cells.push_back(widths);
  };
  // The heading is measured with the rows, so a name wider than its data still fits in its column.
  measure(RowText(dialog, lists.Headings, 0));
  const int count = static_cast<int>(SendMessageA(rows, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) measure(RowText(dialog, lists.Rows, i));
  TEXTMETRICA metrics = {};
  GetTextMetricsA(context, &metrics);
  SelectObject(context, old);
  ReleaseDC(rows, context);
  // The gap grows with the font: characters 6 pixels wide put 12 pixels between columns.
  const ColumnLayout layout = MeasuredColumns(cells, kColumnGapCharacters * metrics.tmAveCharWidth);
  BrowserWindow *window = WindowOf(dialog);
  if (!window) return;
  window->PixelStops = layout.Stops;
  // From here on RowOrigin draws the heading at the rows' scroll position.
  window->LeadingRows = rows;
  window->FollowingHeading = heading;
  // The rows scroll over their widest text and a character more.
  SendMessageA(rows, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(layout.Extent + metrics.tmAveCharWidth), 0);
  // Read after the new extent is set, because a shorter extent can move the scroll position.
  window->HeadingShift = GetScrollPos(rows, SB_HORZ);
  InvalidateRect(rows, nullptr, TRUE);
  InvalidateRect(heading, nullptr, TRUE);
}

// Answers the messages Windows sends to the parent of an owner-drawn list. True means handled, and
// the dialog procedure must then return *result as its own value.
bool RowListMessage(HWND dialog, UINT message, LPARAM lParam, INT_PTR *result) {
  switch (message) {
    case WM_MEASUREITEM:
      MeasureRow(dialog, *reinterpret_cast<MEASUREITEMSTRUCT *>(lParam));
      *result = TRUE;
      return true;
    case WM_DRAWITEM: {
      // Before WM_INITDIALOG no window is attached; an empty one draws the text without tab stops
      // or shift.
      BrowserWindow none;
      BrowserWindow *window = WindowOf(dialog);
      DrawRow(window ? *window : none, *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
      *result = TRUE;
      return true;
    }
    case WM_DELETEITEM:
      // Ends the ownership that AddRow passed to the list. Windows sends this for each item
      // removed, by emptying the list or by destroying it.
      std::free(reinterpret_cast<void *>(reinterpret_cast<const DELETEITEMSTRUCT *>(lParam)->itemData));
      *result = TRUE;
      return true;
    case WM_COMPAREITEM: {
      // A sorted list takes its order from this answer, below, at or above 0; an item without data
      // counts as empty text.
      const auto *compare = reinterpret_cast<const COMPAREITEMSTRUCT *>(lParam);
      *result = lstrcmpA(ItemText(compare->itemData1), ItemText(compare->itemData2));
      return true;
    }
    default:
      return false;
  }
}

std::string RowText(HWND dialog, int listId, int index) {
  // LB_GETCURSEL returns -1 without a selection, so SelectedRowText then gives an empty string.
  if (index < 0) return std::string();
  const LRESULT data = SendDlgItemMessageA(dialog, listId, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == LB_ERR ? std::string() : ItemText(static_cast<ULONG_PTR>(data));
}

std::string SelectedRowText(HWND dialog, int listId) {
  return RowText(dialog, listId, static_cast<int>(SendDlgItemMessageA(dialog, listId, LB_GETCURSEL, 0, 0)));
}

bool HeadingListNotification(HWND dialog, const ListingLists &lists, int id, WORD code) {
  // The heading list takes neither selection nor focus: a selection is cleared at once and the
  // focus passes to the rows.
  if (id != lists.Headings) return false;
  if (code == LBN_SELCHANGE) SendDlgItemMessageA(dialog, id, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  if (code == LBN_SETFOCUS) SetFocus(GetDlgItem(dialog, lists.Rows));
  return true;
}

INT_PTR RunBrowser(HWND caller, const char *templateName, DLGPROC procedure, int button, void *state) {
  // The window record lives on this stack frame and the dialog keeps a pointer to it, which holds
  // as long as the dialog ends before this call returns.
  BrowserWindow window;
  window.State = state;
  return RunLanguageDialog(caller, templateName, procedure, static_cast<DWORD>(button),
                           reinterpret_cast<LPARAM>(&window));
}

void ShowCallerLabel(HWND dialog, int labelId, const std::string &label) {
  // The caller's label keeps its mnemonic unless another control here uses the same one, in which
  // case Alt with that letter would be ambiguous. A label without a mnemonic skips the search.
  const char mnemonic = MnemonicOf(label);
  bool taken = false;
  for (HWND child = GetWindow(dialog, GW_CHILD); child && mnemonic && !taken; child = GetWindow(child, GW_HWNDNEXT)) {
    char kind[16] = "", text[128] = "";
    GetClassNameA(child, kind, sizeof kind);
    if (GetDlgCtrlID(child) == labelId || !lstrcmpiA(kind, "Edit")) continue;  // an edit's text is no caption
    GetWindowTextA(child, text, sizeof text);
    taken = MnemonicOf(text) == mnemonic;
  }
  SetDlgItemTextA(dialog, labelId, (taken ? WithoutMnemonic(label) : label).c_str());
}

void *BrowserState(HWND dialog) {
  const BrowserWindow *window = WindowOf(dialog);
  return window ? window->State : nullptr;
}

INT_PTR BrowserMessage(const BrowserSteps &steps, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Attached before Start runs, because a listing begun there looks the window up for its tab
    // stops.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    steps.Start(dialog, GetWindow(dialog, GW_OWNER));
    return FALSE;
  }
  INT_PTR result = 0;
  // Comes after the WM_INITDIALOG branch but does not depend on it: WM_MEASUREITEM can arrive
  // earlier.
  if (RowListMessage(dialog, message, lParam, &result)) return result;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    // Tested first, so the browser's own Command step does not see notifications of the heading
    // list.
    if (HeadingListNotification(dialog, steps.Lists, id, HIWORD(wParam))) return TRUE;
    if (id == IDCANCEL) {
      EndDialog(dialog, 1);
      return TRUE;
    }
    if (id == IDC_HELP_BUTTON) {
      ShowHelp(dialog, HELP_CONTEXT, HelpContext);
      return TRUE;
    }
  }
  // The null Initialise is not reached, since WM_INITDIALOG has returned above; the null Close
  // lets WM_CLOSE end the dialog with 1, as Cancel does.
  const DialogSteps dialogSteps{nullptr, steps.Command, nullptr};
  return DispatchDialogMessage(dialogSteps, dialog, message, wParam);
}

}  // namespace tarn::program
