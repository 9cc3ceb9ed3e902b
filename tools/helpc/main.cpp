// helpc: the help compiler. Reads help sources in our topic format and
// writes a Windows Help 3.1 file, and with --html the same help as web pages.
//   helpc -o FILE.HLP [--pictures DIR] [--html DIR] SOURCE...
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "compile.h"

int main(int argc, char **argv) {
  tarn::helpc::CompileRequest request;
  request.PictureFolder = ".";
  bool understood = true;
  for (int i = 1; i < argc && understood; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!strcmp(argv[i], "-o") && hasValue)
      request.HelpFile = argv[++i];
    else if (!strcmp(argv[i], "--pictures") && hasValue)
      request.PictureFolder = argv[++i];
    else if (!strcmp(argv[i], "--html") && hasValue)
      request.HtmlFolder = argv[++i];
    else if (argv[i][0] == '-')
      understood = false;
    else
      request.Sources.push_back(argv[i]);
  }
  if (!understood || request.HelpFile.empty() || request.Sources.empty()) {
    std::cerr << "usage: helpc -o FILE.HLP [--pictures DIR] [--html DIR] SOURCE...\n";
    return 2;
  }
  // A reproducible build names its time; otherwise the file gets now.
  const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
  request.Generated = static_cast<uint32_t>(epoch ? std::strtoul(epoch, nullptr, 10) : std::time(nullptr));
  std::string message;
  if (!tarn::helpc::CompileHelp(request, message)) {
    std::cerr << "helpc: " << message << "\n";
    return 1;
  }
  return 0;
}
