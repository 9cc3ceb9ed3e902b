// Prints WIN.INI's [windows] "device" entry, the printer a printed download
// goes to, after the spooler has taken up the system's printers; nothing
// (and exit code 1) when there is none.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

int main() {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  char device[128] = "";
  GetProfileStringA("windows", "device", "", device, sizeof device);
  if (std::string(device).find(',') == std::string::npos) return 1;
  std::printf("%s\n", device);
  return 0;
}
