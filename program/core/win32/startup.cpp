// Start-up and shutdown of TARNXFR: settings, language library, log,
// provider binding, translation tables, the start-up probe, the F1 hook,
// CTL3D and the main window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core_platform.h"
#include "gauge.h"
#include "intl_settings.h"
#include "log_text.h"
#include "messages.h"
#include "options_rules.h"
#include "program_settings.h"
#include "program_state.h"
#include "provider_binding.h"
#include "recent_files.h"
#include "resource_ids.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "win32_program.h"

namespace tarn::program {

extern "C" {
BOOL WINAPI Ctl3dRegister(HINSTANCE instance);
BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE instance);
BOOL WINAPI Ctl3dUnregister(HINSTANCE instance);
}

extern HFILE RecordTraceFile;

HINSTANCE ProgramInstance;
HINSTANCE LanguageLibrary;
HMENU MainMenu;
HACCEL Accelerators;
HCURSOR BusyCursor;
UINT ScrollNotificationMessage;
HHOOK FilterHook;

FileDialog PcFileDialog;
FileDialog FdfFileDialog;

namespace {

const char kSettingsFile[] = "TARN.INI";

// The movable block behind IoBuffer. Shutdown needs this handle to unlock and free it, as IoBuffer
// holds just the locked address.
HGLOBAL IoBufferBlock;
bool Ctl3dRegistered;

// `size` counts the terminating NUL, so at most size - 1 characters come back: with size 3 a value
// "GER" is read as "GE". The call returns the length without the NUL, and the resize cuts the
// string to it.
std::string Profile(const char *section, const char *key, const char *fallback, DWORD size) {
  std::string value(size, '\0');
  const DWORD length = GetPrivateProfileStringA(section, key, fallback, &value[0], size, kSettingsFile);
  value.resize(length);
  return value;
}

const ProfileReader ProgramProfile = [](const char *section, const char *key, const char *fallback, size_t size) {
  return Profile(section, key, fallback, static_cast<DWORD>(size));
};

// A missing entry gives an empty string, and a value is cut at 79 characters.
std::string Intl(const char *key) {
  char value[80];
  const DWORD length = GetProfileStringA("Intl", key, "", value, sizeof value);
  return std::string(value, length);
}

std::string WindowsDirectoryFile(const char *name) {
  char directory[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(directory, sizeof directory);
  // When the buffer is too small the call returns the size it needs instead of a length, so such a
  // result counts as no directory.
  std::string path(directory, length < sizeof directory ? length : 0);
  // A Windows directory that is a drive root already ends in a backslash. "C:\WINDOWS" gets one
  // added, "C:\" does not.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

// A start-up message box, stop icon, no owner.
void StopBox(const std::string &text, const char *caption = kProgramTitle, UINT type = MB_ICONSTOP) {
  PlainMessageBox(nullptr, text.c_str(), caption, type);
}

// Gives the provider binding its access to Windows modules, with handles passed as plain integers.
class Win32Loader : public ProviderLoader {
 public:
  uintptr_t Load(const char *name) override {
    HMODULE module = LoadLibraryA(name);
    // A failed load yields an error code in place of a handle, so a result has to be tested with
    // IsLoaded and not against zero.
    return module ? reinterpret_cast<uintptr_t>(module) : LoadErrorCode(GetLastError());
  }
  void *Find(uintptr_t module, const char *name) override {
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
  }
  void Free(uintptr_t module) override { FreeLibrary(reinterpret_cast<HMODULE>(module)); }
  std::string ModulePath(uintptr_t module) override {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), path, sizeof path);
    // A return value equal to the buffer size means that the path was cut; an empty string is
    // handed back then instead of part of a path.
    return std::string(path, length < sizeof path ? length : 0);
  }
  void StopBox(const std::string &text) override {
    PlainMessageBox(MainWindow, text.c_str(), kProgramTitle, MB_ICONSTOP);
  }
};

// A filter list: for each entry a format with its text and two NULs for its
// two "%c"; the list ends with an empty entry.
std::string FilterList(std::initializer_list<std::pair<const char *, unsigned>> entries) {
  std::string list;
  for (const auto &entry : entries) {
    const std::string text = LoadText(entry.second);
    char buffer[160];
    const int length = std::snprintf(buffer, sizeof buffer, entry.first, text.c_str(), '\0', '\0');
    // Appending by length keeps the NULs that the two "%c" wrote; a plain C string append would
    // stop at the first. If the text is "All", the last format gives "All (*.*)", NUL, "*.*", NUL.
    list.append(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  }
  return list + '\0';
}

// Describes `dialog` with its filter list, on `file` (its own buffer
// unless another is given).
void DescribeFileDialog(FileDialog &dialog, std::string filter, char *file, const char *extension, DWORD filterIndex) {
  dialog.Filter = std::move(filter);
  OPENFILENAMEA &d = dialog.Description;
  d = OPENFILENAMEA();
  d.lStructSize = sizeof d;
  d.hwndOwner = MainWindow;
  d.lpstrFilter = dialog.Filter.c_str();
  d.nFilterIndex = filterIndex;
  d.lpstrFile = file ? file : dialog.File;
  d.nMaxFile = kPathBufferSize - 1;
  d.lpstrFileTitle = dialog.Title;
  d.nMaxFileTitle = kPathBufferSize - 1;
  d.lpstrInitialDir = dialog.Directory;
  d.lpstrDefExt = extension;
  d.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
}

void DescribeFileDialogs(OpenDocument &document) {
  DescribeFileDialog(document.RequestDialog,
                     FilterList({{"%s (*.tto)%c*.tto%c", IDS_HOST_TO_PC},
                                 {"%s (*.tfr)%c*.tfr%c", IDS_PC_TO_HOST},
                                 {"%s (*.*)%c*.*%c", IDS_FILTER_ALL_FILES}}),
                     document.Path, "tto", 1);
  DescribeFileDialog(PcFileDialog,
                     FilterList({{"%s (*.txt)%c*.txt%c", IDS_FILTER_ASCII_TEXT},
                                 {"%s (*.csv)%c*.csv;*.prn;*.dlm;*.cda%c", IDS_FILTER_BASIC_SEQUENTIAL},
                                 {"%s (*.dif)%c*.dif%c", IDS_FILTER_DIF},
                                 {"%s (*.*)%c*.*%c", IDS_FILTER_ALL_FILES}}),
                     nullptr, nullptr, 4);
  DescribeFileDialog(
      FdfFileDialog,
      FilterList({{"%s (*.fdf)%c*.fdf%c", IDS_FILTER_FILE_DESCRIPTION}, {"%s (*.*)%c*.*%c", IDS_FILTER_ALL_FILES}}),
      nullptr, "fdf", 1);
}

// The transfer options: defaults, the Windows settings, then TARN.INI.
TransferOptions ReadTransferOptions() {
  IntlSettings intl;
  intl.iTime = Intl("iTime");
  intl.sTime = Intl("sTime");
  intl.iDate = Intl("iDate");
  intl.sDate = Intl("sDate");
  intl.sShortDate = Intl("sShortDate");
  intl.sLongDate = Intl("sLongDate");
  intl.sDecimal = Intl("sDecimal");
  TransferOptions options;
  LoadTransferOptions(ProgramProfile, intl, options);
  return options;
}

bool StartupSteps(HINSTANCE instance, ProgramSettings &settings, TransferFunctionClient &client,
                  OpenDocument &document) {
  ScrollNotificationMessage = RegisterWindowMessageA("MyScrollNotificationMsg");
  ProgramInstance = instance;

  Language = Profile("Common", "Language", "US", 3);
  char libraryName[32];
  std::snprintf(libraryName, sizeof libraryName, TARN_LANGUAGE_LIBRARY_FORMAT, Language.c_str());
  char helpName[32];
  std::snprintf(helpName, sizeof helpName, TARN_HELP_FILE_FORMAT, Language.c_str());
  HelpFile = helpName;

  const UINT previousErrorMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  LanguageLibrary = LoadLibraryA(libraryName);
  if (!LanguageLibrary) {
    // The language library holds the texts, so these two are the program's own.
    const uintptr_t code = LoadErrorCode(GetLastError());
    char text[160];
    std::snprintf(text, sizeof text, "Unable to load %s.\r\nReturn code = %d.", libraryName, static_cast<int>(code));
    std::string message = text;
    if (code == 2) message += "\r\nFile not found.";
    MessageBoxA(nullptr, message.c_str(), kProgramTitle, MB_ICONSTOP);
    return false;
  }

  OpenLog(WindowsDirectoryFile("TARNXFR.LOG").c_str(), settings);

  const std::string settingsPath = WindowsDirectoryFile(kSettingsFile);
  OFSTRUCT of = {};
  if (OpenFile(settingsPath.c_str(), &of, OF_EXIST) == HFILE_ERROR) {
    ReportFileError(nullptr, IDS_ERROR_READING_FILE, settingsPath.c_str(), IDS_DOS_ERROR_BASE + of.nErrCode);
    return false;
  }

  IoBufferSize = IoBufferSizeSetting(ProgramProfile);
  IoBufferBlock = IoBufferSize ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, IoBufferSize) : nullptr;
  IoBuffer = IoBufferBlock ? static_cast<uint8_t *>(GlobalLock(IoBufferBlock)) : nullptr;
  if (!IoBuffer) {
    StopBox(LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_ICONEXCLAMATION);
    return false;
  }

  settings.RouterMode = ReadRouterMode(ProgramProfile, kSettingsFile);
  if (settings.RouterMode == 0) return false;

  Win32Loader loader;
  if (!BindProvider(settings.RouterMode, loader, client.Provider)) return false;
  SetErrorMode(previousErrorMode);

  ReadRunSwitches(ProgramProfile, settings);
  if (settings.TraceRecords) {
    OFSTRUCT trace = {};
    RecordTraceFile = OpenFile("rectrace.fts", &trace, OF_CREATE | OF_WRITE);
    if (RecordTraceFile == HFILE_ERROR) {
      ReportFileError(nullptr, IDS_ERROR_WRITING_FILE, "rectrace.fts", IDS_DOS_ERROR_BASE + trace.nErrCode);
      return false;
    }
  }

  if (!StartProvider(client)) return false;

  FilterHook = SetWindowsHookExA(WH_MSGFILTER, FILTERFUNC, nullptr, GetCurrentThreadId());
  if (!FilterHook) return false;

  Ctl3dRegistered = Ctl3dRegister(instance) != FALSE;
  Ctl3dAutoSubclass(instance);

  WindowSetting placement;
  settings.SaveSettings = IsYes(Profile("FTS", "SaveSettings", "Yes", 8));
  const std::string window = Profile("FTS", "Window", "", 80);
  if (!window.empty()) ReadWindowSetting(window, placement);

  MainMenu = LoadMenuA(LanguageLibrary, TARN_MENU_NAME);
  for (int i = 0; i < kRecentFileCount; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "File%d", i + 1);
    RecentFiles.Entries[i] = Profile("FTS", key, "", kPathBufferSize);
  }
  BuildRecentMenu();
  Accelerators = LoadAcceleratorsA(instance, TARN_ACCEL_NAME);

