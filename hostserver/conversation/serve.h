#ifndef TARN_HOSTSERVER_CONVERSATION_SERVE_H
#define TARN_HOSTSERVER_CONVERSATION_SERVE_H

namespace tarn::host {

// "tarnhost serve ...": argv[0] is "serve". Returns the exit code.
int serve_command(int argc, char **argv);
// "tarnhost passwd --users FILE USER" (passwd.cpp).
int passwd_command(int argc, char **argv);

}  // namespace tarn::host

#endif
