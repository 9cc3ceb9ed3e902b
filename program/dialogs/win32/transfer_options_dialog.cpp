// OPTIONSDLG: File Transfer Options (IDDT_FILE_TRANSFER_OPTIONS), the
// program-wide time, date and decimal conventions and character set.
#include <windows.h>

#include "dialog_common.h"
#include "dialogs.h"
#include "intl_settings.h"
#include "messages.h"
#include "program_state.h"
#include "options_rules.h"
#include "request_rules.h"
#include "resource_ids.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// A group of radio buttons: button = base + code, codes 1..count.
struct CodeGroup {
  // Pointer to the option that holds the group's code, which lets one loop load or store all five
  // groups.
  int TransferOptions::*Code;
  // One below the id of the first button, because codes start at 1.
  int Base;
  int Count;
};

// With a count of 6, the time separators use the ids base + 1 to base + 6. The references below
// pick entries 0 and 2 by index, so a reordered table needs them changed too.
const CodeGroup kGroups[] = {
    {&TransferOptions::TimeFormat, IDC_FTO_TIME_FORMAT_BASE, 7},
    {&TransferOptions::TimeSeparator, IDC_FTO_TIME_SEP_BASE, 6},
    {&TransferOptions::DateFormat, IDC_FTO_DATE_FORMAT_BASE, 10},
    {&TransferOptions::DateSeparator, IDC_FTO_DATE_SEP_BASE, 7},
    {&TransferOptions::DecimalSeparator, IDC_FTO_DECIMAL_BASE, 3},
};

const CodeGroup &kTimeFormats = kGroups[0];
const CodeGroup &kDateFormats = kGroups[2];

// Gives 0 when no button of the group is checked, which cannot be mistaken for a code.
int CheckedCode(HWND dialog, const CodeGroup &group) {
  const int button = CheckedButton(dialog, group.Base + 1, group.Base + group.Count);
  return button ? button - group.Base : 0;
}

void EnableRange(HWND dialog, int first, int last, bool enabled) {
  for (int id = first; id <= last; ++id) EnableWindow(GetDlgItem(dialog, id), enabled);
}

// Works from the checked buttons and not from CurrentOptions, so the separators follow a newly
// clicked format before OK stores it.
void ApplyEnablingRule(HWND dialog) {
  EnableRange(dialog, IDC_FTO_TIME_SEP_GROUP, IDC_FTO_TIME_SEP_DEFAULT,
              TimeSeparatorsApply(CheckedCode(dialog, kTimeFormats)));
  EnableRange(dialog, IDC_FTO_DATE_SEP_GROUP, IDC_FTO_DATE_SEP_DEFAULT,
              DateSeparatorsApply(CheckedCode(dialog, kDateFormats)));
}

void Initialise(HWND dialog) {
  const TransferOptions &o = CurrentOptions;
  for (const CodeGroup &group : kGroups) CheckGroupButton(dialog, group.Base + o.*group.Code);
  SetChecked(dialog, IDC_FTO_IGNORE_DECIMAL_ERRORS, o.IgnoreDecimalErrors == 1);
  SetChecked(dialog, IDC_FTO_USE_ANSI, o.UseAnsi);
  // Needs the format buttons checked first, since it reads them.
  ApplyEnablingRule(dialog);
  SetFocus(GetDlgItem(dialog, IDCANCEL));
}

void Ok(HWND dialog) {
  TransferOptions &o = CurrentOptions;
  for (const CodeGroup &group : kGroups)
    if (const int code = CheckedCode(dialog, group)) o.*group.Code = code;
  // Comes after the loop so that it sees the decimal separator just stored.
  RecomputeDecimalChar(o, IntlDecimalChar());
  // Kept as 1 or 2, not as a bool; Initialise checks the box only for 1.
  o.IgnoreDecimalErrors = IsChecked(dialog, IDC_FTO_IGNORE_DECIMAL_ERRORS) ? 1 : 2;
  o.UseAnsi = IsChecked(dialog, IDC_FTO_USE_ANSI);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

void Command(HWND dialog, int id, WORD code) {
  // A click that OptionButton did not handle may have changed a format, so the rule is applied
  // again whichever button it was.
  if (!OptionButton(dialog, id, Ok) && code == BN_CLICKED) ApplyEnablingRule(dialog);
}

}  // namespace

INT_PTR CALLBACK OPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, nullptr};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace tarn::program
