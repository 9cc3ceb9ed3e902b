// The router's sign-on dialog: user id and password for a system whose host
// asks for them. Its template is built here, so that the router library
// needs no resources of its own. Nothing of it is written anywhere.
#include <windows.h>

#include <string>
#include <vector>

#include "sign_on_prompt.h"

namespace tarn::router {
namespace {

constexpr WORD kUserId = 101;
constexpr WORD kPassword = 102;
constexpr WORD kHeading = 103;

// A dialog template in memory (DLGTEMPLATE and its items).
class Template {
 public:
  // items must equal the number of item() calls that follow, because Windows reads that many
  // entries from the memory; ask() announces 7 and adds 7.
  Template(const wchar_t *caption, short cx, short cy, WORD items) {
    align(4);
    put32(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    put32(0);
    put16(items);
    put16(0);
    put16(0);
    put16(static_cast<WORD>(cx));
    put16(static_cast<WORD>(cy));
    put16(0);  // no menu
    put16(0);  // the standard dialog class
    text(caption);
    // Point size and typeface are expected here because the style has DS_SETFONT.
    put16(8);
    text(L"MS Shell Dlg");
  }
  // cls: 0x80 button, 0x81 edit, 0x82 static.
  void item(WORD cls, WORD id, DWORD style, short x, short y, short cx, short cy, const wchar_t *caption) {
    // Each item has to start on a 4-byte boundary, and the strings before it can end on an odd
    // word.
    align(4);
    put32(style | WS_CHILD | WS_VISIBLE);
    put32(0);
    put16(static_cast<WORD>(x));
    put16(static_cast<WORD>(y));
    put16(static_cast<WORD>(cx));
    put16(static_cast<WORD>(cy));
    put16(id);
    // 0xFFFF announces that a predefined class number follows in place of a class name.
    put16(0xFFFF);
    put16(cls);
    text(caption);
    put16(0);  // no creation data
  }
  // Points into the vector, so it holds only until the next item() is added.
  const DLGTEMPLATE *get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

 private:
  void put16(WORD w) { words_.push_back(w); }
  // Low word first, the order of a DWORD in memory on Windows.
  void put32(DWORD d) {
    put16(LOWORD(d));
    put16(HIWORD(d));
  }
  void text(const wchar_t *s) {
    for (; *s; ++s) put16(static_cast<WORD>(*s));
    put16(0);
  }
  void align(size_t bytes) {
    while ((words_.size() * 2) % bytes) put16(0);
  }
  std::vector<WORD> words_;
};

// Lives on the stack of ask(), which outlasts the modal dialog that points to it.
struct Request {
  std::string system;
  SignOnFields *fields;
};

std::string item_text(HWND dialog, int id) {
  char text[kMaxPasswordSize + 2] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

INT_PTR CALLBACK SignOnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Kept with the window, since WM_COMMAND does not bring the pointer again.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      const Request &request = *reinterpret_cast<const Request *>(lParam);
      SetDlgItemTextA(dialog, kHeading, ("Sign on to system " + request.system + ".").c_str());
      SendDlgItemMessageA(dialog, kUserId, EM_LIMITTEXT, kAllocateUserSize, 0);
      SendDlgItemMessageA(dialog, kPassword, EM_LIMITTEXT, kMaxPasswordSize, 0);
      SetDlgItemTextA(dialog, kUserId, request.fields->user.c_str());
      SetFocus(GetDlgItem(dialog, request.fields->user.empty() ? kUserId : kPassword));
      // FALSE keeps the focus set above; TRUE would let Windows move it to the first control that
      // takes input.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        Request &request = *reinterpret_cast<Request *>(GetWindowLongPtrA(dialog, DWLP_USER));
        const std::string user = item_text(dialog, kUserId), password = item_text(dialog, kPassword);
        // With either field empty the dialog stays open and the caller's fields are untouched.
        if (user.empty() || password.empty()) {
          MessageBeep(MB_ICONEXCLAMATION);
          SetFocus(GetDlgItem(dialog, user.empty() ? kUserId : kPassword));
          return TRUE;
        }
        request.fields->user = user;
        request.fields->password = password;
        SetDlgItemTextA(dialog, kPassword, "");
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close box arrive here as well as the button.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

HINSTANCE this_module() {
  HMODULE module = nullptr;
  // Looks up the module by an address inside it, which gives the library holding this code and not
  // the program that loaded it. The reference count is unchanged, so nothing has to be released.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&SignOnProc), &module);
  return module;
}

bool ask(const std::string &system, SignOnFields *fields) {
  Template t(L"Sign On", 200, 92, 7);
  t.item(0x82, kHeading, SS_LEFT, 7, 7, 186, 10, L"");
  // The ampersand key moves the focus to the control after the label, so each label must directly
  // precede its edit field.
  t.item(0x82, 0xFFFF, SS_LEFT, 7, 26, 50, 10, L"&User ID:");
  t.item(0x81, kUserId, ES_AUTOHSCROLL | ES_UPPERCASE | WS_BORDER | WS_TABSTOP, 60, 24, 80, 12, L"");
  t.item(0x82, 0xFFFF, SS_LEFT, 7, 46, 50, 10, L"&Password:");
  t.item(0x81, kPassword, ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 60, 44, 133, 12, L"");
  t.item(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 70, 50, 14, L"OK");
  t.item(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 143, 70, 50, 14, L"Cancel");
  Request request{system, fields};
  // A dialog that could not be created returns something other than IDOK and so counts as
  // cancelled.
  return DialogBoxIndirectParamA(this_module(), t.get(), GetActiveWindow(), SignOnProc,
                                 reinterpret_cast<LPARAM>(&request)) == IDOK;
}

}  // namespace

ConversationTable::Prompt sign_on_prompt() { return ask; }

}  // namespace tarn::router
