// The language library TARNXFRR.US and TARNXFR's own resources, checked the
// way the program uses them: texts by number, the menu by name, dialogs
// created from their templates, and the layout of every dialog as it shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resource_ids.h"

namespace {

// A template's IDC_STATIC reads back as this: item ids are 16 bits.
constexpr int kNoId = 0xFFFF;

// Both handles are null until Environment::SetUp has run, so nothing built during static
// initialization may copy their values. The tests only read them.
HMODULE g_library;  // TARNXFRR.US
// Mapped as data only: good for finding resources and creating dialogs, while no code in the
// module ever runs.
HMODULE g_program;  // TARNXFR's own resources, built into a module for the tests

// Answers TRUE to WM_INITDIALOG, which lets the dialog manager set the default focus, and FALSE to
// every other message, which leaves it to default handling. No program code fills or changes the
// controls, so the tests see them as the template made them.
INT_PTR CALLBACK IdleDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Loads both modules and registers the gauge class once for the whole run. GoogleTest calls SetUp
// before the first test and TearDown after the last one, and a fatal failure in SetUp keeps the
// tests from running, so they can use the handles without checking them again.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The name carries its own extension, so Windows does not append .DLL to it. This is a full
    // load, not a data mapping, which gives a regular module handle that GetModuleFileNameA can
    // turn back into a path for the version test.
    g_library = LoadLibraryA("TARNXFRR.US");
    ASSERT_NE(g_library, nullptr) << "LoadLibrary error " << GetLastError();
    g_program = LoadLibraryExA("TARNXFR_RC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(g_program, nullptr) << "LoadLibrary error " << GetLastError();
    // The progress dialog needs the gauge class; the program registers the
    // real one, a plain window stands in for it here.
    WNDCLASSA wc = {};
    // The class is registered by the test executable, but the progress dialog is created with the
    // handle of g_program. Window classes are looked up per module unless they are global, so
    // without CS_GLOBALCLASS the gauge control would not be found and creating IDDT_STATS would
    // fail.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = TARN_GAUGE_CLASS;
    ASSERT_TRUE(RegisterClassA(&wc));
  }
  void TearDown() override {
    FreeLibrary(g_program);
    FreeLibrary(g_library);
  }
};
// GoogleTest takes ownership of the object and deletes it itself, so it must not be deleted here.
// The variable exists to run the registration during static initialization, before the tests
// start.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// LoadStringA returns 0 for a number that has no text, which becomes an empty string here;
// NumbersWithoutTextHaveNone relies on that. A text longer than the buffer would arrive cut short,
// which is why a separate test checks the length of every text in the library.
std::string LoadText(UINT number) {
  char buffer[TARN_TEXT_BUFFER_SIZE];
  int length = LoadStringA(g_library, number, buffer, sizeof buffer);
  return std::string(buffer, length > 0 ? length : 0);
}

// Returns at most 511 characters, with ampersands left in place, as the mnemonic tests need them.
// A window without text, or a null handle, gives length 0 and so an empty string.
std::string WindowText(HWND window) {
  char buffer[512];
  int length = GetWindowTextA(window, buffer, sizeof buffer);
  return std::string(buffer, length);
}

// Callers compare the result with lstrcmpiA, because window class names are not case sensitive and
// the registered spelling may differ in case from the one in the tests.
std::string ClassOf(HWND window) {
  char buffer[64];
  int length = GetClassNameA(window, buffer, sizeof buffer);
  return std::string(buffer, length);
}

// ---------------------------------------------------------------------------
// Texts

struct TextCase {
  UINT number;
  const char *text;
};

// A sample of the library's texts, compared character for character: the line breaks, tabs,
// doubled blanks and trailing blanks count, as in text 181 with its three blanks at the end.
// Conversions such as %s and %ld are part of the expected text and stay unfilled.
const TextCase kTexts[] = {
    {0, "System was out of memory, executable file was corrupt, or relocations were invalid."},
    {2, "File was not found."},
    {21, "Application requires Microsoft Windows 32-bit extensions."},
    {33, "(untitled)"},
    {36, "Release"},
    {64, "Unable to locate entry \"%s\" in %s."},
    {65, "Invalid value for entry \"%s\" in %s: \"%s\"."},
    {87, "PC Support/400 Transfer Function Windows API Trace"},
    {99, "Transfer request file %s format is invalid.\r\nReturn Code = %u."},
    {101, "\r\nRequired PCFDF entry not found."},
    {109, "\r\nInvalid length in field definition (PCFL) entry.\r\nMinimum field length is 1.\r\nField number = %d."},
    {111, "DIF file %s format is invalid.\r\nReturn Code = %u, Record = %ld, Field = %s."},
    {119, "Invalid value for Record length:\r\nValue must be between %d and %d."},
    {137,
     "Disk space for output file %s may be insufficient:\r\n\r\nBytes required (max):\t%ld\r\nBytes available:\t\t%ld"},
    {144, "Output file %s already exists.  Replace?"},
    {146, "File received."},
    {153, "Cancelling file transfer.  Please wait . . ."},
    {154, "&OK"},
    {169, "Untranslatable character data found.\r\nHost character is set to X'00'.\r\nRecord = %ld, Field = %s."},
    {179, "Bytes per minute: %.0lf   Bytes per second: %.0lf\r\n"},
    {181, "Started   "},
    {199, "Cancel"},
    {259, "Transfer request is already ended."},
    {1024, "Warning detected by the AS/400 system."},
    {8201, "A previous request to the DLL has not finished transferring data."},
    {12288, "Error detected by AS/400 system; statement offset provided."},
    {20552, "Connection failed to system"},
    {20593, "Not enough memory."},
    {39321, "Undefined error."},
    {167, "Path %s is too long.  A path may have at most 259 characters."},
    {174, "The transfer did not complete."},
    {175, "PC file type %c is not valid.  Request Cancelled."},
    {4097, "Invalid function."},
    {4103, "Arena trashed."},
    {4104, "Not enough memory."},
    {4112, "Current directory."},
    {4184, "Net write fault."},
};

// EXPECT rather than ASSERT, so one run reports every text that differs. One side is a
// std::string, so contents are compared and not pointers.
TEST(Texts, LoadStringGivesEachTextExactly) {
  for (const TextCase &c : kTexts) EXPECT_EQ(LoadText(c.number), c.text) << "text " << c.number;
}

// A number can be absent although its string block exists. Texts are stored in blocks of 16, so
// 4096 shares a block with 4097, which has a text, and its own slot is just empty. LoadStringA
// returns 0 both for an empty slot and for a missing block.
TEST(Texts, NumbersWithoutTextHaveNone) {
  // Gaps the program reports as four hex digits: unused load error codes,
  // end of data, DOS errors 14, 37-49 and 73-79, and unknown numbers.
  const UINT absent[] = {1, 4, 7, 9, 17, 18, 22, 32, 8191, 4096, 4110, 4133, 4145, 4169, 4175, 10000};
  for (UINT number : absent) EXPECT_EQ(LoadText(number), "") << "text " << number;
}

// Reads every string block of the module: the library holds exactly the
// texts of its table, and none is too long for the 255-character buffer.
BOOL CALLBACK CountBlockTexts(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  // The caller's vector, passed through the enumeration as an integer; it only has to live until
  // EnumResourceNamesA returns.
  auto *lengths = reinterpret_cast<std::vector<size_t> *>(param);
  // The callback receives the type before the name, while FindResourceA takes the name before the
  // type, so the two arguments trade places here.
  HRSRC found = FindResourceA(module, name, type);
  // The pointer leads into the loaded module itself; it needs no freeing and stays valid while the
  // module is loaded.
  const WCHAR *p = static_cast<const WCHAR *>(LockResource(LoadResource(module, found)));
  // A block holds 16 slots in a row. Each is a length word followed by that many UTF-16
  // characters, with no terminator. Text 33 lies in the third block, slot 1, since 33 = 2 * 16 +
  // 1. The test on p skips the loop if the block could not be locked.
  for (int i = 0; i < 16 && p; i++) {
    // A zero length marks a slot without text and is not counted.
    if (*p) lengths->push_back(*p);
    // Steps over the length word and the characters: "(untitled)" has 10 characters, so p moves 11
    // words. An empty slot moves it by one word.
    p += 1 + *p;
  }
  // TRUE asks for the next block. FALSE would end the enumeration early and make
  // EnumResourceNamesA report failure.
  return TRUE;
}

TEST(Texts, TableHoldsAllTextsAndEachFitsTheBuffer) {
  std::vector<size_t> lengths;
  // RT_STRING is an integer in pointer form whose type follows the UNICODE setting, so the cast
  // gives the ANSI function its type in either build. The same cast appears below for icons and
  // dialogs.
  ASSERT_TRUE(EnumResourceNamesA(g_library, reinterpret_cast<LPCSTR>(RT_STRING), CountBlockTexts,
                                 reinterpret_cast<LONG_PTR>(&lengths)));
  // The exact number of non-empty texts in the library. Adding or removing a text in the resources
  // means changing this number as well.
  EXPECT_EQ(lengths.size(), 266u);
  // Strictly less, because LoadStringA also writes a terminating null into the buffer.
  for (size_t length : lengths) EXPECT_LT(length, size_t(TARN_TEXT_BUFFER_SIZE));
}

// ---------------------------------------------------------------------------
// Menu, accelerator, icon, version

