/*
 * Makes and checks password hashes, reads and rewrites the users file, and decides whether a PC's
 * conversation is accepted. Hashes read back go through parse_hash(), so a hash that load_users()
 * takes is one that password_matches() can work with. Ids are compared in upper case: load_users()
 * stores them so, and verify_sign_on() converts the PC's ids before it looks them up in
 * ServerOptions. verify_sign_on() first tries to decide from the ALLOCATE fields alone and waits
 * for a password only when they do not settle it.
 */
#include "sign_on.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "host_conversation.h"

namespace tarn::host {
namespace {

// The first part of a stored hash. parse_hash() refuses any other value, so changing it would make
// the hashes in existing users files invalid.
constexpr char kScheme[] = "pbkdf2-sha256";
constexpr size_t kSaltSize = 16;
constexpr size_t kKeySize = 32;
// A count beyond this is not one this server made, and would stall it.
constexpr unsigned long kMaxRounds = 100000000;

std::string base64(const std::vector<uint8_t> &bytes) {
  // A salt of 16 bytes needs 4 * ((16 + 2) / 3) = 24 characters. The one more is for the NUL that
  // EVP_EncodeBlock writes, which the resize below drops.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[0]), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool unbase64(const std::string &text, std::vector<uint8_t> *bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  bytes->assign(text.size() / 4 * 3, 0);
  const int n = EVP_DecodeBlock(bytes->data(), reinterpret_cast<const unsigned char *>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts whole groups of three: the 24 characters of a 16-byte salt end in "=="
  // and give n = 18, and the two '=' bring the size back to 16.
  size_t size = static_cast<size_t>(n);
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;  // padding decodes as zeros
  bytes->resize(size);
  return true;
}

struct ParsedHash {
  unsigned long rounds = 0;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> key;
};

// Splits at every '$' and wants exactly four parts, so a '$' too many, even at the very end, makes
// the hash invalid. Base64 has no '$', which keeps the split unambiguous. On false, *parsed may be
// partly filled.
bool parse_hash(const std::string &hash, ParsedHash *parsed) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t dollar = hash.find('$', from);
    parts.push_back(hash.substr(from, dollar == std::string::npos ? std::string::npos : dollar - from));
    if (dollar == std::string::npos) break;
    from = dollar + 1;
  }
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  // Digits only, because strtoul would also take a sign or leading blanks. Nine digits fit an
  // unsigned long of any size: 999999999 gets past here and is then refused by kMaxRounds.
  if (parts[1].empty() || parts[1].size() > 9 || parts[1].find_first_not_of("0123456789") != std::string::npos)
    return false;
  parsed->rounds = std::strtoul(parts[1].c_str(), nullptr, 10);
  // kMaxRounds also keeps the count within the int that derive() casts it to.
  return parsed->rounds >= 1 && parsed->rounds <= kMaxRounds && unbase64(parts[2], &parsed->salt) &&
         !parsed->salt.empty() && unbase64(parts[3], &parsed->key) && parsed->key.size() == kKeySize;
}

// An empty key means that the derivation failed. hash_password() then returns an empty string, and
// password_matches() finds the sizes different, since a parsed key has kKeySize bytes.
std::vector<uint8_t> derive(const std::string &password, const std::vector<uint8_t> &salt, unsigned long rounds) {
  std::vector<uint8_t> key(kKeySize);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        static_cast<int>(rounds), EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1)
    key.clear();
  return key;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Blanks and tabs are not accepted, so the first of them on a line of the users file ends the id.
bool valid_user_id(const std::string &id) {
  if (id.empty() || id.size() > router::kAllocateUserSize) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '@' && c != '$') return false;
  return true;
}

std::string trim(const std::string &line) {
  size_t b = 0, e = line.size();
  while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
  return line.substr(b, e - b);
}

// A line of the users file: its id and hash ("" when none); false when it is
// no user line.
bool split_user_line(const std::string &text, std::string *id, std::string *hash) {
  const size_t blank = text.find_first_of(" \t");
  *id = text.substr(0, blank);
  *hash = blank == std::string::npos ? std::string() : trim(text.substr(blank));
  return valid_user_id(*id) && (hash->empty() || valid_password_hash(*hash));
}

}  // namespace

// Returns an empty string when no random salt or no key could be made, so check the result before
// storing it. The same password gives a different string at each call, as the salt is new.
std::string hash_password(const std::string &password) {
  std::vector<uint8_t> salt(kSaltSize);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return std::string();
  const std::vector<uint8_t> key = derive(password, salt, kPasswordRounds);
  if (key.empty()) return std::string();
  return std::string(kScheme) + "$" + std::to_string(kPasswordRounds) + "$" + base64(salt) + "$" + base64(key);
}

bool valid_password_hash(const std::string &hash) {
  ParsedHash parsed;
  return parse_hash(hash, &parsed);
}

bool password_matches(const std::string &password, const std::string &hash) {
  ParsedHash parsed;
  if (!parse_hash(hash, &parsed)) return false;
  std::vector<uint8_t> key = derive(password, parsed.salt, parsed.rounds);
  const bool same = key.size() == parsed.key.size() && CRYPTO_memcmp(key.data(), parsed.key.data(), key.size()) == 0;
  // OPENSSL_cleanse rather than a plain fill, which could be optimized away just before the vector
  // is freed.
  OPENSSL_cleanse(key.data(), key.size());
  return same;
}

