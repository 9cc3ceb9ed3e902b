#include "system_ini.h"

#include <windows.h>

namespace tarn::router {

// Every router call asks for the table, many per record of a transfer.
// Looking at the file is a round trip to the file system, so it is looked
// at most once a tick (about 16 ms); a changed file is read again.
const SystemTable &current_system_table() {
  static SystemTable table;
  static bool present = false;
  static FILETIME time{};
  static DWORD size = 0;
  static DWORD lastLook = 0;
  const DWORD now = GetTickCount();
  if (present && now == lastLook) return table;
  lastLook = now;

  char dir[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    table = SystemTable();
    present = false;
    return table;
  }
  const std::string path = std::string(dir) + "\\EHNAPPC.INI";
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) {
    table = SystemTable();
    present = false;
    return table;
  }
  if (!present || CompareFileTime(&info.ftLastWriteTime, &time) != 0 || info.nFileSizeLow != size) {
    table = load_system_table(path);
    // A library has no window of its own: entries it cannot use are told
    // to the debug output each time the file is read.
    for (const ini::SettingProblem &problem : table.problems)
      OutputDebugStringA(("EHNAPPC: " + ini::describe(problem) + "\n").c_str());
    present = true;
    time = info.ftLastWriteTime;
    size = info.nFileSizeLow;
  }
  return table;
}

}  // namespace tarn::router
