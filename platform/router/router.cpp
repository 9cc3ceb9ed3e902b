/*
 * Turns the settings file into a table of systems and keeps the conversations opened with them.
 * allocate looks a system up, connects through open, and files the accepted conversation under a
 * new identifier, which find and deallocate then take. Sign-on answers are shared by all
 * allocations to the same system. The conversation table takes no lock, so its callers must not
 * use it from several threads at once.
 */
#include "router.h"

#include <set>

#include "appc_router.h"
#include "net.h"

namespace tarn::router {

// The result points into systems and holds only while that vector is unchanged. Trimming lets a
// blank-padded field match: "hosta   " finds HOSTA.
const SystemEntry *SystemTable::find(const std::string &name) const {
  const std::string wanted = ini::upper(ini::trim(name));
  for (const SystemEntry &e : systems)
    if (ini::upper(e.name) == wanted) return &e;
  return nullptr;
}

std::string SystemTable::default_name() const {
  if (const SystemEntry *e = find(default_system)) return e->name;
  return systems.empty() ? std::string() : systems.front().name;
}

bool parse_system_address(const std::string &value, SystemEntry *entry) {
  std::string address = value;
  // substr stops at the end of a short value, so no length check is needed. "tls:HOSTA:4000" sets
  // tls and leaves "HOSTA:4000" to split.
  entry->tls = ini::upper(address.substr(0, 4)) == "TLS:";
  if (entry->tls) address = ini::trim(address.substr(4));
  // split_address lets port 0 pass, so it is refused here. After false the entry may be partly
  // filled.
  return net::split_address(address, &entry->host, &entry->port) && entry->port != 0;
}

SystemTable system_table_of(const ini::IniFile &file, const std::string &file_name) {
  const char kSystems[] = "Systems";
  SystemTable table;
  std::set<std::string> seen;
  for (const std::string &name : file.keys(kSystems)) {
    // A name is noted before its entry is checked, so an unusable first entry still hides later
    // ones.
    if (!seen.insert(ini::upper(name)).second) continue;  // the first entry of a name counts
    const std::string value = *file.find(kSystems, name);
    std::string reason;
    SystemEntry entry;
    entry.name = name;
    if (name.size() > kAllocateSystemSize || name.find_first_of(" \t") != std::string::npos)
      reason = "a system name has at most 8 characters and no blanks";
    else if (!parse_system_address(value, &entry))
      reason = "\"" + value + "\" is not HOST:PORT";
    if (reason.empty())
      table.systems.push_back(entry);
    else
      table.problems.push_back({file_name, kSystems, name, reason});
  }
  const char kTls[] = "TLS";
  for (const std::string &name : file.keys(kTls)) {
    const std::string value = *file.find(kTls, name);
    tls::Trust trust;
    if (tls::parse_trust(value, &trust))
      table.tls_trust.emplace(ini::upper(name), trust);
    else
      table.problems.push_back({file_name, kTls, name, "\"" + value + "\" is not ca:FILE or sha256:FINGERPRINT"});
  }
  table.default_system = file.get("Router", "Default", "");
  table.user_id = file.get("Router", "UserId", "").substr(0, kAllocateUserSize);
  return table;
}

SystemTable parse_system_table(const std::string &ini_text, const std::string &file_name) {
  return system_table_of(ini::IniFile(ini_text), file_name);
}

// An unreadable file gives an empty table, which allocate answers with kRouterNotRunning.
SystemTable load_system_table(const std::string &path) {
  ini::IniFile file;
  if (!ini::read_ini_file(path, &file)) return SystemTable();
  return system_table_of(file, path);
}

uint16_t ConversationTable::allocate(const SystemTable &systems, const char *system_name, const char *tp_name,
                                     uint32_t *id, const AllocateTimeouts &timeouts) {
  last_error_.clear();
  if (!systems.running()) return kRouterNotRunning;
  if (!system_name || !tp_name || !id) return APPC_BAD_ARGUMENT;
  std::string name;
  // Stops at the NUL or at the full field width, whichever comes first.
  for (size_t i = 0; i < kAllocateSystemSize && system_name[i]; ++i) name += system_name[i];
  const SystemEntry *entry = systems.find(name);
  if (!entry) return kUnknownSystem;
  AllocateFields fields;
  fields.system = ini::trim(name);
  fields.user = systems.user_id;
  for (size_t i = 0; tp_name[i]; ++i) {
    // Tested before the character is added: a name of exactly kMaxTpNameSize passes, and a longer
    // one is refused, not cut.
    if (i == kMaxTpNameSize) return APPC_BAD_ARGUMENT;
    fields.tp.push_back(static_cast<uint8_t>(tp_name[i]));
  }
  if (fields.tp.empty()) return APPC_BAD_ARGUMENT;

  const auto trust = systems.tls_trust.find(ini::upper(entry->name));
  // Decided before connecting, so a system marked for TLS is never contacted without a way to
  // check its certificate.
  if (entry->tls && trust == systems.tls_trust.end()) {
    last_error_ = "no CA file or certificate fingerprint is set for " + entry->name + " in [TLS]";
    return kTlsRefused;
  }
  const std::string key = ini::upper(entry->name);
  bool typed = false;  // the person answered the prompt during this allocate
  // Answers from the remembered sign-on when there is one and asks the person otherwise. The
  // answer is stored at once, before the host has judged it, so that the second attempt below can
  // use it.
  const SignOnPrompt prompt = [this, &key, entry, &typed](SignOnFields *sign_on) {
    const auto known = sign_ons_.find(key);
    if (known != sign_ons_.end()) {
      *sign_on = known->second;
      return true;
    }
    if (!prompt_ || !prompt_(entry->name, sign_on)) return false;
    typed = true;
    sign_ons_[key] = *sign_on;
    return true;
  };
  uint16_t result = APPC_ABENDED;
  std::unique_ptr<Conversation> conversation =
      open(*entry, entry->tls ? &trust->second : nullptr, fields, timeouts, prompt, &result);
  // A host that stopped waiting while the person typed: once more, with
  // what was typed.
  if (result == APPC_ABENDED && typed) {
    // The second attempt finds the answer in sign_ons_, so the person is not asked again. There is
    // no loop, hence no third attempt.
    typed = false;
    conversation = open(*entry, entry->tls ? &trust->second : nullptr, fields, timeouts, prompt, &result);
  }
  if (result != APPC_OK) {
    if (conversation && conversation->sign_on_asked()) sign_ons_.erase(key);  // asked again next time
    if (!conversation) return result;                                         // last_error_ tells why
    if (result == APPC_ABENDED)
      last_error_ = conversation->end_reason();
    else if (result == kAllocateSecurityError)
      last_error_ = conversation->sign_on_asked() ? "sign-on refused" : "user id refused by the host";
    else
      last_error_ = "allocation refused by the host (result " + std::to_string(result) + ")";
    return result;
  }
  last_error_.clear();
  do {
    // Skips 0, which is never a valid identifier, and those still in use: after 4294967295 comes
    // 0, then 1, and 2 if 1 is taken.
    ++last_id_;
  } while (last_id_ == 0 || conversations_.count(last_id_));
  conversations_[last_id_] = std::move(conversation);
  *id = last_id_;
  return APPC_OK;
}

// The socket is local until the conversation takes it over, so a failed connect or TLS setup
// closes it on return. A refused ALLOCATE still returns the conversation, from which allocate
// reads the reason.
std::unique_ptr<Conversation> ConversationTable::open(const SystemEntry &entry, const tls::Trust *trust,
                                                      const AllocateFields &fields, const AllocateTimeouts &timeouts,
                                                      const SignOnPrompt &prompt, uint16_t *result) {
  net::Socket socket = net::connect_tcp(entry.host, entry.port, timeouts.connect_ms, &last_error_);
  if (!socket.valid()) {
    *result = APPC_ABENDED;
    return nullptr;
  }
  if (trust && !tls::connect(socket, entry.host, *trust, timeouts.answer_ms, &last_error_)) {
    *result = kTlsRefused;
    return nullptr;
  }
  auto conversation = std::make_unique<Conversation>(std::move(socket), Conversation::Side::Pc);
  conversation->set_gathering(true, timeouts.gather_wait_ms);
  *result = conversation->allocate(fields, timeouts.answer_ms, prompt);
  return conversation;
}

// The table keeps ownership; the pointer is dead once deallocate has been called for the
// identifier.
Conversation *ConversationTable::find(uint32_t id) {
  const auto it = conversations_.find(id);
  return it == conversations_.end() ? nullptr : it->second.get();
}

uint16_t ConversationTable::deallocate(uint32_t id, uint8_t type) {
  const auto it = conversations_.find(id);
  if (it == conversations_.end()) return APPC_BAD_CONVERSATION;
  // Must come before the erase, which destroys the conversation.
  it->second->deallocate(type);
  conversations_.erase(it);
  return APPC_OK;
}

}  // namespace tarn::router
