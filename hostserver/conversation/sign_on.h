// Who may allocate: the users file (user ids, each with an optional
// password hash), the hashes (PBKDF2-HMAC-SHA256, salted), and the sign-on
// step of a conversation between ALLOCATE and ALLOCATED.
#ifndef TARN_HOSTSERVER_CONVERSATION_SIGN_ON_H
#define TARN_HOSTSERVER_CONVERSATION_SIGN_ON_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "conversation.h"
#include "host_server.h"

namespace tarn::host {

// A wrong password is answered this long after it came, whatever the time
// its check took.
constexpr int kWrongPasswordDelayMs = 2000;
// PBKDF2 rounds of a new hash; a hash keeps the count it was made with.
constexpr unsigned kPasswordRounds = 600000;

// "pbkdf2-sha256$ROUNDS$SALT$KEY" (salt and key in base64) with a new salt.
std::string hash_password(const std::string &password);
bool valid_password_hash(const std::string &hash);
// Compares in constant time; false for a hash that is not valid.
bool password_matches(const std::string &password, const std::string &hash);

// Reads a users file: one user id a line (compared without regard to case),
// optionally followed by blanks and its password hash; blank lines and
// lines starting with '#' skipped. Ids go into *users (upper case), hashes
// into *passwords by id. False with *error when the file cannot be read or
// a line is neither.
bool load_users(const std::string &path, std::set<std::string> *users, std::map<std::string, std::string> *passwords,
                std::string *error);
// Writes the user's line with this hash (added at the end when the user is
// not in the file; the file is made when there is none), keeping every
// other line. The file is replaced as a whole and readable by its owner only.
bool set_user_password(const std::string &path, const std::string &user, const std::string &hash, std::string *error);

// The user check between ALLOCATE and ALLOCATED. An id in the users file
// without a password is admitted by its id, as before; one with a password,
// or any other id when the PC can sign on, is asked for a user id and
// password, on an encrypted connection only. Returns the ALLOCATED result
// (0, or 2 security error; a wrong password comes back only after
// kWrongPasswordDelayMs) with *user the user admitted, and logs the
// verdict with the PC's address, never a password. With the conversation
// ended (no sign-on in time) the result is 2 and c.ended() is true.
uint16_t verify_sign_on(router::Conversation &c, const router::AllocateFields &fields, const ServerOptions &options,
                        ConversationLog &log, unsigned number, std::string *user);

}  // namespace tarn::host

#endif
