// BROWSEFIELDSDLG: writing one clause of a download request
// (IDDT_FIELD_CRITERIA) from the fields of its FROM files and the operator,
// function and constant buttons that suit the clause.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "browse_rules.h"
#include "dialog_common.h"
#include "dialogs.h"
#include "host_listing.h"
#include "host_statements.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

// Lets the user build one clause of a download request from a list of host fields and a set of
// tool buttons. RunFieldBrowser keeps the state in a local FieldBrowse and hands its address to
// RunBrowser; BrowseOf gets it back for the handlers. Start copies the caller's clause into the
// dialog, shows the tools that suit it and lists the fields. Each edit then reads text and
// selection with ReadClause, changes that copy and puts it back with WriteClause. Only Ok writes
// to the caller's edit, so leaving the dialog otherwise keeps the old clause there.
const ListingLists kLists{IDC_FC_HEADINGS, IDC_FC_FIELDS};
constexpr unsigned kSubstringLimit = 5;

// The open browser: the clause it writes, and the type and length columns
// of the field last picked.
struct FieldBrowse {
  HWND Caller = nullptr;
  int Button = 0;  // the Browse button; the clause edit is one below it
  std::string PickedType, PickedLength;

  bool ForWhere() const { return Button == IDC_DL_WHERE_BROWSE; }
  bool ForOrderBy() const { return Button == IDC_DL_ORDERBY_BROWSE; }
};

FieldBrowse &BrowseOf(HWND dialog) { return *static_cast<FieldBrowse *>(BrowserState(dialog)); }

// Strips spaces only, not tabs, and gives an empty string for text that is all spaces. For "  12 "
// the first other character is at 2 and the last at 3, so two characters are taken: "12".
std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ClauseEdit ReadClause(HWND dialog) {
  ClauseEdit clause;
  clause.Text = ControlText(dialog, IDC_FC_CLAUSE);
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dialog, IDC_FC_CLAUSE, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
  // Both ends are held within the text just read, so code that cuts the string at Start or End
  // cannot run past its end.
  clause.Start = start < clause.Text.size() ? start : clause.Text.size();
  clause.End = end < clause.Text.size() ? end : clause.Text.size();
  return clause;
}

// Puts the edited clause back; a clause longer than the download dialog's
// edit takes is refused with a beep and the edit keeps its text.
void WriteClause(HWND dialog, const ClauseEdit &clause) {
  // The limit is the one Start took from the caller's edit. It has to be tested here because an
  // edit control applies it to typing, not to text set by a program.
  const LRESULT limit = SendDlgItemMessageA(dialog, IDC_FC_CLAUSE, EM_GETLIMITTEXT, 0, 0);
  if (clause.Text.size() > static_cast<size_t>(limit)) return static_cast<void>(MessageBeep(MB_OK));
  SetDlgItemTextA(dialog, IDC_FC_CLAUSE, clause.Text.c_str());
  // Setting the text drops the selection, and the next tool or picked field works on the
  // selection, so it is restored from the clause.
  SendDlgItemMessageA(dialog, IDC_FC_CLAUSE, EM_SETSEL, clause.Start, clause.End);
}

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

void EnableSubstring(HWND dialog, bool enabled) {
  EnableControls(
      dialog,
      {IDC_FC_SUBSTRING, IDC_FC_POSITION_LABEL, IDC_FC_POSITION, IDC_FC_LENGTH_LABEL, IDC_FC_LENGTH, IDC_FC_SUBSTR},
      enabled);
}

