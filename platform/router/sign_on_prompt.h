// How the router asks for a user id and password when a host wants them:
// on Windows with a sign-on dialog of its own (win32/sign_on_dialog.cpp),
// natively with the prompt the program installs (posix/sign_on_prompt.cpp;
// none installed: no sign-on).
#ifndef TARN_PLATFORM_ROUTER_SIGN_ON_PROMPT_H
#define TARN_PLATFORM_ROUTER_SIGN_ON_PROMPT_H

#include "router.h"

namespace tarn::router {

ConversationTable::Prompt sign_on_prompt();

#ifndef _WIN32
// Replaces the prompt of the native programs; the caller serialises.
void install_sign_on_prompt(ConversationTable::Prompt prompt);
// Why the last Allocate failed, for a person; "" after a success.
std::string last_allocate_error();
#endif

}  // namespace tarn::router

#endif
