// BROWSEFILESDLG: picking an AS/400 library, file or member from the host's
// catalogue (IDDT_BROWSE_FILES) for the download FROM field, the upload TO
// field or the upload field reference file. For the upload TO field it also
// tells from the host's answer whether the file and member must be created.
#include <windows.h>

#include <cstring>
#include <string>

#include "browse_rules.h"
#include "dialog_common.h"
#include "dialogs.h"
#include "host_listing.h"
#include "messages.h"
#include "program_state.h"
#include "request_rules.h"
#include "resource_ids.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Browses the host's catalogue for a library, file or member name and puts the choice into the
// caller's edit. Start copies the caller's text and posts a Browse click; ListCurrentName then
// asks the host about the last name in the edit and keeps the answer in LastListing. Picking a row
// changes that name, and a double-click lists it. Ok lists once more and decides from the result,
// or from the message id in the shared HostMessage, whether to accept. For the upload TO field it
// also sets CurrentRequest.CreateObjects.
const ListingLists kLists{IDC_BF_HEADINGS, IDC_BF_ROWS};

// The open browser: the field it browses for, from the Browse button
// pressed, and the last listing.
struct FileBrowse {
  HWND Caller = nullptr;
  int Button = 0;
  int Edit = 0;  // the caller's edit that receives the name
  ListingResult LastListing;

  bool ForUploadTo() const { return Button == IDC_UL_HOSTFILE_BROWSE; }
  bool ForReferenceFile() const { return Button == IDC_UL_REFFILE_BROWSE; }
  bool ForDownload() const { return Button == IDC_DL_HOSTFILE_BROWSE; }
};

FileBrowse &BrowseOf(HWND dialog) { return *static_cast<FileBrowse *>(BrowserState(dialog)); }

// Compares the seven characters of the message id at the start of the host's text; the wording
// after it does not matter.
bool HostSaid(const char *id) { return std::strncmp(HostMessage, id, 7) == 0; }
// Ok answers IWS9812 by having the file created and IWS9813 by having only the member created.
bool HostMissing() { return HostSaid("IWS9812") || HostSaid("IWS9813"); }

