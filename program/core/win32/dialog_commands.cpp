/*
 * Runs modal dialogs from the templates in LanguageLibrary while the shared HelpContext names the
 * topic for F1. The openers choose a template, a dialog procedure and a topic, then go through
 * RunLanguageDialog, which saves the old context and restores it on return, so nested dialogs
 * unwind in order.
 */
#include "dialog_commands.h"

#include "dialogs.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

namespace {

constexpr DWORD kDownloadHelp = 200;
constexpr DWORD kUploadHelp = 300;
constexpr DWORD kTransferOptionsHelp = 600;

}  // namespace

INT_PTR RunLanguageDialog(HWND owner, const char *templateName, DLGPROC procedure, DWORD helpContext, LPARAM start) {
  const DWORD previous = HelpContext;
  HelpContext = helpContext;
  const INT_PTR result = DialogBoxParamA(LanguageLibrary, templateName, owner, procedure, start);
  HelpContext = previous;
  return result;
}

void OpenRequestDialog(HWND owner) {
  if (CurrentRequest.Direction == Direction::Download)
    RunLanguageDialog(owner, IDDT_DOWNLOAD, DOWNLOADDLG, kDownloadHelp);
  else
    RunLanguageDialog(owner, IDDT_UPLOAD, UPLOADDLG, kUploadHelp);
}

void OpenTransferOptions(HWND owner) {
  RunLanguageDialog(owner, IDDT_FILE_TRANSFER_OPTIONS, OPTIONSDLG, kTransferOptionsHelp);
}

// Passing the present HelpContext leaves the F1 topic unchanged.
void OpenAboutBox(HWND owner) { RunLanguageDialog(owner, IDDT_ABOUTBOX, ABOUT, HelpContext); }

}  // namespace tarn::program
