// ABOUT: the About box (IDDT_ABOUTBOX) with the product title, the release
// and the suite's version number.
#include <windows.h>

#include <cstdio>

#include "dialogs.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "tarn_version.h"

namespace tarn::program {

namespace {

// Fills the About box when it opens and closes it on OK or Cancel. TitleFont holds the title's
// font from WM_INITDIALOG to WM_DESTROY, since a control given a font by WM_SETFONT does not own
// it.
constexpr int kTitleFontHeight = -28;
HFONT TitleFont;

void Initialise(HWND dialog) {
  char caption[64];
  std::snprintf(caption, sizeof caption, "About %s", kProgramTitle);
  SetWindowTextA(dialog, caption);
  TitleFont = CreateFontA(kTitleFontHeight, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  SendDlgItemMessageA(dialog, IDC_ABOUT_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont), FALSE);
  SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, "Tarnview\x99 Transfer");
  SetDlgItemTextA(dialog, IDC_ABOUT_RELEASE, kReleaseText);
  SetDlgItemTextA(dialog, IDC_ABOUT_VERSION, TARN_VERSION_STRING);
}

}  // namespace

INT_PTR CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog);
      return TRUE;
    case WM_COMMAND:
      // Esc and the window's close box also arrive as IDCANCEL, so this one test covers each way
      // out.
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
      EndDialog(dialog, 1);
      return TRUE;
    case WM_DESTROY:
      if (TitleFont) DeleteObject(TitleFont);
      // Cleared so that the handle of a deleted font is not kept for the next opening.
      TitleFont = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace tarn::program
