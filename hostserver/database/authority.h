// Object authority as the host has it: the user who creates a file owns it
// and holds *ALL; a private authority granted to a user comes next; everyone
// else has the object's public authority. Libraries and files alike.
#ifndef TARN_HOSTSERVER_DATABASE_AUTHORITY_H
#define TARN_HOSTSERVER_DATABASE_AUTHORITY_H

#include <string>

namespace tarn::host::db {

// In rising order: each holds the rights of those below it.
enum class Authority { kExclude = 0, kUse = 1, kChange = 2, kAll = 3 };

// "*ALL", "*CHANGE", "*USE", "*EXCLUDE" (any case); false for anything else.
bool parse_authority(const std::string &text, Authority *out);
const char *authority_name(Authority a);

// A user id: 1 to 10 letters, digits and _ # @ $ (as ALLOCATE carries it).
bool valid_user_id(const std::string &id);

// The user name that stands for everyone without a private authority.
extern const char kPublicUser[];

}  // namespace tarn::host::db

#endif
