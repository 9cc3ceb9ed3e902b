// DISKOPTIONSDLG: Disk Output Options (IDDT_DISK_OPTIONS) of a download to
// a PC file: its type (and a spreadsheet's options), replacing an old
// file, the description file.
#include <windows.h>

#include <string>

#include "dialog_common.h"
#include "dialogs.h"
#include "fdf_writer.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr unsigned kFdfNameLimit = 79;

void EnableDescription(HWND dialog, bool enabled) {
  EnableControls(dialog, {IDC_FDF_LABEL, IDC_FDF_FILE, IDC_FDF_BROWSE}, enabled);
}

// A button id is a base plus the character code kept in the request: a type with code 51 belongs
// to the button IDC_PCFT_BASE + 51. Command turns a clicked button back into its type or option.
void Initialise(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  const int typeButton = IDC_PCFT_BASE + r.PcFileType;
  CheckGroupButton(dialog, typeButton);
  SetChecked(dialog, IDC_DO_REPLACE, r.ReplaceFile == kYes);
  CheckGroupButton(dialog, IDC_DO_RESERVED_BASE + r.ReservedDiskOption);
  // Comes before PutEdit, so that a name it gives the request is the one shown.
  DefaultFdfName(r);
  PutEdit(dialog, IDC_FDF_FILE, r.FdfFile, kFdfNameLimit);
  SetChecked(dialog, IDC_DO_SAVE_FDF, r.SaveFdf == kYes);
  EnableDescription(dialog, r.SaveFdf == kYes);
  EnableTableOptions(dialog, true);
  // The dispatcher answers WM_INITDIALOG with FALSE, so the focus has to be set here.
  if (HWND checked = GetDlgItem(dialog, typeButton)) SetFocus(checked);
}

void Browse(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  SetFocus(GetDlgItem(dialog, IDOK));
  // The typed name is stored even if the file dialog is then cancelled. A chosen path goes into
  // the edit, from where Ok reads it.
  r.FdfFile = ControlText(dialog, IDC_FDF_FILE);
  std::string path = r.FdfFile;
  if (AskPath(FdfFileDialog.Description, dialog, IDS_SAVE_FDF_TITLE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
              PathDialog::Save, path))
    SetDlgItemTextA(dialog, IDC_FDF_FILE, path.c_str());
}

void Ok(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  r.ReplaceFile = IsChecked(dialog, IDC_DO_REPLACE) ? kYes : kNo;
  r.FdfFile = ControlText(dialog, IDC_FDF_FILE);
  // A refusal returns before WM_CLOSE is sent, so the dialog stays open with the focus on the
  // empty name.
  if (IsChecked(dialog, IDC_DO_SAVE_FDF) && r.FdfFile.empty())
    return Refuse(dialog, LoadText(IDS_NEED_FDF_FILE), IDC_FDF_FILE);
  r.Modified = true;
  // With no Close step the dispatcher ends the dialog with 1, the same result as for Cancel.
  SendMessageA(dialog, WM_CLOSE, 0, 0);
}

void Command(HWND dialog, int id, WORD code) {
  TransferRequest &r = CurrentRequest;
  // The type goes into the request at the click, not at OK, because EnableTableOptions depends on
  // the request's current type.
  if (const char type = PcFileTypeOfButton(id); type && code == BN_CLICKED) {
    r.PcFileType = type;
    EnableTableOptions(dialog, true);
    return;
  }
  if (code == BN_CLICKED && id >= IDC_DO_RESERVED_FIRST && id <= IDC_DO_RESERVED_LAST) {
    // Reverses the sum in Initialise: the id less the base is the stored character.
    r.ReservedDiskOption = static_cast<char>(id - IDC_DO_RESERVED_BASE);
    return;
  }
  switch (id) {
    case IDC_DO_SAVE_FDF: {
      const bool save = IsChecked(dialog, IDC_DO_SAVE_FDF);
      EnableDescription(dialog, save);
      r.SaveFdf = save ? kYes : kNo;
      return;
    }
    case IDC_FDF_FILE:
      // While the name has the focus, Enter presses its Browse button.
      if (code == EN_SETFOCUS) SetDefaultButton(dialog, IDC_FDF_BROWSE);
      return;
    case IDC_FDF_BROWSE:
      return Browse(dialog);
    case IDC_TABLE_OPTIONS:
      return EditTableOptions(dialog);
    default:
      OptionButton(dialog, id, Ok);
      return;
  }
}

}  // namespace

INT_PTR CALLBACK DISKOPTIONSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, nullptr};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace tarn::program