bool load_users(const std::string &path, std::set<std::string> *users, std::map<std::string, std::string> *passwords,
                std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the users file " + path;
    return false;
  }
  std::string line;
  // Skipped lines are counted too, so the number in an error is the one an editor shows. After an
  // error the entries of the lines before it stay in *users and *passwords.
  for (unsigned number = 1; std::getline(in, line); ++number) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::string id, hash;
    if (!split_user_line(text, &id, &hash)) {
      *error = path + ":" + std::to_string(number) + ": not a user id, or a user id and its password hash";
      return false;
    }
    users->insert(upper(id));
    // Of two hashes for one id the later wins, but a later line without a hash leaves the earlier
    // one in force.
    if (!hash.empty()) (*passwords)[upper(id)] = hash;
  }
  return true;
}

bool set_user_password(const std::string &path, const std::string &user, const std::string &hash, std::string *error) {
  if (!valid_user_id(user)) {
    *error = "not a user id: " + user;
    return false;
  }
  std::vector<std::string> lines;
  bool found = false;
  {
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
      const std::string text = trim(line);
      std::string id, old_hash;
      // Lines that are no valid user line fail this test and are copied as they are.
      if (!text.empty() && text[0] != '#' && split_user_line(text, &id, &old_hash) && upper(id) == upper(user)) {
        if (found) continue;  // one line per user
        line = id + " " + hash;
        found = true;
      }
      lines.push_back(line);
    }
  }
  if (!found) lines.push_back(user + " " + hash);
  const std::string temporary = path + ".new";
  // The mask gives a newly made file mode 0600. It belongs to the whole process, so it is put back
  // right after the open.
  const mode_t old_mask = umask(077);
  std::FILE *f = std::fopen(temporary.c_str(), "w");
  umask(old_mask);
  if (!f) {
    *error = "cannot write " + temporary;
    return false;
  }
  for (const std::string &line : lines) std::fprintf(f, "%s\n", line.c_str());
  // The data must be on disk before the rename: then the path names either the old file or the
  // complete new one.
  const bool written = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

uint16_t verify_sign_on(router::Conversation &c, const router::AllocateFields &fields, const ServerOptions &options,
                        ConversationLog &log, unsigned number, std::string *user) {
  *user = fields.user;
  if (!options.check_users) return router::kAllocateAccepted;
  const std::string id = upper(fields.user);
  const bool listed = options.users.count(id) > 0;
  // A listed id without a password needs neither encryption nor a sign-on. A listed id that gets
  // past this line has a password.
  if (listed && !options.passwords.count(id)) return router::kAllocateAccepted;
  const std::string from = c.transport().peer_address();
  // An unlisted id may go on when a sign-on is possible, because the user can still give a listed
  // id there.
  if (!listed && !(c.secured() && (fields.flags & router::kAllocateCanSignOn))) {
    log.write(number, "user '" + printable(fields.user) + "' from " + from + " refused: not in the users file");
    return router::kAllocateSecurityError;
  }
  if (!c.secured()) {
    log.write(number, "user '" + printable(fields.user) + "' from " + from +
                          " refused: a password is needed and the connection is not encrypted");
    return router::kAllocateSecurityError;
  }
  if (!(fields.flags & router::kAllocateCanSignOn)) {
    log.write(number, "user '" + printable(fields.user) + "' from " + from +
                          " refused: a password is needed and the PC cannot give one");
    return router::kAllocateSecurityError;
  }
  router::SignOnFields sign_on;
  if (!c.await_sign_on(&sign_on, options.login_timeout_ms)) {
    log.write(number, "sign-on from " + from + " failed: " + c.end_reason());
    return router::kAllocateSecurityError;
  }
  const auto started = std::chrono::steady_clock::now();
  // From here the id of the sign-on counts, which may differ from the one in ALLOCATE.
  const std::string signed_id = upper(sign_on.user);
  const auto hash = options.passwords.find(signed_id);
  const bool known = options.users.count(signed_id) > 0;
  // A user without a password is admitted by the id alone, whatever was typed.
  const bool right = known && (hash == options.passwords.end() || password_matches(sign_on.password, hash->second));
  OPENSSL_cleanse(&sign_on.password[0], sign_on.password.size());
  if (!right) {
    // Measured from the arrival of the sign-on: a check of 400 ms is followed by 1600 ms of sleep.
    // An unknown id waits as long and gets the same result as a wrong password; only the log tells
    // them apart.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(kWrongPasswordDelayMs));
    log.write(number, "sign-on of user '" + printable(sign_on.user) + "' from " + from +
                          " refused: " + (known ? "wrong password" : "not in the users file"));
    return router::kAllocateSecurityError;
  }
  log.write(number, "sign-on of user '" + printable(sign_on.user) + "' from " + from + " accepted");
  *user = sign_on.user;
  return router::kAllocateAccepted;
}

}  // namespace tarn::host
