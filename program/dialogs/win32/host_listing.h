// What the two host browsers share: a catalogue listing from the host (an
// EXTRACT statement whose columns fill the heading list and whose records
// become the rows), the owner-drawn row list that shows it, and how a
// browser is run and answers its messages.
#ifndef TARN_PROGRAM_DIALOGS_WIN32_HOST_LISTING_H
#define TARN_PROGRAM_DIALOGS_WIN32_HOST_LISTING_H

#include <windows.h>

#include <string>

#include "browse_rules.h"
#include "transfer_function.h"

namespace tarn::program {

// The lists of one browser dialog.
struct ListingLists {
  int Headings;  // one-line list box with tab stops: the column names
  int Rows;      // owner-drawn list box with tab stops: one row per record
};

struct ListingResult {
  WORD LastCode = 0;         // return code of the last open, template or record call
  int FirstColumnWidth = 0;  // characters of the first column; 0 when no column came
  int Rows = 0;
  bool Succeeded() const { return LastCode == TF_RC_END_OF_DATA; }
};

// How a listing's rows join the lists: in place of what they hold, or
// after it (the heading kept); and a text put before each row's first
// column.
struct ListingShape {
  bool Append = false;
  std::string NamePrefix;
};

// Sends the statement and lists its answer. While the host answers the
// dialog is disabled and shows the hourglass (BusyCursor, cleared at the
// end). The field table of the listing stays until the next one, a
// download or an upload replaces it. With `quiet`, the host's message is
// kept in HostMessage rather than shown. A failed open empties the lists.
ListingResult ListFromHost(HWND dialog, const std::string &statement, ListingStyle style, const ListingLists &lists,
                           bool quiet, const ListingShape &shape = ListingShape());

// Lays the columns of an owner-drawn heading and rows out from what they
// hold, measured in the lists' font (MeasuredColumns); the rows scroll
// horizontally over their whole width and the heading follows them.
void FitColumnsToContent(HWND dialog, const ListingLists &lists);

// The owner-drawn row list: measure, draw, delete and compare of its rows
// (WM_MEASUREITEM, WM_DRAWITEM, WM_DELETEITEM, WM_COMPAREITEM). True and
// *result when the message was one of them.
bool RowListMessage(HWND dialog, UINT message, LPARAM lParam, INT_PTR *result);

// Adds a row (ANSI text) to an owner-drawn list, which keeps a copy; false
// when memory ran out (reported with "Not enough memory.").
bool AddRow(HWND dialog, int listId, const std::string &row);

// The text of a row; empty when there is none at `index`.
std::string RowText(HWND dialog, int listId, int index);
std::string SelectedRowText(HWND dialog, int listId);

// The heading list lets nothing be selected in it and hands the focus to
// the rows; true when `code` came from it and was handled.
bool HeadingListNotification(HWND dialog, const ListingLists &lists, int id, WORD code);

// Runs a browser's template for the Browse button `button` of `caller`,
// with HelpContext the button id. `state` is the browser's own record for
// the time it is open: BrowserMessage keeps it in the dialog's window data
// (BrowserState), and the browser finds `caller` as its owner.
INT_PTR RunBrowser(HWND caller, const char *templateName, DLGPROC procedure, int button, void *state);
// The record RunBrowser was given for the open browser `dialog`.
void *BrowserState(HWND dialog);

// Shows the label of the caller's field being browsed; its mnemonic is
// dropped when a control of the browser has the same one.
void ShowCallerLabel(HWND dialog, int labelId, const std::string &label);

// What a browser does of its own; BrowserMessage answers its lists, Cancel,
// Help and the messages every dialog answers alike.
struct BrowserSteps {
  ListingLists Lists;
  void (*Start)(HWND dialog, HWND caller);  // sets the focus
  void (*Command)(HWND dialog, int id, WORD code);
};
INT_PTR BrowserMessage(const BrowserSteps &steps, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tarn::program

#endif