struct MenuItem {
  const char *text;  // nullptr: separator
  UINT id;           // 0 for a popup
  UINT state;        // MFS_CHECKED, MF_DISABLED or 0
};

// Compares one menu level by position and does not descend; the caller passes each submenu on its
// own. The ASSERT lines leave only this helper, so after a wrong item count the calling test still
// goes on to its next menu.
void ExpectMenu(HMENU menu, const std::vector<MenuItem> &items, const char *where) {
  ASSERT_EQ(GetMenuItemCount(menu), int(items.size())) << where;
  for (size_t i = 0; i < items.size(); i++) {
    // Starts empty so that an item for which Windows fills in no text compares as "" and not as
    // leftover bytes.
    char text[64] = "";
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    // The structure is set up afresh for each item because GetMenuItemInfoA overwrites cch with
    // the length of the text it found. Reusing it would shrink the room offered for the next
    // item's text.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // TRUE selects the item by position. Popups and separators have no id that would identify
    // them.
    ASSERT_TRUE(GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) << where << " item " << i;
    // For a separator only the type is checked; its id and state in the table are placeholders.
    if (!items[i].text) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR) << where << " item " << i;
      continue;
    }
    EXPECT_STREQ(text, items[i].text) << where << " item " << i;
    // An id of 0 in the table demands a submenu and any other id forbids one: "&File" with 0 must
    // open a popup, while "&Edit" with IDM_EDIT must be a plain command on the bar.
    EXPECT_EQ(info.hSubMenu != nullptr, items[i].id == 0) << where << " item " << i;
    if (items[i].id) {
      EXPECT_EQ(info.wID, items[i].id) << where << " item " << i;
    }
    // Only these two bits are compared. An item that is greyed as well as disabled has state 3,
    // and the mask leaves 2, which equals MF_DISABLED.
    EXPECT_EQ(info.fState & (MFS_CHECKED | MF_DISABLED), items[i].state) << where << " item " << i;
  }
}

TEST(Menu, MainMenuByTheNameTheProgramUses) {
  // Windows matches resource names without regard to case, so the program's spelling may differ in
  // case from the one in the resource.
  HMENU menu = LoadMenuA(g_library, TARN_MENU_NAME);  // the resource is TARNXFRMENU
  ASSERT_NE(menu, nullptr);
  ExpectMenu(menu, {{"&File", 0, 0}, {"&Edit", IDM_EDIT, 0}, {"&Options", 0, 0}, {"&Help", 0, 0}}, "bar");
  // Submenus are fetched by their place on the bar: 0, 2 and 3. Place 1 is Edit, a command without
  // a submenu. The File menu is expected to hold a disabled item 107 with empty text.
  ExpectMenu(GetSubMenu(menu, 0),
             {{"&New", 100, 0},
              {"&Open...", 101, 0},
              {"&Save", 102, 0},
              {"Save &As...", 103, 0},
              {nullptr, 0, 0},
              {"", 107, MF_DISABLED},
              {"E&xit", 105, 0}},
             "File");
  ExpectMenu(GetSubMenu(menu, 2),
             {{"&Download", 400, MFS_CHECKED}, {"&Upload", 401, 0}, {nullptr, 0, 0}, {"&Options", 450, 0}}, "Options");
  ExpectMenu(GetSubMenu(menu, 3),
             {{"&Contents", 500, 0},
              {"&Search for Help On...", 501, 0},
              {"&How to Use Help", 504, 0},
              {nullptr, 0, 0},
              {"&About...", 506, 0}},
             "Help");
  // Destroys the submenus along with the bar, so the handles from GetSubMenu are not freed
  // separately.
  DestroyMenu(menu);
}

TEST(ProgramResources, F1IsTheOnlyAccelerator) {
  HACCEL table = LoadAcceleratorsA(g_program, TARN_ACCEL_NAME);  // the resource is TARNXFRACC
  ASSERT_NE(table, nullptr);
  // Room for more entries than expected. CopyAcceleratorTableA returns how many it copied, so a
  // second accelerator would give 2 and fail, where an array of one could not show it.
  ACCEL entries[4];
  ASSERT_EQ(CopyAcceleratorTableA(table, entries, 4), 1);
  // With FVIRTKEY the key field is a virtual-key code. Without the flag the same value, 0x70,
  // would mean the character p instead of F1.
  EXPECT_TRUE(entries[0].fVirt & FVIRTKEY);
  EXPECT_EQ(entries[0].fVirt & (FSHIFT | FCONTROL | FALT), 0);
  EXPECT_EQ(entries[0].key, VK_F1);
  EXPECT_EQ(entries[0].cmd, IDM_HELP_CONTENTS);
  DestroyAcceleratorTable(table);
}

#pragma pack(push, 2)
// One image entry of an icon group as stored in a resource: 4 bytes, two words, a double word and
// a word, 14 bytes in all. Packing to 2 keeps that size; default alignment would pad the structure
// to 16.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Icons, BaseIconIs32By32With16ColoursInBothModules) {
  for (HMODULE module : {g_library, g_program}) {
    HRSRC found = FindResourceA(module, TARN_ICON_NAME, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    ASSERT_NE(found, nullptr);
    // The group starts with three words: reserved, type and image count. So dir[2] is the count,
    // and the first entry follows at dir + 3.
    const WORD *dir = static_cast<const WORD *>(LockResource(LoadResource(module, found)));
    ASSERT_EQ(dir[2], 1);  // one image
    const auto *entry = reinterpret_cast<const GroupIconEntry *>(dir + 3);
    EXPECT_EQ(entry->width, 32);
    EXPECT_EQ(entry->height, 32);
    // The two fields state the same depth in different ways: 4 bits per pixel give 2 to the power
    // of 4, or 16, colours.
    EXPECT_EQ(entry->colours, 16);
    EXPECT_EQ(entry->bits, 4);
  }
  // Checks that Windows can build an icon from the resource, beyond reading its directory. Loaded
  // without LR_SHARED, the icon belongs to the test, which has to destroy it.
  HICON icon = static_cast<HICON>(LoadImageA(g_library, TARN_ICON_NAME, IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  DestroyIcon(icon);
}

TEST(Library, DescribesItselfAsTheLanguageLibrary) {
  char path[MAX_PATH];
  // The version functions work on a file, not on a module handle. Taking the path from the loaded
  // module ensures that the file examined is the one the other tests use.
  ASSERT_GT(GetModuleFileNameA(g_library, path, sizeof path), 0u);
  DWORD handle = 0, size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
  // VerQueryValueA makes this point into info, so the vector must outlive every use of value.
  char *value = nullptr;
  UINT length = 0;
  // The query names one language and code page block, so the same strings stored under another
  // block would not be found and the assertion would fail.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                             reinterpret_cast<void **>(&value), &length));
  EXPECT_STREQ(value, "Language DLL for TARNXFR");
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\InternalName", reinterpret_cast<void **>(&value),
                             &length));
  EXPECT_STREQ(value, "TARNXFRR");
}

// ---------------------------------------------------------------------------
// Dialog templates

struct DialogCase {
  // The address of the global handle, not its value: the table is built before SetUp loads the
  // modules, and the handle is read only when a test uses the row.
  HMODULE *module;
  const char *name;
  const char *caption;
  // In dialog units, as in the template; Dialog::Units turns them into pixels.
  short width, height;
  bool modal_popup;  // visible pop-up with caption and system menu
};

// The dialogs that the template, control, keyboard and layout loops go through. A new dialog gets
// those checks only once it has a row here, and rows in kControls for a dialog not listed here are
// never looked at.
const DialogCase kDialogs[] = {
    {&g_library, IDDT_ABOUTBOX, "About", 208, 127, false},
    {&g_library, IDDT_DOWNLOAD, "AS/400 To Personal Computer (Download)", 360, 263, true},
    {&g_library, IDDT_UPLOAD, "Personal Computer To AS/400 (Upload)", 360, 263, true},
    {&g_library, IDDT_BROWSE_FILES, "Browse AS/400 Files", 360, 249, true},
    {&g_library, IDDT_FIELD_CRITERIA, "Browse Database Fields", 360, 249, true},
    {&g_library, IDDT_DISK_OPTIONS, "Disk Output Options", 275, 163, true},
    {&g_library, IDDT_PRINT_OPTIONS, "Print Output Options", 157, 116, true},
    {&g_library, IDDT_TABLE_OPTIONS, "Spreadsheet File Options", 220, 118, true},
    {&g_library, IDDT_FILE_TRANSFER_OPTIONS, "File Transfer Options", 344, 251, true},
    {&g_library, IDDT_DISPLAY_OUTPUT, "Transferred Data", 360, 249, true},
    {&g_program, IDDT_STATS, "File Transfer Progress", 284, 131, true},
};

// Reads a name-or-ordinal field of a dialog template and steps over it.
const WORD *SkipNameOrOrdinal(const WORD *p) {
  // A first word of 0xFFFF means that one ordinal word follows, so the field is two words long.
  if (*p == 0xFFFF) return p + 2;
  // Otherwise the field is a null-terminated UTF-16 string, and the loop stops just past the
  // terminator. "About" moves p by 6 words; an absent field is a single zero word and moves it by
  // 1.
  while (*p++) {
  }
  return p;
}

// Keeps only the low byte of each UTF-16 unit, so it is right for plain ASCII, which is all that
// the captions and the font name compared here contain.
std::string Narrow(const WORD *p) {
  std::string s;
  while (*p) s += char(*p++);
  return s;
}

