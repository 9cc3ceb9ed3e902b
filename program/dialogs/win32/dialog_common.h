// What the request and option dialogs share: control texts and states, the
// default push button, refusals that move the focus, the system name combo
// box, the PC file and description file dialogs, the busy cursor.
#ifndef TARN_PROGRAM_DIALOGS_WIN32_DIALOG_COMMON_H
#define TARN_PROGRAM_DIALOGS_WIN32_DIALOG_COMMON_H

#include <windows.h>
#include <commdlg.h>

#include <initializer_list>
#include <string>

namespace tarn::program {

std::string ControlText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
void EnableControls(HWND dialog, std::initializer_list<int> ids, bool enabled);
// Checks the radio button `id` and clears the other buttons of its group.
// Windows keeps a radio button's Tab stop with its check, so the group is
// one Tab stop, at the checked button.
void CheckGroupButton(HWND dialog, int id);
// The checked button of the ids first..last, or 0.
int CheckedButton(HWND dialog, int first, int last);

// An edit's text limit and text, its modified flag cleared.
void PutEdit(HWND dialog, int id, const std::string &text, unsigned limit);
// Copies an edit into a field; true when the user changed the edit since
// it was put (its modified flag).
bool TakeEdit(HWND dialog, int id, std::string &field);

// Gives the default push button style to `id`, taking it from the old one.
void SetDefaultButton(HWND dialog, int id);
void FocusControl(HWND dialog, int id);

// Shows a validation message (program title, exclamation icon) and moves
// the focus to the control in error. The text is copied first, so a
// LoadText result may be passed.
void Refuse(HWND dialog, const char *text, int focusId);

// The system name combo box 195: its 8-character limit and its list from
// the router (only when the router is ready), showing `systemName` or the
// first entry. A drop-down over an empty list is closed.
void FillSystemList(HWND dialog, const std::string &systemName);
// A notification of the combo box: the list is filled as it drops down,
// an empty list is reported (text 128) as it closes, and a typed name marks
// the request modified.
void SystemNameNotification(HWND dialog, WORD code);

// A common Open or Save As dialog for a PC path, started in the folder of
// `path` with its file title proposed; an invalid proposed name is dropped
// and the dialog shown once more. True and the chosen path on OK.
enum class PathDialog { Open, Save };
bool AskPath(OPENFILENAMEA &description, HWND owner, unsigned titleText, DWORD flags, PathDialog kind,
             std::string &path);

// WM_SETCURSOR of a dialog: shows BusyCursor while it is set.
bool ShowBusyCursor(HWND dialog);

// What a request or option dialog does of its own; the messages they all
// answer alike are dispatched by DispatchDialogMessage. Initialise sets the
// focus itself; a null Close ends the dialog with result 1.
struct DialogSteps {
  void (*Initialise)(HWND dialog);
  void (*Command)(HWND dialog, int id, WORD code);
  void (*Close)(HWND dialog);
};
INT_PTR DispatchDialogMessage(const DialogSteps &steps, HWND dialog, UINT message, WPARAM wParam);

// The buttons of an option dialog: OK runs `ok`, Cancel closes the dialog,
// Help shows its help context. False for any other control.
bool OptionButton(HWND dialog, int id, void (*ok)(HWND dialog));

// The PC file type of one of the type radio buttons (IDDT_UPLOAD,
// IDDT_DISK_OPTIONS), '\0' for any other control.
char PcFileTypeOfButton(int id);
// The spreadsheet options button: enabled with the type buttons when the
// request's type is CSV or a workbook; and its dialog.
void EnableTableOptions(HWND dialog, bool typesEnabled);
void EditTableOptions(HWND owner);

}  // namespace tarn::program

#endif
