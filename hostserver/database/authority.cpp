// The authority checks of the catalogue and the administrator's grants.
#include "authority.h"

#include <cctype>

#include "catalogue.h"
#include "host_error.h"

namespace tarn::host::db {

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

Authority lower(Authority a) { return static_cast<Authority>(static_cast<int>(a) - 1); }

// "LIB" or "LIB/FILE" split; file "" for a library.
void split_object(const std::string &object, std::string *library, std::string *file) {
  const size_t slash = object.find('/');
  *library = object.substr(0, slash);
  *file = slash == std::string::npos ? "" : object.substr(slash + 1);
}

}  // namespace

bool valid_user_id(const std::string &id) {
  constexpr size_t kMaxUserId = 10;
  if (id.empty() || id.size() > kMaxUserId) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '@' && c != '$') return false;
  return true;
}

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

void Catalogue::check_authority_of(const std::string &user) {
  checking_ = true;
  user_ = upper(user);
}

Authority Catalogue::authority_of(const std::string &object, const std::string &owner, const std::string &pubaut) {
  if (!checking_) return Authority::kAll;
  if (!owner.empty() && owner == user_) return Authority::kAll;
  Authority a = Authority::kExclude;
  Stmt s(db_, "SELECT authority FROM tarn_authority WHERE object = ? AND user = ?");
  s.bind(1, object).bind(2, user_);
  if (s.step() && parse_authority(s.text(0), &a)) return a;
  return parse_authority(pubaut, &a) ? a : Authority::kExclude;
}

Authority Catalogue::authority(const Library &library) {
  return authority_of(library.name, library.owner, library.pubaut);
}

Authority Catalogue::authority(const FileInfo &file) { return authority_of(file.qualified(), file.owner, file.pubaut); }

void Catalogue::require_library(const std::string &name, Authority need, int offset) {
  if (!checking_) return;
  const std::optional<Library> lib = library(name);
  if (lib && authority(*lib) >= need) return;
  throw HostError("IWS9819 Not authorized to library " + name + ": " + authority_name(need) + " authority needed.",
                  offset);
}

void Catalogue::require(const FileInfo &file, Authority need, int offset) {
  if (!checking_) return;
  require_library(file.library, Authority::kUse, offset);
  if (authority(file) >= need) return;
  throw HostError(
      "IWS9818 Not authorized to file " + file.qualified() + ": " + authority_name(need) + " authority needed.",
      offset);
}

void Catalogue::grant(const std::string &object, const std::string &user, Authority a) {
  std::string lib, name;
  split_object(object, &lib, &name);
  const std::optional<Library> l = library(lib);
  if (!l) throw HostError("library " + lib + " not found");
  const std::optional<FileInfo> f = name.empty() ? std::nullopt : file(lib, name);
  if (!name.empty() && !f) throw HostError("file " + object + " not found");
  if (user == kPublicUser) {
    Stmt s(db_, name.empty() ? "UPDATE tarn_library SET pubaut = ? WHERE id = ?"
                             : "UPDATE tarn_file SET pubaut = ? WHERE id = ?");
    s.bind(1, std::string(authority_name(a))).bind(2, name.empty() ? l->id : f->id).run();
    return;
  }
  if (user == (name.empty() ? l->owner : f->owner)) throw HostError(user + " owns " + object + " and holds *ALL");
  Stmt s(db_, "INSERT OR REPLACE INTO tarn_authority(object, user, authority) VALUES(?, ?, ?)");
  s.bind(1, object).bind(2, user).bind(3, std::string(authority_name(a))).run();
}

void Catalogue::revoke(const std::string &object, const std::string &user, Authority a) {
  std::string lib, name;
  split_object(object, &lib, &name);
  const std::optional<Library> l = library(lib);
  if (!l) throw HostError("library " + lib + " not found");
  const std::optional<FileInfo> f = name.empty() ? std::nullopt : file(lib, name);
  if (!name.empty() && !f) throw HostError("file " + object + " not found");
  const bool is_public = user == kPublicUser;
  Authority held = Authority::kExclude;
  if (is_public) {
    parse_authority(name.empty() ? l->pubaut : f->pubaut, &held);
  } else {
    if (user == (name.empty() ? l->owner : f->owner)) throw HostError(user + " owns " + object + " and holds *ALL");
    Stmt s(db_, "SELECT authority FROM tarn_authority WHERE object = ? AND user = ?");
    s.bind(1, object).bind(2, user);
    if (!s.step() || !parse_authority(s.text(0), &held)) return;  // nothing to take
  }
  if (held < a) return;
  const Authority left = a == Authority::kExclude ? Authority::kExclude : lower(a);
  if (is_public) {
    grant(object, user, left);
  } else if (left < Authority::kUse) {
    Stmt(db_, "DELETE FROM tarn_authority WHERE object = ? AND user = ?").bind(1, object).bind(2, user).run();
  } else {
    grant(object, user, left);
  }
}

}  // namespace tarn::host::db