TEST(Dialogs, TemplatesHaveTheirSizeCaptionFontAndStyle) {
  for (const DialogCase &c : kDialogs) {
    SCOPED_TRACE(c.name);
    HRSRC found = FindResourceA(*c.module, c.name, reinterpret_cast<LPCSTR>(RT_DIALOG));
    ASSERT_NE(found, nullptr);
    // Reads the classic template layout. A template in the extended DIALOGEX layout has a
    // different header, and its size and style would be read from the wrong places.
    const auto *dlg = static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(*c.module, found)));
    EXPECT_EQ(dlg->cx, c.width);
    EXPECT_EQ(dlg->cy, c.height);
    const DWORD popup = DS_MODALFRAME | WS_POPUP | WS_CAPTION;
    // Compared for equality because all the bits must be present; WS_CAPTION alone is made of two
    // bits, and a plain test for non-zero would accept one of them.
    EXPECT_EQ(dlg->style & popup, popup);
    // True only if both bits are set. The About box, with false in the table, must lack at least
    // one of them.
    EXPECT_EQ((dlg->style & (WS_VISIBLE | WS_SYSMENU)) == (WS_VISIBLE | WS_SYSMENU), c.modal_popup);
    // The template stores a point size and typeface only with DS_SETFONT. Without it the words
    // read below would belong to the first control, so the test stops here.
    ASSERT_TRUE(dlg->style & DS_SETFONT);
    // After the fixed header come the menu, the window class and the caption, in that order. Two
    // skips pass the first two, leaving p at the caption; a third, below, leads to the point size,
    // with the typeface one word after it.
    const WORD *p = SkipNameOrOrdinal(SkipNameOrOrdinal(reinterpret_cast<const WORD *>(dlg + 1)));
    EXPECT_EQ(Narrow(p), c.caption);
    p = SkipNameOrOrdinal(p);
    EXPECT_EQ(*p, 8);  // points
    EXPECT_EQ(Narrow(p + 1), "MS Sans Serif");
  }
}

// A dialog created modeless from its template, destroyed at the end.
class Dialog {
 public:
  // The window may be null, for example if a control's class is not registered, so tests that need
  // the dialog check get() first. It has no parent and runs no message loop.
  Dialog(HMODULE module, const char *name) : window_(CreateDialogParamA(module, name, nullptr, IdleDialogProc, 0)) {}
  ~Dialog() {
    if (window_) DestroyWindow(window_);
  }
  HWND get() const { return window_; }
  // Null if the dialog has no control with this id.
  HWND item(int id) const { return GetDlgItem(window_, id); }
  // Converts a position and size in dialog units to pixels. MapDialogRect works from the font of
  // the given dialog, so the real window is needed and the result depends on the display. With
  // base units of 6 by 13 pixels, 208 by 127 units become 312 by 206 pixels.
  RECT Units(int x, int y, int w, int h) const {
    RECT r = {x, y, x + w, y + h};
    MapDialogRect(window_, &r);
    return r;
  }

 private:
  HWND window_;
};

