// DOWNLOADDLG: the editor of a download request (IDDT_DOWNLOAD). FROM and
// its clauses, the output device with its options, the PC file, the system.
#include <windows.h>

#include <string>

#include "dialog_common.h"
#include "dialogs.h"
#include "fdf_writer.h"
#include "messages.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "request_rules.h"
#include "resource_ids.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "dialog_commands.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr DWORD kDiskOptionsHelp = 400;
constexpr DWORD kPrintOptionsHelp = 500;

// Ties one edit control to the request field it shows. Field is a pointer to member, so
// r.*edit.Field reaches the string in whichever request r is; Limit is the number of characters
// the user may type.
struct EditField {
  int Id;
  std::string TransferRequest::*Field;
  unsigned Limit;
  int Browse;  // the Browse button beside it
};

// Initialise, StoreFields and the notification handling all work from this table, so a new row is
// loaded and stored without further code. A Browse of 0, as for the description, means that the
// edit has no such button.
const EditField kEdits[] = {
    {IDC_DESCRIPTION, &TransferRequest::Description, 40, 0},
    {IDC_HOSTFILE, &TransferRequest::HostFile, 1472, IDC_DL_HOSTFILE_BROWSE},
    {IDC_DL_JOINBY, &TransferRequest::JoinBy, 1184, IDC_DL_JOINBY_BROWSE},
    {IDC_DL_GROUPBY, &TransferRequest::GroupBy, 800, IDC_DL_GROUPBY_BROWSE},
    {IDC_DL_SELECT, &TransferRequest::Select, 5376, IDC_DL_SELECT_BROWSE},
    {IDC_DL_WHERE, &TransferRequest::Where, 4096, IDC_DL_WHERE_BROWSE},
    {IDC_DL_HAVING, &TransferRequest::Having, 4096, IDC_DL_HAVING_BROWSE},
    {IDC_DL_ORDERBY, &TransferRequest::OrderBy, 3600, IDC_DL_ORDERBY_BROWSE},
    {IDC_PCFILE, &TransferRequest::PcFile, 79, IDC_PCFILE_BROWSE},
};

const EditField *EditOf(int id) {
  for (const EditField &edit : kEdits)
    if (edit.Id == id) return &edit;
  return nullptr;
}

const EditField *EditOfBrowse(int id) {
  for (const EditField &edit : kEdits)
    if (edit.Browse == id) return &edit;
  return nullptr;
}

// Relies on the device characters following one another in the order of the button ids: the button
// two after IDC_DL_DISPLAY gives kOutputDisplay + 2. With no button checked the stored device is
// kept.
char CheckedDevice(HWND dialog) {
  const int button = CheckedButton(dialog, IDC_DL_DISPLAY, IDC_DL_DISK);
  return button ? static_cast<char>(kOutputDisplay + (button - IDC_DL_DISPLAY)) : CurrentRequest.OutputDevice;
}

// Copies the controls into CurrentRequest, which the browsers, the option dialogs and the transfer
// work from; call it before handing over to them. TakeEdit copies each text whether or not the
// user changed it, and its result decides just about the Modified mark.
void StoreFields(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  for (const EditField &edit : kEdits)
    if (TakeEdit(dialog, edit.Id, r.*edit.Field)) r.Modified = true;
  r.SystemName = ControlText(dialog, IDC_SYSTEM_NAME);
  const char missing = IsChecked(dialog, IDC_DL_MISSING_FIELDS) ? kYes : kNo;
  const char device = CheckedDevice(dialog);
  // Compared before the two assignments below, which would hide the difference.
  if (missing != r.MissingFields || device != r.OutputDevice) r.Modified = true;
  r.MissingFields = missing;
  r.OutputDevice = device;
  // Stored with the fields, not only at Run, so that a request saved
  // without a run names its description file for a later batch run.
  DefaultFdfName(r);
}