  MainWindow = CreateWindowA("TARNXFR", kProgramTitle, WS_OVERLAPPEDWINDOW, placement.Left, placement.Top,
                             placement.Right - placement.Left, placement.Bottom - placement.Top, nullptr, MainMenu,
                             instance, &document);
  if (!MainWindow) return false;
  ShowWindow(MainWindow, placement.ShowCommand);
  UpdateWindow(MainWindow);

  DescribeFileDialogs(document);
  CurrentOptions = ReadTransferOptions();
  OptionsSupported = true;
  NewDocument();

  if (settings.BatchMode && settings.CommandLine.size() > kMaxPathLength) {
    // Cut, it would name a file the user never gave.
    ShowMessage(MainWindow, PathTooLongText(settings.CommandLine).c_str(), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
  } else if (settings.BatchMode) {
    document.Name(settings.CommandLine.c_str());
    PostMessageA(MainWindow, WM_COMMAND, IDM_READ_REQUEST, 0);
  }
  RegisterGaugeClass(instance);
  return true;
}

}  // namespace

bool Startup(HINSTANCE instance, ProgramSettings &settings, TransferFunctionClient &client, OpenDocument &document) {
  if (StartupSteps(instance, settings, client, document)) return true;
  Shutdown();
  return false;
}

int Shutdown() {
  if (RecordTraceFile != HFILE_ERROR) {
    _lclose(RecordTraceFile);
    RecordTraceFile = HFILE_ERROR;
  }
  CloseLog();
  for (uintptr_t *module : {&Provider.TransferLibrary, &Provider.KvAppc, &Provider.EhnAppc, &Provider.EhnRtrw}) {
    if (IsLoaded(*module)) FreeLibrary(reinterpret_cast<HMODULE>(*module));
    *module = 0;
  }
  Provider = BoundProvider();
  if (LanguageLibrary) FreeLibrary(LanguageLibrary);
  LanguageLibrary = nullptr;
  if (IoBufferBlock) {
    GlobalUnlock(IoBufferBlock);
    GlobalFree(IoBufferBlock);
    IoBufferBlock = nullptr;
  }
  IoBuffer = nullptr;
  if (FilterHook) UnhookWindowsHookEx(FilterHook);
  FilterHook = nullptr;
  if (Ctl3dRegistered) Ctl3dUnregister(ProgramInstance);
  Ctl3dRegistered = false;
  return 0;
}

}  // namespace tarn::program
