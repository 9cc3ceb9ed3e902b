// tarnhost: the AS/400 host transfer server and its administration commands.
#include <cstdio>
#include <cstring>

#include "admin/admin.h"
#include "conversation/serve.h"
#include "tarn_version.h"

// Dispatches on the first argument: serve and passwd get the arguments shifted by one, so their
// argv[0] is the subcommand's name; all else, even no argument, reaches admin_command unshifted.
int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tarnhost " TARN_VERSION_STRING);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) return tarn::host::serve_command(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "passwd") == 0) return tarn::host::passwd_command(argc - 1, argv + 1);
  return tarn::host::admin_command(argc, argv);
}
