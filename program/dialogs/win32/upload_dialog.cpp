// UPLOADDLG: the editor of an upload request (IDDT_UPLOAD). The PC file and
// its description, the AS/400 file and member, what the host creates.
#include <windows.h>

#include <cstdio>
#include <string>

#include "dialog_common.h"
#include "dialogs.h"
#include "fdf_reader.h"
#include "fdf_writer.h"
#include "messages.h"
#include "program_state.h"
#include "progress_dialog.h"
#include "request_rules.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// Keeps the upload dialog and CurrentRequest in step while the user edits, then starts the
// transfer. Clicks store their codes at once through SetCode, while most edit fields are collected
// by StoreFields when the user runs or closes. ApplyEnablingRules is the centre: it takes the
// check boxes into the request, enables controls to match and finally handles changed file names.
// Code that changes a box or a name calls it afterwards.
struct EditField {
  int Id;
  std::string TransferRequest::*Field;
  unsigned Limit;
};

const EditField kEdits[] = {
    {IDC_DESCRIPTION, &TransferRequest::Description, 40},  {IDC_PCFILE, &TransferRequest::PcFile, 79},
    {IDC_FDF_FILE, &TransferRequest::FdfFile, 79},         {IDC_HOSTFILE, &TransferRequest::HostFile, 44},
    {IDC_UL_REFFILE, &TransferRequest::ReferenceFile, 21}, {IDC_UL_FILETEXT, &TransferRequest::FileText, 50},
    {IDC_UL_MEMBERTEXT, &TransferRequest::MemberText, 50},
};

constexpr unsigned kRecordLengthLimit = 4;

// Sets a code field from a click; a new value marks the request modified.
void SetCode(char &field, char value) {
  // An equal value must not mark the request, because ApplyEnablingRules calls this on each
  // refresh, changed or not.
  if (field == value) return;
  field = value;
  CurrentRequest.Modified = true;
}

// Sets each type button on or off, so the earlier choice is cleared. Ids that stand for no type or
// have no control in this dialog are passed over.
void CheckPcFileType(HWND dialog, char type) {
  for (int id = IDC_PCFT_ASCII; id <= IDC_PCFT_WORKBOOK; ++id)
    if (PcFileTypeOfButton(id) && GetDlgItem(dialog, id)) SetChecked(dialog, id, id == IDC_PCFT_BASE + type);
}

void StoreFields(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  for (const EditField &edit : kEdits)
    if (TakeEdit(dialog, edit.Id, r.*edit.Field)) r.Modified = true;
  std::string recordLength;
  if (TakeEdit(dialog, IDC_UL_RECLEN, recordLength)) r.Modified = true;
  r.RecordLength.Text = recordLength;
  // Only converts the text; whether the number is in range is tested later by CheckRecordLength,
  // and only when a file is created without a description.
  r.RecordLength.Value = NumberOfText(recordLength);
  r.HostFileType = IsChecked(dialog, IDC_UL_SOURCE) ? kHostSourceFile : kHostDataFile;
  r.SystemName = ControlText(dialog, IDC_SYSTEM_NAME);
}