TEST(Dialogs, EachCreatesWithItsCaptionAndClientSize) {
  for (const DialogCase &c : kDialogs) {
    SCOPED_TRACE(c.name);
    Dialog dialog(*c.module, c.name);
    ASSERT_NE(dialog.get(), nullptr) << "CreateDialog error " << GetLastError();
    EXPECT_EQ(WindowText(dialog.get()), c.caption);
    // Both rectangles start at 0, 0, so comparing right and bottom compares the sizes.
    RECT client, expected = dialog.Units(0, 0, c.width, c.height);
    // The client area is compared and not the window, because a template's size leaves out the
    // frame and the caption bar.
    GetClientRect(dialog.get(), &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
  }
}

// ---------------------------------------------------------------------------
// Controls

enum Kind { kLabel, kEdit, kPush, kDefault, kRadio, kCheck, kGroup, kList, kCombo, kGauge };

// One expected control. The dialog name is compared by content with DialogCase::name. A row with
// IDC_STATIC must have a text, since the text is then the only way to find the control.
struct ControlCase {
  const char *dialog;
  int id;  // IDC_STATIC: found by its text
  Kind kind;
  const char *text;  // nullptr: not checked
};

// The order of rows does not matter: those of IDDT_TABLE_OPTIONS stand among those of
// IDDT_DISK_OPTIONS. A null text is not checked, while "" demands an empty control, as for the
// figures in IDDT_STATS. A control in a dialog that has no row here goes unnoticed by this check.
const ControlCase kControls[] = {
    {IDDT_ABOUTBOX, IDC_ABOUT_ICON, kLabel, nullptr},
    {IDDT_ABOUTBOX, IDC_ABOUT_TITLE, kLabel, nullptr},
    {IDDT_ABOUTBOX, IDC_STATIC, kLabel, "Release"},
    {IDDT_ABOUTBOX, IDC_ABOUT_RELEASE, kLabel, nullptr},
    {IDDT_ABOUTBOX, IDC_STATIC, kLabel, "Version"},
    {IDDT_ABOUTBOX, IDC_ABOUT_VERSION, kLabel, nullptr},
    {IDDT_ABOUTBOX, IDOK, kDefault, "OK"},

    {IDDT_DOWNLOAD, IDC_STATIC, kLabel, "Des&cription:"},
    {IDDT_DOWNLOAD, IDC_DESCRIPTION, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_HOSTFILE_LABEL, kLabel, "FRO&M:"},
    {IDDT_DOWNLOAD, IDC_HOSTFILE, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_HOSTFILE_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_JOINBY_LABEL, kLabel, "&JOIN BY:"},
    {IDDT_DOWNLOAD, IDC_DL_JOINBY, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_JOINBY_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_MISSING_FIELDS, kCheck, "&Return records"},
    {IDDT_DOWNLOAD, IDC_DL_MISSING_FIELDS_LABEL, kLabel, "with missing fields"},
    {IDDT_DOWNLOAD, IDC_DL_GROUPBY_LABEL, kLabel, "&GROUP BY:"},
    {IDDT_DOWNLOAD, IDC_DL_GROUPBY, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_GROUPBY_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_SELECT_LABEL, kLabel, "&SELECT:"},
    {IDDT_DOWNLOAD, IDC_DL_SELECT, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_SELECT_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_WHERE_LABEL, kLabel, "&WHERE:"},
    {IDDT_DOWNLOAD, IDC_DL_WHERE, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_WHERE_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_HAVING_LABEL, kLabel, "H&AVING:"},
    {IDDT_DOWNLOAD, IDC_DL_HAVING, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_HAVING_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_ORDERBY_LABEL, kLabel, "&ORDER BY:"},
    {IDDT_DOWNLOAD, IDC_DL_ORDERBY, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_DL_ORDERBY_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_STATIC, kGroup, "Output &device:"},
    {IDDT_DOWNLOAD, IDC_DL_DISPLAY, kRadio, "Disp&lay"},
    {IDDT_DOWNLOAD, IDC_DL_PRINTER, kRadio, "&Printer"},
    {IDDT_DOWNLOAD, IDC_DL_DISK, kRadio, "Dis&k"},
    {IDDT_DOWNLOAD, IDC_PCFILE_LABEL, kLabel, "&TO:"},
    {IDDT_DOWNLOAD, IDC_PCFILE, kEdit, nullptr},
    {IDDT_DOWNLOAD, IDC_PCFILE_BROWSE, kPush, "Browse..."},
    {IDDT_DOWNLOAD, IDC_DL_OPTIONS, kPush, "Opt&ions..."},
    {IDDT_DOWNLOAD, IDC_RUN, kDefault, "R&un"},
    {IDDT_DOWNLOAD, IDC_CLOSE, kPush, "Clos&e"},
    {IDDT_DOWNLOAD, IDC_HELP_BUTTON, kPush, "&Help"},
    {IDDT_DOWNLOAD, IDC_STATIC, kLabel, "System &name:"},
    {IDDT_DOWNLOAD, IDC_SYSTEM_NAME, kCombo, nullptr},

    {IDDT_UPLOAD, IDC_STATIC, kLabel, "Descr&iption:"},
    {IDDT_UPLOAD, IDC_DESCRIPTION, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_PCFILE_LABEL, kLabel, "&FROM:"},
    {IDDT_UPLOAD, IDC_PCFILE, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_PCFILE_BROWSE, kPush, "Browse..."},
    {IDDT_UPLOAD, IDC_UL_USE_FDF, kCheck, "Use &PC file description"},
    {IDDT_UPLOAD, IDC_FDF_LABEL, kLabel, "Des&cription file name:"},
    {IDDT_UPLOAD, IDC_FDF_FILE, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_FDF_BROWSE, kPush, "Browse..."},
    {IDDT_UPLOAD, IDC_UL_PCFT_GROUP, kGroup, "PC file type"},
    {IDDT_UPLOAD, IDC_PCFT_ASCII, kRadio, "ASCII text"},
    {IDDT_UPLOAD, IDC_PCFT_DOS_RANDOM, kRadio, "DOS rando&m"},
    {IDDT_UPLOAD, IDC_PCFT_BASIC_SEQUENTIAL, kRadio, "BASIC se&quential"},
    {IDDT_UPLOAD, IDC_PCFT_BASIC_RANDOM, kRadio, "BASIC random"},
    {IDDT_UPLOAD, IDC_PCFT_DIF, kRadio, "DIF"},
    {IDDT_UPLOAD, IDC_PCFT_NO_CONVERSION, kRadio, "No con&version"},
    {IDDT_UPLOAD, IDC_PCFT_DOS_RANDOM2, kRadio, "DOS random type &2"},
    {IDDT_UPLOAD, IDC_PCFT_CSV, kRadio, "CSV"},
    {IDDT_UPLOAD, IDC_PCFT_WORKBOOK, kRadio, "Excel"},
    {IDDT_UPLOAD, IDC_TABLE_OPTIONS, kPush, "Spre&adsheet..."},
    {IDDT_UPLOAD, IDC_HOSTFILE_LABEL, kLabel, "&TO:"},
    {IDDT_UPLOAD, IDC_HOSTFILE, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_UL_HOSTFILE_BROWSE, kPush, "Browse..."},
    {IDDT_UPLOAD, IDC_UL_CREATE_FILES, kCheck, "Create File&s"},
    {IDDT_UPLOAD, IDC_UL_AUTHORITY_LABEL, kLabel, "Aut&hority:"},
    {IDDT_UPLOAD, IDC_UL_AUTH_READ_WRITE, kRadio, "Read/&write"},
    {IDDT_UPLOAD, IDC_UL_AUTH_READ_ONLY, kRadio, "Read onl&y"},
    {IDDT_UPLOAD, IDC_UL_AUTH_ALL, kRadio, "All"},
    {IDDT_UPLOAD, IDC_UL_AUTH_NONE, kRadio, "None"},
    {IDDT_UPLOAD, IDC_UL_FILETYPE_LABEL, kLabel, "AS/400 file type:"},
    {IDDT_UPLOAD, IDC_UL_SOURCE, kRadio, "So&urce"},
    {IDDT_UPLOAD, IDC_UL_DATA, kRadio, "Data"},
    {IDDT_UPLOAD, IDC_UL_REFFILE_LABEL, kLabel, "Fiel&d reference filename:"},
    {IDDT_UPLOAD, IDC_UL_REFFILE, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_UL_REFFILE_BROWSE, kPush, "Browse..."},
    {IDDT_UPLOAD, IDC_UL_RECLEN_LABEL, kLabel, "Record len&gth:"},
    {IDDT_UPLOAD, IDC_UL_RECLEN, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_UL_FILETEXT_LABEL, kLabel, "File te&xt:"},
    {IDDT_UPLOAD, IDC_UL_FILETEXT, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_UL_CREATE_MEMBERS, kCheck, "Create Mem&bers"},
    {IDDT_UPLOAD, IDC_UL_MEMBERTEXT_LABEL, kLabel, "Membe&r text:"},
    {IDDT_UPLOAD, IDC_UL_MEMBERTEXT, kEdit, nullptr},
    {IDDT_UPLOAD, IDC_RUN, kDefault, "Ru&n"},
    {IDDT_UPLOAD, IDC_CLOSE, kPush, "Cl&ose"},
    {IDDT_UPLOAD, IDC_HELP_BUTTON, kPush, "He&lp"},
    {IDDT_UPLOAD, IDC_STATIC, kLabel, "Syst&em name:"},
    {IDDT_UPLOAD, IDC_SYSTEM_NAME, kCombo, nullptr},

    {IDDT_BROWSE_FILES, IDC_BF_LABEL, kLabel, nullptr},
    {IDDT_BROWSE_FILES, IDC_BF_NAME, kEdit, nullptr},
    {IDDT_BROWSE_FILES, IDC_BF_BROWSE, kDefault, "&Browse"},
    {IDDT_BROWSE_FILES, IDC_BF_HEADINGS, kList, nullptr},
    {IDDT_BROWSE_FILES, IDC_BF_ROWS, kList, nullptr},
    {IDDT_BROWSE_FILES, IDOK, kPush, "&OK"},
    {IDDT_BROWSE_FILES, IDCANCEL, kPush, "&Cancel"},
    {IDDT_BROWSE_FILES, IDC_HELP_BUTTON, kPush, "&Help"},

    {IDDT_FIELD_CRITERIA, IDC_FC_LABEL, kLabel, nullptr},
    {IDDT_FIELD_CRITERIA, IDC_FC_CLAUSE, kEdit, nullptr},
    {IDDT_FIELD_CRITERIA, IDC_FC_HEADINGS, kList, nullptr},
    {IDDT_FIELD_CRITERIA, IDC_FC_FIELDS, kList, nullptr},
    {IDDT_FIELD_CRITERIA, IDOK, kDefault, "&OK"},
    {IDDT_FIELD_CRITERIA, IDCANCEL, kPush, "&Cancel"},
    {IDDT_FIELD_CRITERIA, IDC_HELP_BUTTON, kPush, "&Help"},
    {IDDT_FIELD_CRITERIA, IDC_FC_SUMMARIZE, kGroup, "Summarize"},
    {IDDT_FIELD_CRITERIA, IDC_FC_COUNT, kPush, "COUNT"},
    {IDDT_FIELD_CRITERIA, IDC_FC_AVG, kPush, "AVG"},
    {IDDT_FIELD_CRITERIA, IDC_FC_MAX, kPush, "MAX"},
    {IDDT_FIELD_CRITERIA, IDC_FC_MIN, kPush, "MIN"},
    {IDDT_FIELD_CRITERIA, IDC_FC_SUM, kPush, "SUM"},
    {IDDT_FIELD_CRITERIA, IDC_FC_SUBSTRING, kGroup, "S&ubstring"},
    {IDDT_FIELD_CRITERIA, IDC_FC_POSITION_LABEL, kLabel, "&Position:"},
    {IDDT_FIELD_CRITERIA, IDC_FC_POSITION, kEdit, nullptr},
    {IDDT_FIELD_CRITERIA, IDC_FC_LENGTH_LABEL, kLabel, "&Length:"},
    {IDDT_FIELD_CRITERIA, IDC_FC_LENGTH, kEdit, nullptr},
    {IDDT_FIELD_CRITERIA, IDC_FC_SUBSTR, kPush, "SUBSTR"},
    {IDDT_FIELD_CRITERIA, IDC_FC_VALUE, kPush, "VALUE"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CURRENT, kGroup, "CURRENT( )"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CURRENT_DATE, kPush, "DATE"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CURRENT_TIME, kPush, "TIME"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CURRENT_TIMESTAMP, kPush, "TIMESTAMP"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CURRENT_TIMEZONE, kPush, "TIMEZONE"},
    {IDDT_FIELD_CRITERIA, IDC_FC_DIGITS, kPush, "DIGITS"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CHAR, kGroup, "CHAR( )"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CHAR_USA, kPush, "USA"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CHAR_ISO, kPush, "ISO"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CHAR_EUR, kPush, "EUR"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CHAR_JIS, kPush, "JIS"},
    {IDDT_FIELD_CRITERIA, IDC_FC_DATE, kPush, "DATE"},
    {IDDT_FIELD_CRITERIA, IDC_FC_TIME, kPush, "TIME"},
    {IDDT_FIELD_CRITERIA, IDC_FC_TIMESTAMP, kPush, "TIMESTAMP"},
    {IDDT_FIELD_CRITERIA, IDC_FC_YEAR, kPush, "YEAR"},
    {IDDT_FIELD_CRITERIA, IDC_FC_MONTH, kPush, "MONTH"},
    {IDDT_FIELD_CRITERIA, IDC_FC_DAY, kPush, "DAY"},
    {IDDT_FIELD_CRITERIA, IDC_FC_DAYS, kPush, "DAYS"},
    {IDDT_FIELD_CRITERIA, IDC_FC_HOUR, kPush, "HOUR"},
    {IDDT_FIELD_CRITERIA, IDC_FC_MINUTE, kPush, "MINUTE"},
    {IDDT_FIELD_CRITERIA, IDC_FC_SECOND, kPush, "SECOND"},
    {IDDT_FIELD_CRITERIA, IDC_FC_MICROSECOND, kPush, "MICROSECOND"},
    {IDDT_FIELD_CRITERIA, IDC_FC_TEST, kGroup, "Test"},
    {IDDT_FIELD_CRITERIA, IDC_FC_EQ, kPush, " = "},
    {IDDT_FIELD_CRITERIA, IDC_FC_GE, kPush, " >= "},
    {IDDT_FIELD_CRITERIA, IDC_FC_LE, kPush, " <= "},
    {IDDT_FIELD_CRITERIA, IDC_FC_NE, kPush, " <> "},
    {IDDT_FIELD_CRITERIA, IDC_FC_GT, kPush, " > "},
    {IDDT_FIELD_CRITERIA, IDC_FC_LT, kPush, " < "},
    {IDDT_FIELD_CRITERIA, IDC_FC_PATTERN, kGroup, ""},
    {IDDT_FIELD_CRITERIA, IDC_FC_LIKE, kPush, " LIKE "},
    {IDDT_FIELD_CRITERIA, IDC_FC_PERCENT, kPush, "%"},
    {IDDT_FIELD_CRITERIA, IDC_FC_UNDERSCORE, kPush, "_"},
    {IDDT_FIELD_CRITERIA, IDC_FC_BETWEEN, kPush, " BETWEEN "},
    {IDDT_FIELD_CRITERIA, IDC_FC_IN, kPush, " IN"},
    {IDDT_FIELD_CRITERIA, IDC_FC_NULL_TEST, kGroup, ""},
    {IDDT_FIELD_CRITERIA, IDC_FC_IS_NULL, kPush, " IS NULL"},
    {IDDT_FIELD_CRITERIA, IDC_FC_IS_NOT_NULL, kPush, " ISNOT NULL"},
    {IDDT_FIELD_CRITERIA, IDC_FC_CONSTANT, kGroup, "Constant"},
    {IDDT_FIELD_CRITERIA, IDC_FC_STRING, kPush, "' '"},
    {IDDT_FIELD_CRITERIA, IDC_FC_HEX_STRING, kPush, "X' '"},
    {IDDT_FIELD_CRITERIA, IDC_FC_EXPRESSION, kGroup, "Expression"},
    {IDDT_FIELD_CRITERIA, IDC_FC_PLUS, kPush, " + "},
    {IDDT_FIELD_CRITERIA, IDC_FC_MINUS, kPush, " - "},
    {IDDT_FIELD_CRITERIA, IDC_FC_TIMES, kPush, " * "},
    {IDDT_FIELD_CRITERIA, IDC_FC_DIVIDE, kPush, " / "},
    {IDDT_FIELD_CRITERIA, IDC_FC_EXPR_PARENS, kPush, "( )"},
    {IDDT_FIELD_CRITERIA, IDC_FC_JOINER, kGroup, "Cond. Joiner"},
    {IDDT_FIELD_CRITERIA, IDC_FC_AND, kPush, " AND "},
    {IDDT_FIELD_CRITERIA, IDC_FC_OR, kPush, " OR "},
    {IDDT_FIELD_CRITERIA, IDC_FC_NOT, kPush, "NOT "},
    {IDDT_FIELD_CRITERIA, IDC_FC_JOINER_PARENS, kPush, "( )"},
    {IDDT_FIELD_CRITERIA, IDC_FC_SORT_ORDER, kGroup, "Sort Order"},
    {IDDT_FIELD_CRITERIA, IDC_FC_ASCENDING, kRadio, "ASC&ending"},
    {IDDT_FIELD_CRITERIA, IDC_FC_DESCENDING, kRadio, "&DESCending"},
    {IDDT_FIELD_CRITERIA, IDC_FC_ABSOLUTE, kCheck, "ABSolute &value"},
    {IDDT_FIELD_CRITERIA, IDC_FC_COMMA_GROUP, kGroup, "Comma Separator"},
    {IDDT_FIELD_CRITERIA, IDC_FC_COMMA, kPush, ", "},

    {IDDT_DISK_OPTIONS, IDC_STATIC, kGroup, "PC file type"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_ASCII, kRadio, "&ASCII text"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_DOS_RANDOM, kRadio, "&DOS random"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_BASIC_SEQUENTIAL, kRadio, "BASIC &sequential"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_BASIC_RANDOM, kRadio, "&BASIC random"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_DIF, kRadio, "DI&F"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_NO_CONVERSION, kRadio, "&No conversion"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_DOS_RANDOM2, kRadio, "DOS random type &2"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_CSV, kRadio, "CSV"},
    {IDDT_DISK_OPTIONS, IDC_PCFT_WORKBOOK, kRadio, "E&xcel workbook"},
    {IDDT_DISK_OPTIONS, IDC_TABLE_OPTIONS, kPush, "Op&tions..."},
    {IDDT_TABLE_OPTIONS, IDC_TO_HEADING, kCheck, "&Heading row of field names"},
    {IDDT_TABLE_OPTIONS, IDC_TO_COMMA, kRadio, "&Comma"},
    {IDDT_TABLE_OPTIONS, IDC_TO_SEMICOLON, kRadio, "&Semicolon"},
    {IDDT_TABLE_OPTIONS, IDC_TO_TAB, kRadio, "&Tab"},
    {IDDT_TABLE_OPTIONS, IDC_TO_UTF8_BOM, kRadio, "&UTF-8 with byte order mark"},
    {IDDT_TABLE_OPTIONS, IDC_TO_UTF8, kRadio, "UTF-8 &without byte order mark"},
    {IDDT_TABLE_OPTIONS, IDC_TO_ANSI, kRadio, "&ANSI (Windows 1252)"},
    {IDDT_TABLE_OPTIONS, IDC_TO_OEM, kRadio, "&OEM (code page 437)"},
    {IDDT_TABLE_OPTIONS, IDOK, kDefault, "OK"},
    {IDDT_TABLE_OPTIONS, IDCANCEL, kPush, "Cancel"},
    {IDDT_DISK_OPTIONS, IDC_DO_REPLACE, kCheck, "&Replace old file"},
    {IDDT_DISK_OPTIONS, IDC_DO_SAVE_FDF, kCheck, "Sa&ve transfer description"},
    {IDDT_DISK_OPTIONS, IDC_FDF_LABEL, kLabel, "Des&cription file name:"},
    {IDDT_DISK_OPTIONS, IDC_FDF_FILE, kEdit, nullptr},
    {IDDT_DISK_OPTIONS, IDC_FDF_BROWSE, kPush, "Bro&wse..."},
    {IDDT_DISK_OPTIONS, IDOK, kDefault, "&OK"},
    {IDDT_DISK_OPTIONS, IDCANCEL, kPush, "Cance&l"},
    {IDDT_DISK_OPTIONS, IDC_HELP_BUTTON, kPush, "&Help"},

    {IDDT_PRINT_OPTIONS, IDC_STATIC, kGroup, "&Line length"},
    {IDDT_PRINT_OPTIONS, IDC_PO_LINE_80, kRadio, "80"},
    {IDDT_PRINT_OPTIONS, IDC_PO_LINE_132, kRadio, "132"},
    {IDDT_PRINT_OPTIONS, IDC_PO_LINE_198, kRadio, "198"},
    {IDDT_PRINT_OPTIONS, IDC_PO_LINE_230, kRadio, "230"},
    {IDDT_PRINT_OPTIONS, IDC_PO_TRUNCATE, kCheck, "&Truncate long records"},
    {IDDT_PRINT_OPTIONS, IDC_STATIC, kGroup, "Print headings"},
    {IDDT_PRINT_OPTIONS, IDC_PO_HEADINGS_ALL, kRadio, "On &all pages"},
    {IDDT_PRINT_OPTIONS, IDC_PO_HEADINGS_FIRST, kRadio, "On &first page only"},
    {IDDT_PRINT_OPTIONS, IDC_STATIC, kLabel, "&Page length:"},
    {IDDT_PRINT_OPTIONS, IDC_PO_PAGE_LENGTH, kEdit, nullptr},
    {IDDT_PRINT_OPTIONS, IDOK, kDefault, "&OK"},
    {IDDT_PRINT_OPTIONS, IDCANCEL, kPush, "&Cancel"},
    {IDDT_PRINT_OPTIONS, IDC_HELP_BUTTON, kPush, "&Help"},

    {IDDT_FILE_TRANSFER_OPTIONS, IDC_STATIC, kGroup, "Time Format"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_HMS, kRadio, "Hours Minutes Seconds  (hh:mm:ss)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_ISO, kRadio, "International Standards Organization  (hh.mm.ss)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_USA, kRadio, "USA Standard  (hh:mm AM or PM)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_EUR, kRadio, "IBM European Standard  (hh.mm.ss)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_JIS, kRadio, "Japanese Industrial Standard Christian Era  (hh:mm:ss)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_DDS, kRadio,
     "AS/400 Data Description Specifications  (AS/400 file attribute)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_JOB, kRadio, "AS/400 Default Format  (host job default)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_GROUP, kGroup, "Time Separator"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_COLON, kRadio, "Colon  (:)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_PERIOD, kRadio, "Period  (.)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_COMMA, kRadio, "Comma  (,)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_BLANK, kRadio, "Blank  ( )"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_NULL, kRadio, "Null  (no separator)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_TIME_SEP_DEFAULT, kRadio, "Default  (host job default)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_STATIC, kGroup, "Date Format"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_MDY, kRadio, "Month Day Year  (mm/dd/yy)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_DMY, kRadio, "Day Month Year  (dd/mm/yy)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_YMD, kRadio, "Year Month Day  (yy/mm/dd)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_JUL, kRadio, "Julian  (yy/ddd)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_ISO, kRadio, "International Standards Organization  (yyyy-mm-dd)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_USA, kRadio, "USA Standard  (mm/dd/yyyy)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_EUR, kRadio, "IBM European Standard  (dd.mm.yyyy)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_JIS, kRadio, "Japanese Industrial Standard Christian Era  (yyyy-mm-dd)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_DDS, kRadio,
     "AS/400 Data Description Specifications  (AS/400 file attribute)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_JOB, kRadio, "AS/400 Default Format  (host job default)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_GROUP, kGroup, "Date Separator"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_SLASH, kRadio, "Slash  (/)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_DASH, kRadio, "Dash  (-)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_PERIOD, kRadio, "Period  (.)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_COMMA, kRadio, "Comma  (,)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_BLANK, kRadio, "Blank  ( )"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_NULL, kRadio, "Null  (no separator)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DATE_SEP_DEFAULT, kRadio, "Default  (host job default)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DECIMAL_GROUP, kGroup, "Decimal Separator"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DECIMAL_PERIOD, kRadio, "Period  (.)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DECIMAL_COMMA, kRadio, "Comma  (,)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_DECIMAL_DEFAULT, kRadio, "Default  (PC default)"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_IGNORE_DECIMAL_ERRORS, kCheck, "Ignore decimal data errors if encountered"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_FTO_USE_ANSI, kCheck, "Use ANSI character set"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDOK, kDefault, "&OK"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDCANCEL, kPush, "&Cancel"},
    {IDDT_FILE_TRANSFER_OPTIONS, IDC_HELP_BUTTON, kPush, "&Help"},

    {IDDT_DISPLAY_OUTPUT, IDC_DISP_HEADING, kEdit, nullptr},
    {IDDT_DISPLAY_OUTPUT, IDC_DISP_DATA, kEdit, nullptr},
    {IDDT_DISPLAY_OUTPUT, IDC_STATUS, kLabel, nullptr},
    {IDDT_DISPLAY_OUTPUT, IDC_DISP_MORE, kPush, "&More"},
    {IDDT_DISPLAY_OUTPUT, IDCANCEL, kDefault, "&Cancel"},

    {IDDT_STATS, IDC_ST_COMPLETE_LABEL, kLabel, "Complete"},
    {IDDT_STATS, IDC_ST_GAUGE, kGauge, nullptr},
    {IDDT_STATS, IDC_ST_COUNT_GROUP, kGroup, "Count"},
    {IDDT_STATS, IDC_ST_SIZE_LABEL, kLabel, "Size"},
    {IDDT_STATS, IDC_ST_TRANSFERRED_LABEL, kLabel, "Transferred"},
    {IDDT_STATS, IDC_ST_RECORDS_LABEL, kLabel, "Records"},
    {IDDT_STATS, IDC_ST_BYTES_LABEL, kLabel, "Bytes"},
    {IDDT_STATS, IDC_ST_RECORD_COUNT, kLabel, ""},
    {IDDT_STATS, IDC_ST_BYTE_SIZE, kLabel, ""},
    {IDDT_STATS, IDC_ST_RECORDS_DONE, kLabel, ""},
    {IDDT_STATS, IDC_ST_BYTES_DONE, kLabel, ""},
    {IDDT_STATS, IDC_ST_RATE_GROUP, kGroup, "Rate"},
    {IDDT_STATS, IDC_ST_PER_MINUTE_LABEL, kLabel, "Per Minute"},
    {IDDT_STATS, IDC_ST_PER_SECOND_LABEL, kLabel, "Per Second"},
    {IDDT_STATS, IDC_ST_RATE_RECORDS_LABEL, kLabel, "Records"},
    {IDDT_STATS, IDC_ST_RATE_BYTES_LABEL, kLabel, "Bytes"},
    {IDDT_STATS, IDC_ST_RECORDS_PER_MINUTE, kLabel, ""},
    {IDDT_STATS, IDC_ST_RECORDS_PER_SECOND, kLabel, ""},
    {IDDT_STATS, IDC_ST_BYTES_PER_MINUTE, kLabel, ""},
    {IDDT_STATS, IDC_ST_BYTES_PER_SECOND, kLabel, ""},
    {IDDT_STATS, IDC_ST_TIME_GROUP, kGroup, "Time"},
    {IDDT_STATS, IDC_ST_START_LABEL, kLabel, "Start"},
    {IDDT_STATS, IDC_ST_FINISH_LABEL, kLabel, "Finish"},
    {IDDT_STATS, IDC_ST_TOTAL_LABEL, kLabel, "Total"},
    {IDDT_STATS, IDC_ST_REMAINING_LABEL, kLabel, "Remaining"},
    {IDDT_STATS, IDC_ST_ESTIMATED_LABEL, kLabel, "Estimated"},
    {IDDT_STATS, IDC_ST_ACTUAL_LABEL, kLabel, "Actual"},
    {IDDT_STATS, IDC_ST_EST_FINISH, kLabel, ""},
    {IDDT_STATS, IDC_ST_EST_TOTAL, kLabel, ""},
    {IDDT_STATS, IDC_ST_EST_REMAINING, kLabel, ""},
    {IDDT_STATS, IDC_ST_ACT_START, kLabel, ""},
    {IDDT_STATS, IDC_ST_ACT_FINISH, kLabel, ""},
    {IDDT_STATS, IDC_ST_ACT_TOTAL, kLabel, ""},
    {IDDT_STATS, IDC_STATUS, kLabel, ""},
    {IDDT_STATS, IDC_ST_BUTTON, kDefault, "Cancel"},
};

// Finds a control without an id by its kind and text.
HWND FindUnnumbered(HWND dialog, const char *text) {
  // Visits the direct children in the order the template lists them and returns the first match.
  // The text must match exactly, ampersand included: the three unnumbered controls of
  // IDDT_PRINT_OPTIONS are told apart by it alone. Returns null if none matches.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == kNoId && WindowText(child) == text) return child;
  return nullptr;
}

// Decides by window class and, where one class serves several kinds, by the type in the low style
// bits. Push buttons, radio buttons, check boxes and group boxes are all of class Button.
bool HasKind(HWND control, Kind kind) {
  const std::string cls = ClassOf(control);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  // The button type is a number in the low bits, not a set of flags, so it is masked out and
  // compared whole. A test for single bits would confuse types that share a bit.
  const LONG button = style & BS_TYPEMASK;
  auto is = [&](const char *name) { return !lstrcmpiA(cls.c_str(), name); };
  switch (kind) {
    case kLabel:
      return is("Static");
    case kEdit:
      return is("Edit");
    case kPush:
      return is("Button") && button == BS_PUSHBUTTON;
    case kDefault:
      return is("Button") && button == BS_DEFPUSHBUTTON;
    case kRadio:
      // Only the automatic type passes: Windows itself then moves the mark within the group. A
      // plain BS_RADIOBUTTON would leave that to the program. The check box case below is alike.
      return is("Button") && button == BS_AUTORADIOBUTTON;
    case kCheck:
      return is("Button") && button == BS_AUTOCHECKBOX;
    case kGroup:
      return is("Button") && button == BS_GROUPBOX;
    case kList:
      return is("ListBox");
    case kCombo:
      // The low two bits hold the combo box type: 1 simple, 2 drop-down, 3 drop-down list. Testing
      // the CBS_DROPDOWN bit alone would accept 3 too, a list without an edit field.
      return is("ComboBox") && (style & 3) == CBS_DROPDOWN;
    case kGauge:
      return is(TARN_GAUGE_CLASS);
  }
  return false;
}

TEST(Controls, EachHasItsIdKindAndText) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    ASSERT_NE(dialog.get(), nullptr) << d.name;
    for (const ControlCase &c : kControls) {
      // A non-zero result means that the row belongs to another dialog.
      if (strcmp(c.dialog, d.name)) continue;
      SCOPED_TRACE(std::string(c.dialog) + " control " + std::to_string(c.id) + (c.text ? " " : "") +
                   (c.text ? c.text : ""));
      // Controls that share IDC_STATIC cannot be told apart by id, so they are looked up by text.
      HWND control = c.id == IDC_STATIC ? FindUnnumbered(dialog.get(), c.text) : dialog.item(c.id);
      // Fatal because the checks below need a window; the first missing control ends the whole
      // test.
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(HasKind(control, c.kind))
          << "class " << ClassOf(control) << " style " << std::hex << GetWindowLongA(control, GWL_STYLE);
      if (c.text) {
        EXPECT_EQ(WindowText(control), c.text);
      }
    }
  }
}

