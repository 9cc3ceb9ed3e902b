// PRINTOPTIONSDLG: Print Output Options (IDDT_PRINT_OPTIONS) of a download
// to the printer: line length, long records, headings, page length.
#include <windows.h>

#include <cstdio>
#include <string>

#include "dialog_common.h"
#include "dialogs.h"
#include "messages.h"
#include "program_state.h"
#include "request_rules.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Shows the print settings of CurrentRequest in the dialog's controls and, on OK, writes them back
// and closes the dialog. Line lengths are matched by position: entry i of kLineLengths belongs to
// button IDC_PO_LINE_80 + i, so the table and the button ids must keep the same order without
// gaps.
constexpr int kLineLengthCount = sizeof kLineLengths / sizeof kLineLengths[0];
constexpr unsigned kPageLengthCharacters = 3;

void Initialise(HWND dialog) {
  const TransferRequest &r = CurrentRequest;
  for (int i = 0; i < kLineLengthCount; ++i) {
    // A stored length that is not in the table checks no button and leaves the focus unset here.
    if (kLineLengths[i] != r.LineLength.Value) continue;
    CheckGroupButton(dialog, IDC_PO_LINE_80 + i);
    SetFocus(GetDlgItem(dialog, IDC_PO_LINE_80 + i));
  }
  SetChecked(dialog, IDC_PO_TRUNCATE, r.TruncateRecords == kYes);
  // The heading code itself picks the button, so each button's id must stay at the base plus its
  // code.
  CheckGroupButton(dialog, IDC_PO_HEADINGS_BASE + r.PrintHeadings);
  PutEdit(dialog, IDC_PO_PAGE_LENGTH, r.PageLength.Text, kPageLengthCharacters);
}

void Ok(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  // With no button checked the result is 0 and the stored length stays.
  if (const int line = CheckedButton(dialog, IDC_PO_LINE_80, IDC_PO_LINE_230)) {
    r.LineLength.Value = kLineLengths[line - IDC_PO_LINE_80];
    r.LineLength.Text = std::to_string(r.LineLength.Value);
  }
  r.TruncateRecords = IsChecked(dialog, IDC_PO_TRUNCATE) ? kYes : kNo;
  r.PrintHeadings = IsChecked(dialog, IDC_PO_HEADINGS_ALL) ? kYes : kNo;
  r.PageLength.Text = ControlText(dialog, IDC_PO_PAGE_LENGTH).substr(0, kPageLengthCharacters);
  // Tested before the conversion, so a blank field gets its own message and not the one about the
  // range.
  if (r.PageLength.Text.empty()) return Refuse(dialog, LoadText(IDS_NEED_PAGE_LENGTH), IDC_PO_PAGE_LENGTH);
  r.PageLength.Value = NumberOfText(r.PageLength.Text);
  if (!kPageLengthRange.Holds(r.PageLength.Value)) {
    char text[TARN_TEXT_BUFFER_SIZE + 16];
    FormatText<IDS_BAD_PAGE_LENGTH>(text, sizeof text, kPageLengthRange.Lowest, kPageLengthRange.Highest);
    return Refuse(dialog, text, IDC_PO_PAGE_LENGTH);
  }
  // Written back from the number, so Text and Value agree and no leading zeros remain.
  r.PageLength.Text = std::to_string(r.PageLength.Value);
  r.Modified = true;
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

void Command(HWND dialog, int id, WORD) { OptionButton(dialog, id, Ok); }

}  // namespace

INT_PTR CALLBACK PRINTOPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, nullptr};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace tarn::program