// JOIN BY applies when FROM names several files. The test reads the control and not the request,
// because it also runs on each change while the user types.
void ApplyJoinByRule(HWND dialog) {
  const bool several = NamesSeveralFiles(ControlText(dialog, IDC_HOSTFILE));
  EnableControls(
      dialog,
      {IDC_DL_JOINBY_LABEL, IDC_DL_JOINBY, IDC_DL_JOINBY_BROWSE, IDC_DL_MISSING_FIELDS, IDC_DL_MISSING_FIELDS_LABEL},
      several);
  // An edit that is already empty is left alone, which spares a needless change notification.
  if (!several && GetWindowTextLengthA(GetDlgItem(dialog, IDC_DL_JOINBY)) > 0)
    SetDlgItemTextA(dialog, IDC_DL_JOINBY, "");
}

// Options are offered for the printer and the disk, the PC file controls for the disk alone.
void ApplyOutputDeviceRule(HWND dialog) {
  EnableControls(dialog, {IDC_DL_OPTIONS}, !IsChecked(dialog, IDC_DL_DISPLAY));
  EnableControls(dialog, {IDC_PCFILE_LABEL, IDC_PCFILE, IDC_PCFILE_BROWSE}, IsChecked(dialog, IDC_DL_DISK));
}

void Initialise(HWND dialog) {
  const TransferRequest &r = CurrentRequest;
  for (const EditField &edit : kEdits) PutEdit(dialog, edit.Id, r.*edit.Field, edit.Limit);
  SetChecked(dialog, IDC_DL_MISSING_FIELDS, r.MissingFields == kYes);
  const int device = IDC_DL_DISPLAY + (r.OutputDevice - kOutputDisplay);
  // A stored device outside the three buttons checks none of them, and CheckedDevice then returns
  // that stored value unchanged.
  if (device >= IDC_DL_DISPLAY && device <= IDC_DL_DISK) CheckGroupButton(dialog, device);
  FillSystemList(dialog, r.SystemName);
  // Both rules read the controls, so they follow the filling of the edits and the device buttons.
  ApplyJoinByRule(dialog);
  ApplyOutputDeviceRule(dialog);
  FocusControl(dialog, IDC_HOSTFILE);
}

// A clause Browse button: the field browser needs the FROM file.
void BrowseClause(HWND dialog, int id) {
  // Stored first, so that the test below and the field browser see the FROM text now on screen.
  StoreFields(dialog);
  if (CurrentRequest.HostFile.empty()) return Refuse(dialog, LoadText(IDS_NEED_FROM_HOST_FILE), IDC_HOSTFILE);
  RunFieldBrowser(dialog, id);
}

void BrowseFrom(HWND dialog) {
  // While BusyCursor is set, WM_SETCURSOR keeps the wait cursor; it is reset once the browser has
  // returned.
  BusyCursor = LoadCursorA(nullptr, IDC_WAIT);
  SetCursor(BusyCursor);
  RunFileBrowser(dialog, IDC_DL_HOSTFILE_BROWSE);
  BusyCursor = nullptr;
  // The browser may have changed the FROM text, so JOIN BY is judged again.
  ApplyJoinByRule(dialog);
}

void BrowsePcFile(HWND dialog) {
  // The Options button can take the focus here: the PC file's Browse button is enabled when the
  // disk is checked, and Options then is too.
  FocusControl(dialog, IDC_DL_OPTIONS);
  std::string path = ControlText(dialog, IDC_PCFILE);
  if (!AskPath(PcFileDialog.Description, dialog, IDS_TO_PC_FILE_TITLE, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
               PathDialog::Save, path))
    return;
  SetDlgItemTextA(dialog, IDC_PCFILE, path.c_str());
  // Text set by the program does not count as the user's edit, so the field and the Modified mark
  // are set directly.
  CurrentRequest.PcFile = path;
  CurrentRequest.Modified = true;
}

