// TABLEOPTIONSDLG: Spreadsheet File Options (IDDT_TABLE_OPTIONS) of a CSV
// or workbook request: the heading row, and for CSV the separator and the
// character set.
#include <windows.h>

#include "dialog_commands.h"
#include "dialog_common.h"
#include "dialogs.h"
#include "program_state.h"
#include "resource_ids.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Edits the Table part of CurrentRequest, and gives the other dialogs their link between PC file
// types and buttons. Separator and Encoding are character codes that become button ids when a base
// is added and codes again when it is subtracted. The request is changed only on OK.
constexpr DWORD kTableOptionsHelp = 445;

void Initialise(HWND dialog) {
  const TransferRequest &r = CurrentRequest;
  SetChecked(dialog, IDC_TO_HEADING, r.Table.HeadingRow == kYes);
  const int separator = IDC_TO_SEPARATOR_BASE + r.Table.Separator;
  // A stored code outside the group would name some other control, so it falls back to the comma;
  // the encoding below falls back in the same way to its first button.
  CheckGroupButton(dialog, separator >= IDC_TO_COMMA && separator <= IDC_TO_TAB ? separator : IDC_TO_COMMA);
  const int encoding = IDC_TO_ENCODING_BASE + r.Table.Encoding;
  CheckGroupButton(dialog, encoding >= IDC_TO_UTF8_BOM && encoding <= IDC_TO_OEM ? encoding : IDC_TO_UTF8_BOM);
  // A workbook has a heading row or none; the rest is CSV's.
  EnableControls(dialog,
                 {IDC_TO_CSV_LABEL, IDC_TO_COMMA, IDC_TO_SEMICOLON, IDC_TO_TAB, IDC_TO_UTF8_BOM, IDC_TO_UTF8,
                  IDC_TO_ANSI, IDC_TO_OEM},
                 r.PcFileType == kPcFileCsv);
  // The heading box is the one setting that stays enabled for a workbook as well as for CSV.
  SetFocus(GetDlgItem(dialog, IDC_TO_HEADING));
}

void Ok(HWND dialog) {
  TableOptions &t = CurrentRequest.Table;
  t.HeadingRow = IsChecked(dialog, IDC_TO_HEADING) ? kYes : kNo;
  // No checked button gives 0, which leaves the stored code as it was.
  if (const int separator = CheckedButton(dialog, IDC_TO_COMMA, IDC_TO_TAB))
    t.Separator = static_cast<char>(separator - IDC_TO_SEPARATOR_BASE);
  if (const int encoding = CheckedButton(dialog, IDC_TO_UTF8_BOM, IDC_TO_OEM))
    t.Encoding = static_cast<char>(encoding - IDC_TO_ENCODING_BASE);
  CurrentRequest.Modified = true;
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

void Command(HWND dialog, int id, WORD) { OptionButton(dialog, id, Ok); }

INT_PTR CALLBACK TABLEOPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, nullptr};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace

// Turns a button id back into its type code, the reverse of IDC_PCFT_BASE + type. The id for code
// '7' lies inside the range but is no type, so it gives '\0', as does an id that is not a type
// button.
char PcFileTypeOfButton(int id) {
  if ((id >= IDC_PCFT_ASCII && id <= IDC_PCFT_DOS_RANDOM2 && id != IDC_PCFT_BASE + '7') || id == IDC_PCFT_CSV ||
      id == IDC_PCFT_WORKBOOK)
    return static_cast<char>(id - IDC_PCFT_BASE);
  return '\0';
}

// Reads the type from CurrentRequest, so a caller must store a newly chosen type before calling
// this.
void EnableTableOptions(HWND dialog, bool typesEnabled) {
  EnableControls(dialog, {IDC_TABLE_OPTIONS}, typesEnabled && IsTableFileType(CurrentRequest.PcFileType));
}

void EditTableOptions(HWND owner) { RunLanguageDialog(owner, IDDT_TABLE_OPTIONS, TABLEOPTIONSDLG, kTableOptionsHelp); }

}  // namespace tarn::program
