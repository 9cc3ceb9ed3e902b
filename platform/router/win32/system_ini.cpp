#include "system_ini.h"

#include <windows.h>

namespace tarn::router {

const SystemTable &current_system_table() {
  static SystemTable table;
  static bool present = false;
  static FILETIME time{};
  static DWORD size = 0;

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
    present = true;
    time = info.ftLastWriteTime;
    size = info.nFileSizeLow;
  }
  return table;
}

}  // namespace tarn::router
