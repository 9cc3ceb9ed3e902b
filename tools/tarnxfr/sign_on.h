// Where tarnxfr takes the password from when a host asks for one: a file
// only its owner can read (--password-file), an environment variable
// (--password-env), or else a prompt on the terminal.
#ifndef TARN_TOOLS_TARNXFR_SIGN_ON_H
#define TARN_TOOLS_TARNXFR_SIGN_ON_H

#include <string>

#include "command_line.h"

namespace tarn::tarnxfr {

// Installs the router's sign-on prompt; false with the reason in `error`
// when the file or variable named cannot be used.
bool InstallSignOn(const Arguments &line, std::string &error);

}  // namespace tarn::tarnxfr

#endif