void ShowHostWarning(HWND dialog) {
  const std::string caption = LoadText(IDS_WARNING);
  ShowMessage(dialog, HostMessage, caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void Inform(HWND dialog, unsigned text) {
  ShowMessage(dialog, LoadText(text), kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

// The browser works on the last name of the list in 101.
void SelectCurrentName(HWND dialog) {
  const std::string names = ControlText(dialog, IDC_BF_NAME);
  // An end of -1 extends the selection to the end of the text, so SelectionStart then gives the
  // place where the current name begins.
  SendDlgItemMessageA(dialog, IDC_BF_NAME, EM_SETSEL, CurrentNameStart(names), -1);
}

size_t SelectionStart(HWND dialog) {
  DWORD start = 0;
  SendDlgItemMessageA(dialog, IDC_BF_NAME, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return start;
}

// Lists the current name; true when the host's answer came to its end.
bool ListCurrentName(HWND dialog, FileBrowse &browse) {
  SelectCurrentName(dialog);
  const std::string name = ControlText(dialog, IDC_BF_NAME).substr(SelectionStart(dialog));
  // Cleared first, so that an id left from an earlier listing cannot be taken for this answer.
  HostMessage[0] = '\0';
  browse.LastListing = ListFromHost(dialog, ExtractTablesStatement(CurrentRequest.Direction == Direction::Upload, name),
                                    ListingStyle::Files, kLists, browse.ForUploadTo());
  if (browse.LastListing.Succeeded()) {
    if (ListingKindOf(browse.LastListing.FirstColumnWidth) == ListingKind::Libraries) {
      // The two library lists are added to the host's libraries by hand. LastListing.Rows was set
      // before and does not count them; if the first cannot be added the second is not tried.
      AddRow(dialog, IDC_BF_ROWS, std::string("*USRLIBL\t") + LoadText(IDS_USRLIBL_TEXT)) &&
          AddRow(dialog, IDC_BF_ROWS, std::string("*LIBL\t") + LoadText(IDS_LIBL_TEXT));
    }
    SetFocus(GetDlgItem(dialog, IDC_BF_ROWS));
    return true;
  }
  FocusControl(dialog, IDC_BF_NAME);
  SelectCurrentName(dialog);
  // A missing file or member is not reported here, because it means different things to the
  // callers: Browse warns about it, while Ok may take it as something to create.
  if (browse.ForUploadTo() && HostMessage[0] && !HostMissing()) ShowHostWarning(dialog);
  return false;
}

void Browse(HWND dialog, FileBrowse &browse) {
  if (ListCurrentName(dialog, browse)) {
    // An empty answer is still a success, so it is explained here, but only for files and members.
    if (browse.LastListing.Rows > 0) return;
    const ListingKind kind = ListingKindOf(browse.LastListing.FirstColumnWidth);
    if (kind == ListingKind::Files) Inform(dialog, IDS_NO_FILES);
    if (kind == ListingKind::Members) Inform(dialog, IDS_NO_MEMBERS);
  } else if (browse.ForUploadTo() && HostMissing()) {
    ShowHostWarning(dialog);
  }
}

void SetCreateObjects(const FileBrowse &browse, char code) {
  // The request's code and the caller's two check boxes are set together so that they agree.
  CurrentRequest.CreateObjects = code;
  SetChecked(browse.Caller, IDC_UL_CREATE_FILES, ChecksCreateFiles(code));
  SetChecked(browse.Caller, IDC_UL_CREATE_MEMBERS, ChecksCreateMembers(code));
}

void Accept(HWND dialog, const FileBrowse &browse) {
  SetDlgItemTextA(browse.Caller, browse.Edit, ControlText(dialog, IDC_BF_NAME).c_str());
  CurrentRequest.Modified = true;
  EndDialog(dialog, 1);
}

// What OK does after a listing that succeeded: accept the name, or stay so
// that something below it can be picked.
void AcceptListed(HWND dialog, FileBrowse &browse) {
  bool accept = false;
  switch (ListingKindOf(browse.LastListing.FirstColumnWidth)) {
    case ListingKind::Libraries:
      accept = true;
      break;
    case ListingKind::Files:
      // A listing of files means that the name stops short of one file, so the dialog stays open
      // for a pick.
      return;
    case ListingKind::Members:
      // The file exists but has no members: a download is refused, an upload TO will create the
      // member, and a reference file is accepted as it is.
      if (browse.LastListing.Rows == 0) {
        if (browse.ForDownload()) return Inform(dialog, IDS_NO_MEMBERS);
        if (browse.ForUploadTo()) SetCreateObjects(browse, kCreateMembers);
        return Accept(dialog, browse);
      }
      // One member leaves nothing to choose. With three, say, the dialog stays open, except for a
      // reference file, which needs no member picked.
      accept = browse.LastListing.Rows == 1 || browse.ForReferenceFile();
      break;
    case ListingKind::Other:
      accept = browse.ForUploadTo();
      break;
  }
  if (!accept) return;
  // The host has just listed the name, so an upload has nothing to create; this also replaces a
  // code set by an earlier browse.
  if (browse.ForUploadTo()) SetCreateObjects(browse, kCreateNothing);
  Accept(dialog, browse);
}

void Ok(HWND dialog, FileBrowse &browse) {
  if (GetWindowTextLengthA(GetDlgItem(dialog, IDC_BF_NAME)) == 0)
    return Refuse(dialog, LoadText(IDS_NEED_FILE_NAME), IDC_BF_NAME);
  // Listed again even if the rows are already shown, because the name may have been edited since.
  if (ListCurrentName(dialog, browse)) return AcceptListed(dialog, browse);
  if (!browse.ForUploadTo()) return;
  if (HostSaid("IWS9813")) {
    SetCreateObjects(browse, kCreateMembers);
    return Accept(dialog, browse);
  }
  if (!HostSaid("IWS9812")) return;
  // A file to be created needs its library named: "CUST" is refused here, "SALES/CUST" goes on to
  // kCreateFiles.
  if (ControlText(dialog, IDC_BF_NAME).find('/') == std::string::npos)
    return Refuse(dialog, LoadText(IDS_NEED_LIBRARY_NAME), IDC_BF_NAME);
  SetCreateObjects(browse, kCreateFiles);
  Accept(dialog, browse);
}

void PickRow(HWND dialog, const FileBrowse &browse) {
  const std::string row = SelectedRowText(dialog, IDC_BF_ROWS);
  if (row.empty()) return;
  // Only a download can name several files. A selection that starts after position 0 means that
  // other names stand before the current one.
  const bool afterOtherNames = browse.ForDownload() && SelectionStart(dialog) > 0;
  const std::string name = PickedName(row, afterOtherNames, browse.ForReferenceFile());
  SendDlgItemMessageA(dialog, IDC_BF_NAME, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(name.c_str()));
  // Replacing the selection leaves only a caret behind the new name. Selecting the name again lets
  // the next pick replace it rather than add to it.
  SelectCurrentName(dialog);
}

void Start(HWND dialog, HWND caller) {
  FileBrowse &browse = BrowseOf(dialog);
  browse.Caller = caller;
  // The caller's label is expected one id below this edit, as its text is read from Edit - 1
  // further down.
  browse.Edit = browse.ForReferenceFile() ? IDC_UL_REFFILE : IDC_HOSTFILE;
  const LRESULT limit = SendDlgItemMessageA(browse.Caller, browse.Edit, EM_GETLIMITTEXT, 0, 0);
  PutEdit(dialog, IDC_BF_NAME, ControlText(browse.Caller, browse.Edit), static_cast<unsigned>(limit));
  ShowCallerLabel(dialog, IDC_BF_LABEL, ControlText(browse.Caller, browse.Edit - 1));
  // Posted rather than called, so that the first listing begins only after Start has returned.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BF_BROWSE, BN_CLICKED), 0);
  FocusControl(dialog, IDC_BF_NAME);
}

void Command(HWND dialog, int id, WORD code) {
  if (!BrowserState(dialog)) return;  // before WM_INITDIALOG
  FileBrowse &browse = BrowseOf(dialog);
  switch (id) {
    case IDC_BF_BROWSE:
      return Browse(dialog, browse);
    case IDOK:
      return Ok(dialog, browse);
    case IDC_BF_NAME:
      // The user may have left the caret anywhere. The current name is selected again on leaving,
      // so that a row picked next replaces exactly that name.
      if (code == EN_KILLFOCUS) SelectCurrentName(dialog);
      return;
    case IDC_BF_ROWS:
      if (code == LBN_SELCHANGE) PickRow(dialog, browse);
      // The selection change has already put the row's name into the edit, so this lists what lies
      // below it.
      if (code == LBN_DBLCLK) ListCurrentName(dialog, browse);
      return;
    default:
      return;
  }
}

}  // namespace

void RunFileBrowser(HWND caller, int button) {
  // The system typed in the caller's dialog is stored in the request before the browser runs.
  CurrentRequest.SystemName = ControlText(caller, IDC_SYSTEM_NAME);
  FileBrowse browse;
  browse.Button = button;
  RunBrowser(caller, IDDT_BROWSE_FILES, BROWSEFILESDLG, button, &browse);
}

INT_PTR CALLBACK BROWSEFILESDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static const BrowserSteps kSteps{kLists, Start, Command};
  return BrowserMessage(kSteps, dialog, message, wParam, lParam);
}

}  // namespace tarn::program