TEST(Controls, NoDialogUsesAnIdTwice) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    std::set<int> seen;
    for (HWND child = GetWindow(dialog.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      int id = GetDlgCtrlID(child);
      if (id != kNoId) {
        // The second member of the result is false if the id was already in the set. A repeated id
        // would otherwise stay hidden, since GetDlgItem returns only one of the controls that
        // carry it. Controls without an id may repeat and are left out.
        EXPECT_TRUE(seen.insert(id).second) << d.name << " id " << id;
      }
    }
  }
}

TEST(Controls, SpecialisedStylesTheProgramRelies) {
  Dialog browse(g_library, IDDT_BROWSE_FILES), fields(g_library, IDDT_FIELD_CRITERIA),
      display(g_library, IDDT_DISPLAY_OUTPUT), about(g_library, IDDT_ABOUTBOX);
  // Owner-drawn row lists keep their rows' text as item data and take tab stops.
  for (HWND list : {browse.item(IDC_BF_ROWS), fields.item(IDC_FC_FIELDS)}) {
    LONG style = GetWindowLongA(list, GWL_STYLE);
    EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
    // An owner-drawn list box without LBS_HASSTRINGS stores the pointer it is given instead of
    // copying the text. With the style set, asking for an item's data would no longer return that
    // pointer.
    EXPECT_FALSE(style & LBS_HASSTRINGS);
    EXPECT_TRUE(style & LBS_USETABSTOPS);
    // Without LBS_NOTIFY the list box would not tell the dialog about selection changes and double
    // clicks.
    EXPECT_TRUE(style & LBS_NOTIFY);
  }
  // The headings stand in a list box of their own above the rows. Both need the style, since a
  // list box without it does not expand tab characters into columns.
  for (HWND list : {browse.item(IDC_BF_HEADINGS), fields.item(IDC_FC_HEADINGS)})
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LBS_USETABSTOPS);
  // The name being browsed keeps its selection visible.
  EXPECT_TRUE(GetWindowLongA(browse.item(IDC_BF_NAME), GWL_STYLE) & ES_NOHIDESEL);
  // The heading line and the data area take tab stops and line scrolling:
  // multi-line, read-only.
  for (int id : {IDC_DISP_HEADING, IDC_DISP_DATA}) {
    LONG style = GetWindowLongA(display.item(id), GWL_STYLE);
    // Setting tab stops and scrolling by line with messages works only in a multi-line edit
    // control.
    EXPECT_TRUE(style & ES_MULTILINE) << id;
    EXPECT_TRUE(style & ES_READONLY) << id;
  }
  // The About box shows BASEICON from the library.
  EXPECT_NE(SendMessageA(about.item(IDC_ABOUT_ICON), STM_GETICON, 0, 0), 0);
}

