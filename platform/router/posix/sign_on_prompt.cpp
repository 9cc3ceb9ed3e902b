/*
 * Keeps one sign-on prompt for the whole process: installing replaces it, and each reader gets a
 * copy.
 */
#include "sign_on_prompt.h"

#include <utility>

namespace tarn::router {
namespace {

ConversationTable::Prompt InstalledPrompt;

}  // namespace

ConversationTable::Prompt sign_on_prompt() { return InstalledPrompt; }

void install_sign_on_prompt(ConversationTable::Prompt prompt) { InstalledPrompt = std::move(prompt); }

}  // namespace tarn::router
