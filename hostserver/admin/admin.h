#ifndef TARN_HOSTSERVER_ADMIN_ADMIN_H
#define TARN_HOSTSERVER_ADMIN_ADMIN_H

namespace tarn::host {

// tarnhost's administration commands (everything but "serve"); argv[0] is the
// program name. Returns the exit code.
int admin_command(int argc, char **argv);

}  // namespace tarn::host

#endif
