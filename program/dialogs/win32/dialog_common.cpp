/*
 * Moves values between request fields and dialog controls, fills the combo box of host systems,
 * asks for PC paths, and routes the messages a dialog procedure receives. A dialog hands its
 * DialogSteps to DispatchDialogMessage, which calls the Initialise, Command or Close step; an
 * option dialog's Command can pass button ids on to OptionButton. PutEdit and TakeEdit work as a
 * pair: the first clears an edit's modified flag, the second reports whether it has been set
 * since. BusyCursor, Provider and CurrentRequest are program state that these functions read or
 * change.
 */
#include "dialog_common.h"

#include <cderr.h>

#include <cstring>
#include <vector>

#include "messages.h"
#include "path_parts.h"
#include "program_state.h"
#include "provider_binding.h"
#include "resource_ids.h"
#include "system_list.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr unsigned kSystemNameLimit = 8;

}  // namespace

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = control ? GetWindowTextLengthA(control) : 0;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (length > 0) GetWindowTextA(control, &text[0], length + 1);
  // GetWindowTextLengthA may report more characters than are then copied, so the string is cut at
  // its first null. A missing control gives an empty string.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableControls(HWND dialog, std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), enabled);
}

namespace {

bool IsRadioButton(HWND control) {
  const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  // The low style bits mean other things in other window classes, so the class name has to be
  // Button as well.
  char kind[16] = "";
  GetClassNameA(control, kind, sizeof kind);
  return !lstrcmpiA(kind, "Button") && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
}

bool StartsGroup(HWND control) { return (GetWindowLongA(control, GWL_STYLE) & WS_GROUP) != 0; }

}  // namespace

// Walks back to the nearest control with WS_GROUP, or to the dialog's first control, then forward
// until the next WS_GROUP. An id without a control changes nothing.
void CheckGroupButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return;
  HWND first = button;
  while (!StartsGroup(first) && GetWindow(first, GW_HWNDPREV)) first = GetWindow(first, GW_HWNDPREV);
  for (HWND other = first; other; other = GetWindow(other, GW_HWNDNEXT)) {
    if (other != first && StartsGroup(other)) break;
    if (other != button && IsRadioButton(other)) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
}

int CheckedButton(HWND dialog, int first, int last) {
  // The range may have gaps: an id without a control is passed over.
  for (int id = first; id <= last; ++id)
    if (GetDlgItem(dialog, id) && IsChecked(dialog, id)) return id;
  return 0;
}

void PutEdit(HWND dialog, int id, const std::string &text, unsigned limit) {
  // EM_LIMITTEXT bounds what the user can type; it does not shorten text set by the program.
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, limit, 0);
  SetDlgItemTextA(dialog, id, text.c_str());
  // Cleared last, so that the flag tells later typing from the text just put in.
  SendDlgItemMessageA(dialog, id, EM_SETMODIFY, FALSE, 0);
}

bool TakeEdit(HWND dialog, int id, std::string &field) {
  field = ControlText(dialog, id);
  return SendDlgItemMessageA(dialog, id, EM_GETMODIFY, 0, 0) != 0;
}