struct StateCase {
  HMODULE *module;
  const char *dialog;
  // Both ends belong to the range; a row for one control has the same id twice. The expected state
  // holds for every control whose id lies between them.
  int first, last;
  bool visible, enabled;
};

// Ranges rest on the order of the ids in resource_ids.h, so a control added with an id inside a
// range must start in that row's state. In the field browser the range from IDC_FC_FIRST to
// IDC_FC_LAST starts hidden and disabled.
const StateCase kInitialStates[] = {
    {&g_library, IDDT_DOWNLOAD, IDC_DL_JOINBY_LABEL, IDC_DL_MISSING_FIELDS_LABEL, true, false},
    {&g_library, IDDT_DOWNLOAD, IDC_DL_GROUPBY_LABEL, IDC_DL_ORDERBY_BROWSE, true, true},
    {&g_library, IDDT_FIELD_CRITERIA, IDC_FC_FIRST, IDC_FC_LAST, false, false},
    {&g_library, IDDT_DISPLAY_OUTPUT, IDC_DISP_MORE, IDC_DISP_MORE, true, false},
    {&g_program, IDDT_STATS, IDC_ST_COMPLETE_LABEL, IDC_ST_GAUGE, true, false},
    {&g_program, IDDT_STATS, IDC_ST_SIZE_LABEL, IDC_ST_SIZE_LABEL, true, false},
    {&g_program, IDDT_STATS, IDC_ST_RECORD_COUNT_FRAME, IDC_ST_RECORD_COUNT, true, false},
    {&g_program, IDDT_STATS, IDC_ST_BYTE_SIZE_FRAME, IDC_ST_BYTE_SIZE, true, false},
    {&g_program, IDDT_STATS, IDC_ST_REMAINING_LABEL, IDC_ST_EST_REMAINING, true, false},
    {&g_program, IDDT_STATS, IDC_ST_RECORDS_LABEL, IDC_ST_RECORDS_LABEL, true, true},
    {&g_program, IDDT_STATS, IDC_ST_RECORDS_DONE_FRAME, IDC_ST_RECORDS_DONE, true, true},
    {&g_program, IDDT_STATS, IDC_ST_RATE_RECORDS_LABEL, IDC_ST_RECORDS_PER_SECOND, true, true},
};