// The PC file or its description was changed: the description's name
// follows the PC file, and a description is read for its PC file type.
void TakeChangedNames(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  // The edit control's modify flag serves as a mark for a name not yet handled. It is cleared
  // below, so repeated calls do no work until the name changes again.
  if (SendDlgItemMessageA(dialog, IDC_PCFILE, EM_GETMODIFY, 0, 0)) {
    r.PcFile = ControlText(dialog, IDC_PCFILE);
    // Fetched first so that DefaultFdfName starts from the name now in the dialog, not from an
    // older one in the request.
    r.FdfFile = ControlText(dialog, IDC_FDF_FILE);
    DefaultFdfName(r);
    if (!r.FdfFile.empty() && GetFileAttributesA(r.FdfFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
      SetDlgItemTextA(dialog, IDC_FDF_FILE, r.FdfFile.c_str());
      // Setting the text clears the modify flag. It is raised again so that the block below treats
      // the derived name like a typed one and reads the description in the same pass.
      SendDlgItemMessageA(dialog, IDC_FDF_FILE, EM_SETMODIFY, TRUE, 0);
    }
    SendDlgItemMessageA(dialog, IDC_PCFILE, EM_SETMODIFY, FALSE, 0);
  }
  if (SendDlgItemMessageA(dialog, IDC_FDF_FILE, EM_GETMODIFY, 0, 0)) {
    r.FdfFile = ControlText(dialog, IDC_FDF_FILE);
    // Cleared before ReadFdf, so that a focus change while it runs does not start the same read
    // again.
    SendDlgItemMessageA(dialog, IDC_FDF_FILE, EM_SETMODIFY, FALSE, 0);
    r.Modified = true;
    // The buttons are set again from the request because a description that was read can bring its
    // own PC file type.
    if (r.UseFdf == kYes && ReadFdf(CurrentRun, dialog)) CheckPcFileType(dialog, r.PcFileType);
  }
}

void ApplyEnablingRules(HWND dialog) {
  TransferRequest &r = CurrentRequest;
  // Stored first, since both UploadEnablingOf and TakeChangedNames depend on the current UseFdf.
  SetCode(r.UseFdf, IsChecked(dialog, IDC_UL_USE_FDF) ? kYes : kNo);
  const bool files = IsChecked(dialog, IDC_UL_CREATE_FILES);
  const bool members = IsChecked(dialog, IDC_UL_CREATE_MEMBERS);
  SetCode(r.CreateObjects, CreateObjectsOf(files, members));
  const UploadEnabling e = UploadEnablingOf(r.UseFdf, r.HostFileType, files, members);
  EnableControls(dialog, {IDC_FDF_LABEL, IDC_FDF_FILE, IDC_FDF_BROWSE}, e.Description);
  EnableControls(
      dialog,
      {IDC_UL_PCFT_GROUP, IDC_PCFT_ASCII, IDC_PCFT_DOS_RANDOM, IDC_PCFT_BASIC_SEQUENTIAL, IDC_PCFT_BASIC_RANDOM,
       IDC_PCFT_DIF, IDC_PCFT_NO_CONVERSION, IDC_PCFT_DOS_RANDOM2, IDC_PCFT_CSV, IDC_PCFT_WORKBOOK},
      e.PcFileTypes);
  EnableTableOptions(dialog, e.PcFileTypes);
  // The buttons show what the rule decides, which need not be the stored HostFileType; StoreFields
  // later takes the type from these buttons.
  SetChecked(dialog, IDC_UL_SOURCE, e.ShowsSource);
  SetChecked(dialog, IDC_UL_DATA, !e.ShowsSource);
  EnableControls(
      dialog,
      {IDC_UL_FILETYPE_LABEL, IDC_UL_SOURCE, IDC_UL_DATA, IDC_UL_REFFILE_LABEL, IDC_UL_REFFILE, IDC_UL_REFFILE_BROWSE},
      e.FileType);
  EnableControls(dialog, {IDC_UL_RECLEN_LABEL, IDC_UL_RECLEN}, e.RecordLength);
  EnableControls(dialog,
                 {IDC_UL_AUTHORITY_LABEL, IDC_UL_AUTH_READ_WRITE, IDC_UL_AUTH_READ_ONLY, IDC_UL_AUTH_ALL,
                  IDC_UL_AUTH_NONE, IDC_UL_FILETEXT_LABEL, IDC_UL_FILETEXT},
                 e.AuthorityText);
  EnableControls(dialog, {IDC_UL_MEMBERTEXT_LABEL, IDC_UL_MEMBERTEXT}, e.MemberText);
  // Runs last because it may read a description, which requires the UseFdf value stored above.
  TakeChangedNames(dialog);
}

void Initialise(HWND dialog) {
  const TransferRequest &r = CurrentRequest;
  for (const EditField &edit : kEdits) PutEdit(dialog, edit.Id, r.*edit.Field, edit.Limit);
  PutEdit(dialog, IDC_UL_RECLEN, r.RecordLength.Text, kRecordLengthLimit);
  // Any value but kNo checks the box, and ApplyEnablingRules then stores it as kYes.
  SetChecked(dialog, IDC_UL_USE_FDF, r.UseFdf != kNo);
  CheckPcFileType(dialog, r.PcFileType);
  // Authority codes and button ids run in the same order: kAuthorityReadWrite + 2 gives the third
  // button. A code outside the group checks none.
  const int authority = IDC_UL_AUTH_READ_WRITE + (r.PublicAuthority - kAuthorityReadWrite);
  if (authority >= IDC_UL_AUTH_READ_WRITE && authority <= IDC_UL_AUTH_NONE) CheckGroupButton(dialog, authority);
  SetChecked(dialog, IDC_UL_CREATE_FILES, ChecksCreateFiles(r.CreateObjects));
  SetChecked(dialog, IDC_UL_CREATE_MEMBERS, ChecksCreateMembers(r.CreateObjects));
  FillSystemList(dialog, r.SystemName);
  // Must follow the check boxes, because it copies their state into the request and would
  // otherwise overwrite the loaded codes.
  ApplyEnablingRules(dialog);
  FocusControl(dialog, IDC_PCFILE);
}

void BrowsePcFile(HWND dialog) {
  // When Enter pressed the default button, the focus is still in the name field. Moving it away
  // sends EN_KILLFOCUS, so a typed name is handled before the path is read.
  FocusControl(dialog, IDC_UL_USE_FDF);
  std::string path = ControlText(dialog, IDC_PCFILE);
  if (!AskPath(PcFileDialog.Description, dialog, IDS_FROM_PC_FILE_TITLE, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
               PathDialog::Open, path))
    return;
  SetDlgItemTextA(dialog, IDC_PCFILE, path.c_str());
  // Setting the text cleared the flag; without this, TakeChangedNames would ignore the chosen
  // file.
  SendDlgItemMessageA(dialog, IDC_PCFILE, EM_SETMODIFY, TRUE, 0);
  CurrentRequest.Modified = true;
  ApplyEnablingRules(dialog);
}

void BrowseDescription(HWND dialog) {
  // Lets a newly typed PC file name settle the description's name before the path dialog starts
  // from it.
  ApplyEnablingRules(dialog);
  FocusControl(dialog, IDC_HOSTFILE);
  std::string path = ControlText(dialog, IDC_FDF_FILE);
  if (!AskPath(FdfFileDialog.Description, dialog, IDS_USE_FDF_TITLE, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
               PathDialog::Open, path))
    return;
  SetDlgItemTextA(dialog, IDC_FDF_FILE, path.c_str());
  SendDlgItemMessageA(dialog, IDC_FDF_FILE, EM_SETMODIFY, TRUE, 0);
  ApplyEnablingRules(dialog);
}

// The record length of a request that creates its file without a
// description; true when it is valid (then rewritten as plain decimal).
bool CheckRecordLength(HWND dialog) {
  NumberText &length = CurrentRequest.RecordLength;
  if (length.Text.empty()) {
    Refuse(dialog, LoadText(IDS_NEED_RECORD_LENGTH), IDC_UL_RECLEN);
    return false;
  }
  // Value was converted by StoreFields, so Run has to call that before this check.
  if (!kRecordLengthRange.Holds(length.Value)) {
    char text[TARN_TEXT_BUFFER_SIZE + 16];
    FormatText<IDS_BAD_RECORD_LENGTH>(text, sizeof text, kRecordLengthRange.Lowest, kRecordLengthRange.Highest);
    Refuse(dialog, text, IDC_UL_RECLEN);
    return false;
  }
  char decimal[12];
  // Twelve characters hold the ten digits of the largest 32-bit number and the terminator.
  std::snprintf(decimal, sizeof decimal, "%u", length.Value);
  length.Text = decimal;
  SetDlgItemTextA(dialog, IDC_UL_RECLEN, decimal);
  return true;
}

// Collects the fields first, then stops at the first missing one. A created file needs a layout:
// from the reference file when a description is used, otherwise from the record length.
void Run(HWND dialog) {
  StoreFields(dialog);
  const TransferRequest &r = CurrentRequest;
  if (r.PcFile.empty()) return Refuse(dialog, LoadText(IDS_NEED_FROM_PC_FILE), IDC_PCFILE);
  if (r.HostFile.empty()) return Refuse(dialog, LoadText(IDS_NEED_TO_HOST_FILE), IDC_HOSTFILE);
  if (IsChecked(dialog, IDC_UL_CREATE_FILES)) {
    if (r.UseFdf == kYes && r.ReferenceFile.empty())
      return Refuse(dialog, LoadText(IDS_NEED_REFERENCE_FILE), IDC_UL_REFFILE);
    if (r.UseFdf != kYes && !CheckRecordLength(dialog)) return;
  }
  StartTransfer(CurrentRun, dialog);
}

// Stores the fields without checking them, so an incomplete request can be closed. EndDialog only
// marks a modal dialog to end, so its window is still there for the help call.
void Close(HWND dialog) {
  StoreFields(dialog);
  EndDialog(dialog, 1);
  ShowHelp(dialog, HELP_QUIT, 0);
}

// Moves the default button with the focus, so Enter in a name field opens the browser for that
// field.
void EditNotification(HWND dialog, int id, WORD code) {
  if (code == EN_SETFOCUS) {
    if (id == IDC_PCFILE) SetDefaultButton(dialog, IDC_PCFILE_BROWSE);
    if (id == IDC_FDF_FILE) SetDefaultButton(dialog, IDC_FDF_BROWSE);
    if (id == IDC_HOSTFILE) SetDefaultButton(dialog, IDC_UL_HOSTFILE_BROWSE);
    if (id == IDC_UL_REFFILE) SetDefaultButton(dialog, IDC_UL_REFFILE_BROWSE);
  } else if (code == EN_KILLFOCUS) {
    // The field that loses the focus reports before the next one gains it, so going from one host
    // field to the other still ends with the new field's Browse button.
    if (id == IDC_HOSTFILE || id == IDC_UL_REFFILE) SetDefaultButton(dialog, IDC_RUN);
    if (id == IDC_PCFILE || id == IDC_FDF_FILE) ApplyEnablingRules(dialog);
  }
}

void Command(HWND dialog, int id, WORD code) {
  TransferRequest &r = CurrentRequest;
  if (const char type = PcFileTypeOfButton(id); type && code == BN_CLICKED) {
    // Stored before the next call, which reads the type from CurrentRequest.
    SetCode(r.PcFileType, type);
    return EnableTableOptions(dialog, !IsChecked(dialog, IDC_UL_USE_FDF));
  }
  if (id >= IDC_UL_AUTH_READ_WRITE && id <= IDC_UL_AUTH_NONE && code == BN_CLICKED)
    return SetCode(r.PublicAuthority, static_cast<char>(kAuthorityReadWrite + (id - IDC_UL_AUTH_READ_WRITE)));
  switch (id) {
    case IDC_CLOSE:
    case IDCANCEL:  // Esc, wherever the focus is
      return Close(dialog);
    case IDC_HELP_BUTTON:
      return ShowHelp(dialog, HELP_CONTEXT, HelpContext);
    case IDC_RUN:
      return Run(dialog);
    case IDC_PCFILE_BROWSE:
      return BrowsePcFile(dialog);
    case IDC_FDF_BROWSE:
      return BrowseDescription(dialog);
    case IDC_TABLE_OPTIONS:
      return EditTableOptions(dialog);
    case IDC_UL_HOSTFILE_BROWSE:
    case IDC_UL_REFFILE_BROWSE:
      RunFileBrowser(dialog, id);
      return ApplyEnablingRules(dialog);
    case IDC_UL_SOURCE:
    case IDC_UL_DATA:
      // Set ahead of the rules, which take the host file type as input.
      SetCode(r.HostFileType, id == IDC_UL_SOURCE ? kHostSourceFile : kHostDataFile);
      return ApplyEnablingRules(dialog);
    case IDC_UL_CREATE_FILES:
      // Creating files includes creating members, so checking this box checks the other; clearing
      // the members box below clears this one. Clicks therefore never leave files checked without
      // members.
      if (IsChecked(dialog, IDC_UL_CREATE_FILES)) SetChecked(dialog, IDC_UL_CREATE_MEMBERS, true);
      return ApplyEnablingRules(dialog);
    case IDC_UL_CREATE_MEMBERS:
      if (!IsChecked(dialog, IDC_UL_CREATE_MEMBERS)) SetChecked(dialog, IDC_UL_CREATE_FILES, false);
      return ApplyEnablingRules(dialog);
    case IDC_UL_USE_FDF:
      return ApplyEnablingRules(dialog);
    case IDC_SYSTEM_NAME:
      return SystemNameNotification(dialog, code);
    default:
      return EditNotification(dialog, id, code);
  }
}

}  // namespace

INT_PTR CALLBACK UPLOADDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  static const DialogSteps kSteps{Initialise, Command, Close};
  return DispatchDialogMessage(kSteps, dialog, message, wParam);
}

}  // namespace tarn::program
