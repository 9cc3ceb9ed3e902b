#include "admin.h"

#include <cstdio>

namespace tarn::host {

int admin_command(int, char **) {
  std::fprintf(stderr, "usage: tarnhost serve --db FILE --listen 127.0.0.1:PORT [--level HEX] [--users FILE]\n");
  return 2;
}

}  // namespace tarn::host