TEST(Controls, StartVisibleAndEnabledAsTheProgramExpects) {
  for (const StateCase &c : kInitialStates) {
    Dialog dialog(*c.module, c.dialog);
    for (int id = c.first; id <= c.last; id++) {
      HWND control = dialog.item(id);
      if (!control) continue;  // ranges have gaps
      // Reads the control's own style bit. IsWindowVisible would also depend on whether the dialog
      // itself is shown.
      EXPECT_EQ(bool(GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE), c.visible) << c.dialog << " " << id;
      EXPECT_EQ(bool(IsWindowEnabled(control)), c.enabled) << c.dialog << " " << id;
    }
  }
}

// ---------------------------------------------------------------------------
// Keyboard: what Tab, the arrows and Alt+letter reach in every dialog.

bool IsRadio(HWND control) {
  // The class is checked along with the type because the low bits mean different things in each
  // class: 4 is BS_RADIOBUTTON for a button but SS_BLACKFRAME for a static control.
  const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return !lstrcmpiA(ClassOf(control).c_str(), "Button") && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
}

// A group of radio buttons is one Tab stop: its first button starts the
// group and is the stop, the others are neither, and the control after its
// last button starts the next group, so the arrows stay among the buttons.
TEST(Keyboard, EachRadioGroupIsOneTabStop) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    ASSERT_NE(dialog.get(), nullptr) << d.name;
    int radios = 0;
    for (HWND child = GetWindow(dialog.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsRadio(child)) continue;
      ++radios;
      SCOPED_TRACE(std::string(d.name) + " \"" + WindowText(child) + "\"");
      const LONG style = GetWindowLongA(child, GWL_STYLE);
      HWND previous = GetWindow(child, GW_HWNDPREV);
      // A button is first if the control before it is no radio button, or if there is none. Two
      // groups side by side would therefore count as one run, and the WS_GROUP of the second would
      // fail, so some other control must stand between them.
      const bool first = !previous || !IsRadio(previous);
      // Checked in both directions: the first button must have the style, and a later one must
      // not, since it would split the group there.
      EXPECT_EQ(first, (style & WS_GROUP) != 0) << "WS_GROUP";
      EXPECT_EQ(first, (style & WS_TABSTOP) != 0) << "WS_TABSTOP";
      HWND next = GetWindow(child, GW_HWNDNEXT);
      // If the last button is also the last control of the dialog, nothing has to close the group.
      if (next && !IsRadio(next)) {
        EXPECT_TRUE(GetWindowLongA(next, GWL_STYLE) & WS_GROUP) << "the next control";
      }
    }
    if (!strcmp(d.name, IDDT_FILE_TRANSFER_OPTIONS)) {
      // Guards against a loop that recognises no buttons and so checks nothing: 7 time formats, 6
      // time separators, 10 date formats, 7 date separators and 3 decimal separators make 33.
      EXPECT_EQ(33, radios);
    }
  }
}

// The arrows walk a group's buttons in order and go round at its ends.
TEST(Keyboard, ArrowsWalkEachRadioGroup) {
  Dialog dialog(g_library, IDDT_FILE_TRANSFER_OPTIONS);
  // First and last id of each group. The ids within a group must be consecutive and in the order
  // of the template, because the test expects each step to raise the id by one.
  const std::pair<int, int> groups[] = {{IDC_FTO_TIME_HMS, IDC_FTO_TIME_JOB},
                                        {IDC_FTO_TIME_SEP_COLON, IDC_FTO_TIME_SEP_DEFAULT},
                                        {IDC_FTO_DATE_MDY, IDC_FTO_DATE_JOB},
                                        {IDC_FTO_DATE_SEP_SLASH, IDC_FTO_DATE_SEP_DEFAULT},
                                        {IDC_FTO_DECIMAL_PERIOD, IDC_FTO_DECIMAL_DEFAULT}};
  for (auto [first, last] : groups) {
    HWND at = dialog.item(first);
    for (int id = first + 1; id <= last; ++id) {
      // FALSE asks for the next button and TRUE for the previous one. After the loop at is the
      // last button of the group, from which one more step must lead back to the first.
      at = GetNextDlgGroupItem(dialog.get(), at, FALSE);
      EXPECT_EQ(id, GetDlgCtrlID(at)) << "after " << id - 1;
    }
    EXPECT_EQ(first, GetDlgCtrlID(GetNextDlgGroupItem(dialog.get(), at, FALSE)));
    // The other end: one step back from the first button must reach the last.
    EXPECT_EQ(last, GetDlgCtrlID(GetNextDlgGroupItem(dialog.get(), dialog.item(first), TRUE)));
  }
}

// Alt and a letter reach one control in each dialog: its mnemonic is its
// own (the tool groups of the field browser all counted, as any of them
// may show). A label's mnemonic is that of the control after it.
TEST(Keyboard, MnemonicsAreUniqueInEachDialog) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    ASSERT_NE(dialog.get(), nullptr) << d.name;
    // Each letter with the text of the control that claimed it first, kept for the failure
    // message.
    std::map<char, std::string> owners;
    for (HWND child = GetWindow(dialog.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::string text = WindowText(child);
      // With SS_NOPREFIX a label shows its ampersands as they are, so they make no mnemonic.
      if (!lstrcmpiA(ClassOf(child).c_str(), "Static") && (GetWindowLongA(child, GWL_STYLE) & SS_NOPREFIX)) continue;
      // The text of an edit control is its content, not a label.
      if (!lstrcmpiA(ClassOf(child).c_str(), "Edit")) continue;
      // Stops one short of the end, so that text[i + 1] exists: an ampersand at the very end
      // counts for nothing. Written as i + 1 < size, the test also holds for an empty text, where
      // size - 1 would wrap around.
      for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled ampersand shows as a single one and is no mnemonic; both characters are passed
        // over. In "R&&D &x" the pair is skipped and x is taken.
        if (text[i + 1] == '&') {
          ++i;
          continue;
        }
        // Lower case, as Alt with a letter ignores case: "H&AVING:" claims a. The cast to unsigned
        // char is needed because tolower is undefined for negative values, which accented letters
        // can have as plain char.
        const char key = static_cast<char>(tolower(static_cast<unsigned char>(text[i + 1])));
        // emplace leaves an existing entry alone, so on a clash at->second is the earlier owner
        // and text the newcomer.
        const auto [at, added] = owners.emplace(key, text);
        EXPECT_TRUE(added) << d.name << ": Alt+" << key << " is both \"" << at->second << "\" and \"" << text << "\"";
        // The first mnemonic in a text settles the matter; later ampersands are not read.
        break;
      }
    }
  }
}