// Replaces the selection of the clause with the field picked in the list.
void InsertPickedField(HWND dialog, FieldBrowse &browse) {
  // A row must have name, type and length columns; with fewer, or with an empty name, neither the
  // clause nor the remembered field changes.
  const std::vector<std::string> columns = RowColumns(SelectedRowText(dialog, IDC_FC_FIELDS));
  if (columns.size() < 3 || columns[0].empty()) return;
  browse.PickedType = Trimmed(columns[1]);
  browse.PickedLength = Trimmed(columns[2]);
  if (browse.ForWhere()) {
    // Only the first four letters count, in either case, so "Char" and "CHARACTER" both pass. The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    std::string type = browse.PickedType.substr(0, 4);
    for (char &c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool character = type == "CHAR";
    EnableSubstring(dialog, character);
    // The proposed substring is the whole field: a CHAR field of length 10 gives position 1 and
    // length 10. Other types empty both edits and disable the tools.
    SetDlgItemTextA(dialog, IDC_FC_POSITION, character ? "1" : "");
    SetDlgItemTextA(dialog, IDC_FC_LENGTH, character ? browse.PickedLength.c_str() : "");
  }
  ClauseEdit clause = ReadClause(dialog);
  InsertSelected(clause, columns[0]);
  WriteClause(dialog, clause);
}

void Comma(HWND dialog, FieldBrowse &browse) {
  HWND fields = GetDlgItem(dialog, IDC_FC_FIELDS);
  // The list still has the focus when Enter pressed Comma as the default button or a row was
  // double-clicked; a mouse click on the button has already moved the focus there. In the first
  // two cases the field is put in before its comma.
  if (GetFocus() == fields) InsertPickedField(dialog, browse);
  ClauseEdit clause = ReadClause(dialog);
  // The sort suffix belongs to the field just written, so it must go in before the comma.
  if (browse.ForOrderBy())
    AppendToClause(clause, SortSuffix(IsChecked(dialog, IDC_FC_DESCENDING), IsChecked(dialog, IDC_FC_ABSOLUTE)));
  AppendToClause(clause, ", ");
  WriteClause(dialog, clause);
  SetFocus(fields);
}

void Substring(HWND dialog, const FieldBrowse &browse) {
  ClauseEdit clause = ReadClause(dialog);
  // With nothing selected in the clause, the field highlighted in the list is used. It goes into
  // the local copy only, so a refused position or length leaves the edit as it was.
  if (clause.Start == clause.End) {
    const std::vector<std::string> columns = RowColumns(SelectedRowText(dialog, IDC_FC_FIELDS));
    if (!columns[0].empty()) InsertSelected(clause, columns[0]);
  }
  const std::string position = ControlText(dialog, IDC_FC_POSITION), length = ControlText(dialog, IDC_FC_LENGTH);
  switch (CheckSubstring(position, length, std::atoi(browse.PickedLength.c_str()))) {
    case SubstringCheck::BadPosition:
      return Refuse(dialog, LoadText(IDS_BAD_SUBSTRING_POSITION), IDC_FC_POSITION);
    case SubstringCheck::BadLength:
      return Refuse(dialog, LoadText(IDS_BAD_SUBSTRING_LENGTH), IDC_FC_LENGTH);
    case SubstringCheck::Fine:
      break;
  }
  WrapSubstring(clause, position, length);
  WriteClause(dialog, clause);
}

void Ok(HWND dialog, const FieldBrowse &browse) {
  ClauseEdit clause = ReadClause(dialog);
  // The last sort field has no comma after it and so has not been through Comma; its suffix is
  // added here.
  if (browse.ForOrderBy()) {
    AppendToClause(clause, SortSuffix(IsChecked(dialog, IDC_FC_DESCENDING), IsChecked(dialog, IDC_FC_ABSOLUTE)));
    WriteClause(dialog, clause);
  }
  SetDlgItemTextA(browse.Caller, browse.Button - 1, ControlText(dialog, IDC_FC_CLAUSE).c_str());
  // OK counts as a change to the request even when the text is the same as before.
  CurrentRequest.Modified = true;
  EndDialog(dialog, 1);
}

// Shows and enables the tools of the clause: those every host has, or
// those that need a host accepting OPTIONS.
void ShowTools(HWND dialog, const FieldBrowse &browse, bool needingOptions) {
  // Start calls this once for the tools that do not need OPTIONS and, for WHERE, again for the
  // others once the host's support is known. An id for which the dialog has no control is skipped.
  for (int id : ToolsOfClause(browse.Button, true)) {
    HWND control = GetDlgItem(dialog, id);
    if (!control || NeedsOptions(id) != needingOptions) continue;
    ShowWindow(control, SW_SHOW);
    EnableWindow(control, TRUE);
  }
}

// The fields of the FROM files. When FROM names several, each file is
// listed on its own and its fields are named with the file, as the host
// wants a field that more than one of them has.
void ListFields(HWND dialog) {
  const std::vector<std::string> files = FromFileEntries(CurrentRequest.HostFile);
  // With fewer than two files the FROM text goes into the statement unchanged and the field names
  // get no file prefix.
  if (files.size() < 2) {
    ListFromHost(dialog, "EXTRACT COLUMNS " + CurrentRequest.HostFile, ListingStyle::Fields, kLists, false);
  } else {
    for (size_t i = 0; i < files.size(); ++i) {
      const ListingShape shape{i > 0, FileQualifier(files[i]) + "."};
      // The first file that fails ends the loop, so the files after it are not asked for.
      if (!ListFromHost(dialog, "EXTRACT COLUMNS " + files[i], ListingStyle::Fields, kLists, false, shape).Succeeded())
        break;
    }
  }
  // Done once after the last listing, so that the widths suit the rows of all the files listed.
  FitColumnsToContent(dialog, kLists);
}

void Start(HWND dialog, HWND caller) {
  FieldBrowse &browse = BrowseOf(dialog);
  browse.Caller = caller;
  // The caller's control ids must stay consecutive: label, clause edit, Browse button. The edit is
  // found at Button - 1 and its label at Button - 2.
  const int edit = browse.Button - 1;
  const LRESULT limit = SendDlgItemMessageA(browse.Caller, edit, EM_GETLIMITTEXT, 0, 0);
  ShowCallerLabel(dialog, IDC_FC_LABEL, ControlText(browse.Caller, edit - 1));
  PutEdit(dialog, IDC_FC_CLAUSE, ControlText(browse.Caller, edit), static_cast<unsigned>(limit));
  // The whole clause starts out selected, so the first field picked replaces it unless the user
  // moves the caret first.
  SendDlgItemMessageA(dialog, IDC_FC_CLAUSE, EM_SETSEL, 0, -1);

  ShowTools(dialog, browse, false);
  if (browse.ForOrderBy()) CheckGroupButton(dialog, IDC_FC_ASCENDING);
  if (browse.ForWhere()) {
    // Only the WHERE clause has tools that depend on OPTIONS. If the exchange fails the dialog
    // ends before any listing, and the caller's clause is untouched.
    if (!SendOptions(CurrentRun, dialog)) {
      BusyCursor = nullptr;
      EndDialog(dialog, 1);
      return;
    }
    if (OptionsSupported) ShowTools(dialog, browse, true);
    SendDlgItemMessageA(dialog, IDC_FC_POSITION, EM_LIMITTEXT, kSubstringLimit, 0);
    SendDlgItemMessageA(dialog, IDC_FC_LENGTH, EM_LIMITTEXT, kSubstringLimit, 0);
    // Must follow ShowTools, which would enable again whatever it shows. The substring controls
    // then wait for a CHAR field to be picked.
    EnableSubstring(dialog, false);
  }
  ListFields(dialog);
  SetFocus(GetDlgItem(dialog, IDC_FC_CLAUSE));
}

void ListNotification(HWND dialog, FieldBrowse &browse, WORD code) {
  switch (code) {
    case LBN_SELCHANGE:
      return InsertPickedField(dialog, browse);
    case LBN_DBLCLK:
      if (Visible(dialog, IDC_FC_COMMA)) return Comma(dialog, browse);
      {
        ClauseEdit clause = ReadClause(dialog);
        // The selection shrinks to its end, so the next field picked goes in after this one
        // instead of replacing it.
        clause.Start = clause.End;
        WriteClause(dialog, clause);
      }
      return;
    case LBN_SETFOCUS:
      // While the list has the focus Enter means Comma, but only if the clause has that button
      // enabled; otherwise the default button is left alone. Losing the focus gives it back to OK.
      if (IsWindowEnabled(GetDlgItem(dialog, IDC_FC_COMMA))) SetDefaultButton(dialog, IDC_FC_COMMA);
      return;
    case LBN_KILLFOCUS:
      return SetDefaultButton(dialog, IDOK);
    default:
      return;
  }
}

void Command(HWND dialog, int id, WORD code) {
  if (!BrowserState(dialog)) return;  // before WM_INITDIALOG
  FieldBrowse &browse = BrowseOf(dialog);
  switch (id) {
    case IDOK:
      return Ok(dialog, browse);
    case IDC_FC_FIELDS:
      return ListNotification(dialog, browse, code);
    case IDC_FC_COMMA:
      return Comma(dialog, browse);
    case IDC_FC_SUBSTR:
      return Substring(dialog, browse);
    case IDC_FC_POSITION:
    case IDC_FC_LENGTH:
      // Enter in either number edit applies the substring instead of closing the dialog.
      if (code == EN_SETFOCUS) SetDefaultButton(dialog, IDC_FC_SUBSTR);
      if (code == EN_KILLFOCUS) SetDefaultButton(dialog, IDOK);
      return;
    default:
      if (code == BN_CLICKED) {
        ClauseEdit clause = ReadClause(dialog);
        // Any other button may be a clause tool; the clause is written back only when ApplyTool
        // reports true for the id.
        if (ApplyTool(id, clause)) WriteClause(dialog, clause);
      }
      return;
  }
}

}  // namespace

void RunFieldBrowser(HWND caller, int button) {
  BusyCursor = LoadCursorA(nullptr, IDC_WAIT);
  // The dialog works on this local through a pointer, so it must live until RunBrowser returns.
  FieldBrowse browse;
  browse.Button = button;
  RunBrowser(caller, IDDT_FIELD_CRITERIA, BROWSEFIELDSDLG, button, &browse);
  BusyCursor = nullptr;
}

INT_PTR CALLBACK BROWSEFIELDSDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static const BrowserSteps kSteps{kLists, Start, Command};
  return BrowserMessage(kSteps, dialog, message, wParam, lParam);
}

}  // namespace tarn::program
