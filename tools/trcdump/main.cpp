// trcdump: prints a call trace of the tracing build of HOSTXFR as text.
//
//   trcdump [--reverse] FILE
//   trcdump --version
//
// Exit code 0 for a whole trace, 1 when it ends in a damaged record or holds
// a record with a damaged marker or data length, 2 when
// the file cannot be read or the command line is wrong.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "tarn_version.h"
#include "trace_print.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "trcdump " TARN_VERSION_STRING "\n";
    return 0;
  }
  bool reverse = false;
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reverse") == 0) {
      reverse = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path) {
    std::cerr << "usage: trcdump [--reverse] FILE\n"
                 "       trcdump --version\n"
                 "Prints a call trace (hostxfr.trc) as text, from the first record or, with\n"
                 "--reverse, from the last.\n";
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "trcdump: cannot open " << path << ": " << std::strerror(errno) << '\n';
    return 2;
  }
  const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    std::cerr << "trcdump: cannot read " << path << '\n';
    return 2;
  }
  return tarn::trcdump::PrintTrace(file, reverse, std::cout) ? 0 : 1;
}
