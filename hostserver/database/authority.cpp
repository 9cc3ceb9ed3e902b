// The authority checks of the catalogue and the administrator's grants.
#include "authority.h"

#include <cctype>

#include "catalogue.h"
#include "host_error.h"

namespace tarn::host::db {

// The asterisk keeps this name apart from real users: valid_user_id refuses it, so no valid id can
// equal "*PUBLIC".
const char kPublicUser[] = "*PUBLIC";

namespace {

struct Named {
  Authority authority;
  const char *name;
};
const Named kNames[] = {{Authority::kExclude, "*EXCLUDE"},
                        {Authority::kUse, "*USE"},
                        {Authority::kChange, "*CHANGE"},
                        {Authority::kAll, "*ALL"}};

// The next authority down, as *ALL (3) to *CHANGE (2). The argument must be above kExclude, since
// 0 - 1 names no enumerator; revoke tests for that first.
Authority lower(Authority a) { return static_cast<Authority>(static_cast<int>(a) - 1); }

}  // namespace

// "LIB/FILE" gives "LIB" and "FILE"; "LIB" has no slash, so substr runs to the end and file
// becomes "". The cut is at the first slash: "A/B/C" gives "A" and "B/C".
void split_object(const std::string &object, std::string *library, std::string *file) {
  const size_t slash = object.find('/');
  *library = object.substr(0, slash);
  *file = slash == std::string::npos ? "" : object.substr(slash + 1);
}

bool valid_user_id(const std::string &id) {
  constexpr size_t kMaxUserId = 10;
  if (id.empty() || id.size() > kMaxUserId) return false;
  // The cast matters because isalnum is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '@' && c != '$') return false;
  return true;
}

// On failure *out stays untouched; held_authority and revoke rely on that or on the result to fall
// back to *EXCLUDE.
bool parse_authority(const std::string &text, Authority *out) {
  const std::string t = upper(text);
  for (const Named &n : kNames)
    if (t == n.name) {
      *out = n.authority;
      return true;
    }
  return false;
}

const char *authority_name(Authority a) {
  for (const Named &n : kNames)
    if (n.authority == a) return n.name;
  return "*EXCLUDE";
}

Authority held_authority(const std::string &user, const std::string &owner, const std::optional<Authority> &granted,
                         const std::string &pubaut) {
  if (!owner.empty() && owner == user) return Authority::kAll;
  // A private authority wins even when it is lower: *EXCLUDE granted to a user shuts that user out
  // of an object whose public authority is *ALL.
  if (granted) return *granted;
  Authority a = Authority::kExclude;
  return parse_authority(pubaut, &a) ? a : Authority::kExclude;
}

void refuse_library(const std::string &library, Authority need, int offset) {
  throw HostError("IWS9819 Not authorized to library " + library + ": " + authority_name(need) + " authority needed.",
                  offset);
}

void refuse_file(const std::string &qualified, Authority need, int offset) {
  throw HostError("IWS9818 Not authorized to file " + qualified + ": " + authority_name(need) + " authority needed.",
                  offset);
}

void AuthorityStore::grant(const std::string &object, const std::string &user, Authority a) {
  // Looked up before anything else, so a missing object throws here and the setters below can
  // count on its existence.
  const Facts facts = authority_facts(object);
  if (user == kPublicUser) return set_public_authority(object, a);
  if (user == facts.owner) throw HostError(user + " owns " + object + " and holds *ALL");
  // Replaces what the user held rather than adding to it: granting *USE to a holder of *CHANGE
  // lowers that user to *USE.
  set_private_authority(object, user, a);
}

void AuthorityStore::revoke(const std::string &object, const std::string &user, Authority a) {
  const Facts facts = authority_facts(object);
  const bool is_public = user == kPublicUser;
  Authority held = Authority::kExclude;
  if (is_public) {
    parse_authority(facts.pubaut, &held);
  } else {
    if (user == facts.owner) throw HostError(user + " owns " + object + " and holds *ALL");
    const std::optional<Authority> granted = private_authority(object, user);
    if (!granted) return;  // nothing to take
    held = *granted;
  }
  // Taking more than is held changes nothing: revoking *ALL from a holder of *CHANGE leaves
  // *CHANGE.
  if (held < a) return;
  // With *ALL held, revoking *CHANGE (2) leaves *USE (1), and revoking *USE leaves *EXCLUDE (0).
  const Authority left = a == Authority::kExclude ? Authority::kExclude : lower(a);
  // The public authority is a column of the object and must keep a value, so it can end at
  // *EXCLUDE. A private one ending there is deleted instead; a stored *EXCLUDE would go on
  // overriding the public authority.
  if (is_public)
    set_public_authority(object, left);
  else
    set_private_authority(object, user, left < Authority::kUse ? std::nullopt : std::optional<Authority>(left));
}

void Catalogue::check_authority_of(const std::string &user) {
  checking_ = true;
  user_ = upper(user);
}

// The grants are read from the database at each call, so a grant or revoke counts from the next
// check on.
Authority Catalogue::authority_of(const std::string &object, const std::string &owner, const std::string &pubaut) {
  if (!checking_) return Authority::kAll;
  return held_authority(user_, owner, private_authority(object, user_), pubaut);
}

Authority Catalogue::authority(const Library &library) {
  return authority_of(library.name, library.owner, library.pubaut);
}

Authority Catalogue::authority(const FileInfo &file) { return authority_of(file.qualified(), file.owner, file.pubaut); }

// With checking on, a library that does not exist gets the same refusal as one the user may not
// use. With checking off, it passes here unnoticed.
void Catalogue::require_library(const std::string &name, Authority need, int offset) {
  if (!checking_) return;
  const std::optional<Library> lib = library(name);
  if (lib && authority(*lib) >= need) return;
  refuse_library(name, need, offset);
}

void Catalogue::require(const FileInfo &file, Authority need, int offset) {
  if (!checking_) return;
  require_library(file.library, Authority::kUse, offset);
  if (authority(file) >= need) return;
  refuse_file(file.qualified(), need, offset);
}

AuthorityStore::Facts Catalogue::authority_facts(const std::string &object) {
  std::string lib, name;
  split_object(object, &lib, &name);
  const std::optional<Library> l = library(lib);
  if (!l) throw HostError("library " + lib + " not found");
  if (name.empty()) return {l->owner, l->pubaut};
  const std::optional<FileInfo> f = file(lib, name);
  if (!f) throw HostError("file " + object + " not found");
  return {f->owner, f->pubaut};
}

// Stored text that parse_authority does not know counts as no private authority, which leaves the
// public one to decide.
std::optional<Authority> Catalogue::private_authority(const std::string &object, const std::string &user) {
  Authority a = Authority::kExclude;
  Stmt s(db_, "SELECT authority FROM tarn_authority WHERE object = ? AND user = ?");
  s.bind(1, object).bind(2, user);
  if (s.step() && parse_authority(s.text(0), &a)) return a;
  return std::nullopt;
}

void Catalogue::set_public_authority(const std::string &object, Authority a) {
  std::string lib, name;
  split_object(object, &lib, &name);
  // Both lookups are dereferenced untested. The object must exist, which grant and revoke ensure
  // by calling authority_facts first.
  const int64_t id = name.empty() ? library(lib)->id : file(lib, name)->id;
  Stmt s(db_, name.empty() ? "UPDATE tarn_library SET pubaut = ? WHERE id = ?"
                           : "UPDATE tarn_file SET pubaut = ? WHERE id = ?");
  s.bind(1, std::string(authority_name(a))).bind(2, id).run();
}

void Catalogue::set_private_authority(const std::string &object, const std::string &user,
                                      const std::optional<Authority> &a) {
  if (!a) {
    Stmt(db_, "DELETE FROM tarn_authority WHERE object = ? AND user = ?").bind(1, object).bind(2, user).run();
    return;
  }
  // The primary key (object, user) makes REPLACE overwrite an earlier grant, so a user has at most
  // one row for an object.
  Stmt s(db_, "INSERT OR REPLACE INTO tarn_authority(object, user, authority) VALUES(?, ?, ?)");
  s.bind(1, object).bind(2, user).bind(3, std::string(authority_name(*a))).run();
}

}  // namespace tarn::host::db