void SetDefaultButton(HWND dialog, int id) {
  const LRESULT current = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  // The low word is an id only when the high word is DC_HASDEFID; 0 stands for no default button.
  // The old button loses its style before the new one gets it, so two buttons do not look like the
  // default together.
  const int old = HIWORD(current) == DC_HASDEFID ? LOWORD(current) : 0;
  if (old == id) return;
  if (old) SendDlgItemMessageA(dialog, old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  SendDlgItemMessageA(dialog, id, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void FocusControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  SetFocus(control);
  SendMessageA(control, EM_SETSEL, 0, -1);
}

void Refuse(HWND dialog, const char *text, int focusId) {
  const std::string message = text;
  ShowMessage(dialog, message.c_str(), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  FocusControl(dialog, focusId);
}

void FillSystemList(HWND dialog, const std::string &systemName) {
  HWND combo = GetDlgItem(dialog, IDC_SYSTEM_NAME);
  SendMessageA(combo, CB_LIMITTEXT, kSystemNameLimit, 0);
  // Without a ready provider the entries and the text stay as they are, and just the typing limit
  // has been set.
  if (!Provider.Ready) return;
  // The combo's text survives the refill: it may be a name the user typed.
  const std::string shown = systemName.empty() ? ControlText(dialog, IDC_SYSTEM_NAME) : systemName;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> systems;
  ListHostSystems(dialog, systems);
  for (const std::string &system : systems)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(system.c_str()));
  if (systems.empty()) {
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    SetWindowTextA(combo, shown.c_str());
  } else if (!shown.empty()) {
    SetWindowTextA(combo, shown.c_str());
  } else {
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
}

namespace {

void SystemListClosed(HWND dialog) {
  if (SendDlgItemMessageA(dialog, IDC_SYSTEM_NAME, CB_GETCOUNT, 0, 0) > 0) return;
  // Copied into a string because LoadText is called again for the message itself.
  const std::string caption = LoadText(IDS_WARNING);
  ShowMessage(dialog, LoadText(IDS_NO_HOST_SYSTEMS), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void SystemNameNotification(HWND dialog, WORD code) {
  if (code == CBN_DROPDOWN) FillSystemList(dialog, std::string());
  if (code == CBN_CLOSEUP) SystemListClosed(dialog);
  if (code == CBN_EDITCHANGE) CurrentRequest.Modified = true;
}

bool AskPath(OPENFILENAMEA &description, HWND owner, unsigned titleText, DWORD flags, PathDialog kind,
             std::string &path) {
  const std::string title = LoadText(titleText);
  // The description must point lpstrInitialDir at a writable buffer of at least MAX_PATH
  // characters and lpstrFile at one of nMaxFile, since both are overwritten here.
  char *directory = const_cast<char *>(description.lpstrInitialDir);
  lstrcpynA(directory, DirectoryPart(path).c_str(), MAX_PATH);
  char fileTitle[kPathBufferSize] = "";
  // GetFileTitleA returns 0 on success; after any other result no name is proposed.
  if (!path.empty() && GetFileTitleA(path.c_str(), fileTitle, sizeof fileTitle) != 0) fileTitle[0] = '\0';
  lstrcpynA(description.lpstrFile, fileTitle, static_cast<int>(description.nMaxFile));
  description.hwndOwner = owner;
  description.lpstrTitle = title.c_str();
  description.Flags = flags;
  auto show = [&] {
    return (kind == PathDialog::Save ? GetSaveFileNameA(&description) : GetOpenFileNameA(&description)) != FALSE;
  };
  bool chosen = show();
  // A cancelled dialog leaves the extended error at 0, so the second showing follows a rejected
  // name and not a cancel.
  if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    description.lpstrFile[0] = '\0';
    chosen = show();
  }
  // The title string ends with this call while the description lives on, so its pointer is taken
  // out.
  description.lpstrTitle = nullptr;
  if (chosen) path = description.lpstrFile;
  return chosen;
}

bool ShowBusyCursor(HWND dialog) {
  if (!BusyCursor) return false;
  SetCursor(BusyCursor);
  // A dialog procedure passes its answer through DWLP_MSGRESULT; TRUE stops Windows from putting
  // the class cursor back.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return true;
}

INT_PTR DispatchDialogMessage(const DialogSteps &steps, HWND dialog, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      steps.Initialise(dialog);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      steps.Command(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      if (steps.Close)
        steps.Close(dialog);
      else
        EndDialog(dialog, 1);
      return TRUE;
    case WM_SETCURSOR:
      return ShowBusyCursor(dialog);
    default:
      return FALSE;
  }
}

bool OptionButton(HWND dialog, int id, void (*ok)(HWND dialog)) {
  switch (id) {
    case IDOK:
      ok(dialog);
      return true;
    case IDCANCEL:
      // Sent as a message so that the dialog's own Close step runs if it has one.
      SendMessageA(dialog, WM_CLOSE, 0, 0);
      return true;
    case IDC_HELP_BUTTON:
      ShowHelp(dialog, HELP_CONTEXT, HelpContext);
      return true;
    default:
      return false;
  }
}

}  // namespace tarn::program
