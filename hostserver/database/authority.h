// Object authority as the host has it: the user who creates a file owns it
// and holds *ALL; a private authority granted to a user comes next; everyone
// else has the object's public authority. Libraries and files alike.
#ifndef TARN_HOSTSERVER_DATABASE_AUTHORITY_H
#define TARN_HOSTSERVER_DATABASE_AUTHORITY_H

#include <optional>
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

// "LIB" or "LIB/FILE" split; file "" for a library.
void split_object(const std::string &object, std::string *library, std::string *file);

// The authority user (upper case) holds to an object of this owner ("" for
// none) and public authority: *ALL as its owner, else the private authority
// granted to the user, else the public one.
Authority held_authority(const std::string &user, const std::string &owner, const std::optional<Authority> &granted,
                         const std::string &pubaut);

// The refusals of an object whose authority falls short: IWS9819 for a
// library, IWS9818 for a file ("LIB/FILE").
[[noreturn]] void refuse_library(const std::string &library, Authority need, int offset);
[[noreturn]] void refuse_file(const std::string &qualified, Authority need, int offset);

// The grants of a catalogue: each catalogue keeps the facts of its objects
// (owner, public and private authorities) where it keeps the objects, and
// the rules of granting and revoking are these, the same for every one.
// An object is "LIB" or "LIB/FILE".
class AuthorityStore {
 public:
  virtual ~AuthorityStore() = default;
  // user a user id or kPublicUser (the object's public authority). Throw
  // HostError when the object does not exist or the user owns it.
  void grant(const std::string &object, const std::string &user, Authority a);
  // Takes a and every authority above it from the user: *USE or *EXCLUDE
  // leaves no private authority (the public one holds again); for
  // kPublicUser the public authority drops below a (*EXCLUDE at least).
  void revoke(const std::string &object, const std::string &user, Authority a);

 protected:
  struct Facts {
    std::string owner, pubaut;
  };
  // The object's owner and public authority; HostError when it does not exist.
  virtual Facts authority_facts(const std::string &object) = 0;
  virtual std::optional<Authority> private_authority(const std::string &object, const std::string &user) = 0;
  virtual void set_public_authority(const std::string &object, Authority a) = 0;
  // a nullopt: the user holds no private authority any more.
  virtual void set_private_authority(const std::string &object, const std::string &user,
                                     const std::optional<Authority> &a) = 0;
};

}  // namespace tarn::host::db

#endif