// The buttons of the request and option dialogs each have a mnemonic.
TEST(Keyboard, DialogButtonsHaveMnemonics) {
  const struct {
    const char *dialog;
    int id;
  } buttons[] = {
      {IDDT_DOWNLOAD, IDC_RUN},
      {IDDT_DOWNLOAD, IDC_CLOSE},
      {IDDT_DOWNLOAD, IDC_HELP_BUTTON},
      {IDDT_DOWNLOAD, IDC_DL_OPTIONS},
      {IDDT_UPLOAD, IDC_RUN},
      {IDDT_UPLOAD, IDC_CLOSE},
      {IDDT_UPLOAD, IDC_HELP_BUTTON},
      {IDDT_UPLOAD, IDC_TABLE_OPTIONS},
      {IDDT_BROWSE_FILES, IDC_HELP_BUTTON},
      {IDDT_FIELD_CRITERIA, IDC_HELP_BUTTON},
      {IDDT_DISK_OPTIONS, IDC_HELP_BUTTON},
      {IDDT_DISK_OPTIONS, IDC_TABLE_OPTIONS},
      {IDDT_PRINT_OPTIONS, IDC_HELP_BUTTON},
      {IDDT_FILE_TRANSFER_OPTIONS, IDC_HELP_BUTTON},
  };
  for (const auto &b : buttons) {
    Dialog dialog(g_library, b.dialog);
    // If the control does not exist the text is empty, so no ampersand is found and the check
    // below fails.
    const std::string text = WindowText(dialog.item(b.id));
    const size_t amp = text.find('&');
    // The ampersand must be followed by a character other than another ampersand, since a pair
    // only displays one.
    EXPECT_TRUE(amp != std::string::npos && amp + 1 < text.size() && text[amp + 1] != '&')
        << b.dialog << " \"" << text << "\"";
  }
}

// Esc sends IDCANCEL: Cancel, where a dialog has it, is that button.
TEST(Keyboard, CancelButtonsAreIdCancel) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    for (HWND child = GetWindow(dialog.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      std::string text = WindowText(child);
      // Removes the mnemonic marks, so that "&Cancel" and "Cance&l" both compare as "Cancel".
      text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
      if (text == "Cancel") {
        EXPECT_EQ(IDCANCEL, GetDlgCtrlID(child)) << d.name;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Layout: what a user sees must not be clipped or drawn over.

struct Placed {
  HWND window;
  int id;
  RECT rect;  // in dialog client pixels
};

// Collects the children whose own WS_VISIBLE bit is set, whether or not the dialog itself is
// shown. Hidden controls take no part in the layout checks until a test shows them.
std::vector<Placed> VisibleControls(HWND dialog) {
  std::vector<Placed> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(child, &r);
    // GetWindowRect gives screen coordinates, and the null window stands for the screen. A RECT is
    // converted as two points, hence the count of 2.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    controls.push_back({child, GetDlgCtrlID(child), r});
  }
  return controls;
}

std::string Describe(const Placed &p) {
  return ClassOf(p.window) + " " + std::to_string(p.id) + " \"" + WindowText(p.window) + "\"";
}

// Group boxes and frames may hold other controls; nothing else may overlap.
bool IsContainer(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  if (!lstrcmpiA(ClassOf(control).c_str(), "Button")) return (style & BS_TYPEMASK) == BS_GROUPBOX;
  if (!lstrcmpiA(ClassOf(control).c_str(), "Static")) {
    // The static type is a number as well, masked out and compared whole. Only the frame types
    // count; a label or an icon holds nothing.
    const LONG type = style & SS_TYPEMASK;
    return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME;
  }
  return false;
}

bool Contains(const RECT &outer, const RECT &inner) {
  // Edges may coincide, so a rectangle contains another of the same size and place.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Width the control needs for its text in its own font, in pixels.
int TextWidthNeeded(HWND control) {
  const std::string text = WindowText(control);
  // An empty control needs no width and so always passes the comparison in ExpectCleanLayout.
  if (text.empty()) return 0;
  const std::string cls = ClassOf(control);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  // Pixels needed beside the text: none for a label, a small margin for a push button, more for a
  // group box, and the width of the mark plus a gap for radio buttons and check boxes. A text 40
  // pixels wide needs a push button of 44 and a group box of 56.
  int extra;
  if (!lstrcmpiA(cls.c_str(), "Static")) {
    // SS_LEFT, SS_CENTER and SS_RIGHT are the types 0 to 2; any type above them is not measured.
    if ((style & SS_TYPEMASK) > SS_RIGHT) return 0;  // icons and frames
    extra = 0;
  } else if (!lstrcmpiA(cls.c_str(), "Button")) {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
      extra = 4;
    else if (type == BS_GROUPBOX)
      extra = 16;
    else
      extra = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  } else {
    // Edit controls, lists, combo boxes and the gauge are not measured.
    return 0;
  }
  HDC dc = GetDC(control);
  // A new device context has the system font selected, which would give wrong widths, so the
  // control's own font is put in for measuring.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, 0, 0};
  const bool plain = !lstrcmpiA(cls.c_str(), "Static") && (style & SS_NOPREFIX);
  // DT_CALCRECT only works out the rectangle and draws nothing. The ampersand of a mnemonic takes
  // no width unless the label has SS_NOPREFIX. The text is measured on one line, so a label meant
  // to wrap would count as clipped.
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | (plain ? DT_NOPREFIX : 0));
  // The control's font must not stay selected in the context when it is released.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return r.right + extra;
}

// Checks three things for the controls visible at the time of the call: each lies inside the
// client area, each is wide enough for its text, and no two overlap unless one is a container that
// holds the other entirely. Problems are reported without stopping, so one run shows them all.
void ExpectCleanLayout(HWND dialog, const std::string &where) {
  SCOPED_TRACE(where);
  RECT client;
  GetClientRect(dialog, &client);
  const std::vector<Placed> controls = VisibleControls(dialog);
  for (size_t i = 0; i < controls.size(); i++) {
    const Placed &a = controls[i];
    EXPECT_TRUE(Contains(client, a.rect)) << Describe(a) << " reaches outside the dialog";
    EXPECT_LE(TextWidthNeeded(a.window), a.rect.right - a.rect.left) << Describe(a) << " clips its text";
    // Starts after i so that each pair is compared once and no control with itself.
    for (size_t j = i + 1; j < controls.size(); j++) {
      const Placed &b = controls[j];
      RECT overlap;
      // Controls that merely touch do not intersect: a right edge at 100 and a left edge at 100
      // share no pixel.
      if (!IntersectRect(&overlap, &a.rect, &b.rect)) continue;
      // A container must enclose the other control completely. A group box from 0 to 100 with a
      // button from 90 to 110 still fails, because the button crosses its border. The test goes
      // both ways, as either of the two may be the container.
      const bool held =
          (IsContainer(a.window) && Contains(a.rect, b.rect)) || (IsContainer(b.window) && Contains(b.rect, a.rect));
      EXPECT_TRUE(held) << Describe(a) << " overlaps " << Describe(b);
    }
  }
}

// Sees each dialog as it is first created. The tool groups of the field browser are hidden then,
// so the next test shows them clause by clause.
TEST(Layout, EveryDialogShowsItsControlsUnclippedAndApart) {
  for (const DialogCase &d : kDialogs) {
    Dialog dialog(*d.module, d.name);
    ASSERT_NE(dialog.get(), nullptr) << d.name;
    ExpectCleanLayout(dialog.get(), d.name);
  }
}

TEST(Layout, FieldBrowserShowsTheToolsOfEachClauseApart) {
  // The tool groups each clause of the download request shows, WHERE with
  // the groups that need OPTIONS support.
  struct ClauseCase {
    const char *clause;
    // Ranges of control ids with both ends included. Their order has no effect, as all of them are
    // shown before the layout is checked.
    std::vector<std::pair<int, int>> shown;
  };
  // The numbers are the ids of the field browser's tools, so renumbering them in resource_ids.h
  // means changing these ranges too. SELECT shows 311 to 316 and 395 to 396, at most eight
  // controls. An id without a control is passed over.
  const ClauseCase clauses[] = {
      {"JOIN BY", {{351, 357}, {381, 382}}},
      {"GROUP BY", {{395, 396}}},
      {"SELECT", {{311, 316}, {395, 396}}},
      {"WHERE", {{321, 349}, {351, 385}}},
      {"HAVING", {{381, 385}, {351, 357}, {371, 373}, {311, 316}}},
      {"ORDER BY", {{391, 394}, {311, 316}, {395, 396}}},
  };
  for (const ClauseCase &c : clauses) {
    // A new dialog for each clause starts with all the tools hidden again; reusing one would leave
    // the groups of the clause before in view and report false overlaps.
    Dialog dialog(g_library, IDDT_FIELD_CRITERIA);
    // SW_SHOWNA sets the visible bit that VisibleControls reads, without activating the control.
    for (auto [first, last] : c.shown)
      for (int id = first; id <= last; id++)
        if (HWND control = dialog.item(id)) ShowWindow(control, SW_SHOWNA);
    ExpectCleanLayout(dialog.get(), std::string("IDDT_FIELD_CRITERIA for ") + c.clause);
  }
}

}  // namespace