void OutputOptions(HWND dialog) {
  // The option dialogs change CurrentRequest themselves, so the fields on screen have to be in it
  // before they open.
  StoreFields(dialog);
  if (IsChecked(dialog, IDC_DL_DISK))
    RunLanguageDialog(dialog, IDDT_DISK_OPTIONS, DISKOPTIONSDLG, kDiskOptionsHelp);
  else if (IsChecked(dialog, IDC_DL_PRINTER))
    RunLanguageDialog(dialog, IDDT_PRINT_OPTIONS, PRINTOPTIONSDLG, kPrintOptionsHelp);
}

void Run(HWND dialog) {
  StoreFields(dialog);
  const TransferRequest &r = CurrentRequest;
  if (r.HostFile.empty()) return Refuse(dialog, LoadText(IDS_NEED_FROM_HOST_FILE), IDC_HOSTFILE);
  // The enabled state of JOIN BY carries the result of ApplyJoinByRule: with several FROM files
  // and no JOIN BY, the run is refused and the focus goes there.
  if (IsWindowEnabled(GetDlgItem(dialog, IDC_DL_JOINBY)) && r.JoinBy.empty())
    return Refuse(dialog, LoadText(IDS_NEED_JOIN_BY), IDC_DL_JOINBY);
  if (r.OutputDevice == kOutputDisk && r.PcFile.empty())
    return Refuse(dialog, LoadText(IDS_NEED_TO_PC_FILE), IDC_PCFILE);
  StartTransfer(CurrentRun, dialog);
}

void Close(HWND dialog) {
  // Reads the controls while the dialog still exists. Cancel and Esc come here too, so they keep
  // what was typed.
  StoreFields(dialog);
  EndDialog(dialog, 1);
  ShowHelp(dialog, HELP_QUIT, 0);
}

// Makes Enter press the Browse button of the edit with the focus, and Run again once the focus
// leaves it.
void EditNotification(HWND dialog, int id, WORD code) {
  const EditField *edit = EditOf(id);
  if (!edit) return;
  if (code == EN_SETFOCUS && edit->Browse) {
    SetDefaultButton(dialog, edit->Browse);
  } else if (code == EN_KILLFOCUS && edit->Browse) {
    SetDefaultButton(dialog, IDC_RUN);
    // A SELECT left empty becomes "*" as the focus moves on.
    if (id == IDC_DL_SELECT && GetWindowTextLengthA(GetDlgItem(dialog, id)) == 0) SetDlgItemTextA(dialog, id, "*");
  } else if (code == EN_CHANGE && id == IDC_HOSTFILE) {
    ApplyJoinByRule(dialog);
  }
}

void Command(HWND dialog, int id, WORD code) {
  switch (id) {
    case IDC_CLOSE:
    case IDCANCEL:  // Esc, wherever the focus is
      return Close(dialog);
    case IDC_HELP_BUTTON:
      return ShowHelp(dialog, HELP_CONTEXT, HelpContext);
    case IDC_RUN:
      return Run(dialog);
    case IDC_DL_OPTIONS:
      return OutputOptions(dialog);
    case IDC_PCFILE_BROWSE:
      return BrowsePcFile(dialog);
    case IDC_DL_HOSTFILE_BROWSE:
      return BrowseFrom(dialog);
    case IDC_DL_DISPLAY:
    case IDC_DL_PRINTER:
    case IDC_DL_DISK:
      return ApplyOutputDeviceRule(dialog);
    case IDC_SYSTEM_NAME:
      return SystemNameNotification(dialog, code);
    default:
      // The FROM and PC file Browse buttons are in the table too, but their own cases above catch
      // them first, so what arrives here is a clause button.
      if (EditOfBrowse(id)) return BrowseClause(dialog, id);
      return EditNotification(dialog, id, code);
  }
}

}  // namespace

INT_PTR CALLBACK DOWNLOADDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, Close};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace tarn::program
