#include "router.h"

#include <cctype>
#include <cstdio>

#include "appc_router.h"
#include "ini_text.h"

namespace tarn::router {

const SystemEntry *SystemTable::find(const std::string &name) const {
  const std::string wanted = upper(trim(name));
  for (const SystemEntry &e : systems)
    if (upper(e.name) == wanted) return &e;
  return nullptr;
}

std::string SystemTable::default_name() const {
  if (const SystemEntry *e = find(default_system)) return e->name;
  return systems.empty() ? std::string() : systems.front().name;
}

bool parse_system_address(const std::string &value, SystemEntry *entry) {
  std::string address = value;
  entry->tls = upper(address.substr(0, 4)) == "TLS:";
  if (entry->tls) address = trim(address.substr(4));
  return net::split_address(address, &entry->host, &entry->port) && entry->port != 0;
}

SystemTable parse_system_table(const std::string &ini_text) {
  SystemTable table;
  std::string section;
  size_t pos = 0;
  while (pos < ini_text.size()) {
    size_t end = ini_text.find('\n', pos);
    if (end == std::string::npos) end = ini_text.size();
    const std::string line = trim(ini_text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      section = upper(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (section == "SYSTEMS") {
      SystemEntry entry;
      entry.name = key;
      if (key.empty() || key.size() > 8 || key.find(' ') != std::string::npos) continue;
      if (!parse_system_address(value, &entry)) continue;
      if (table.find(key)) continue;  // the first entry of a name counts
      table.systems.push_back(entry);
    } else if (section == "ROUTER") {
      if (upper(key) == "DEFAULT") table.default_system = value;
      if (upper(key) == "USERID") table.user_id = value.substr(0, kAllocateUserSize);
    } else if (section == "TLS") {
      tls::Trust trust;
      if (tls::parse_trust(value, &trust)) table.tls_trust.emplace(upper(key), trust);
    }
  }
  return table;
}

SystemTable load_system_table(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return SystemTable();
  std::string text;
  char buffer[4096];
  size_t n;
  // A system table is small; anything beyond 1 MB is not one.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20)) text.append(buffer, n);
  std::fclose(f);
  return parse_system_table(text);
}

uint16_t ConversationTable::allocate(const SystemTable &systems, const char *system_name, const char *tp_name,
                                     uint32_t *id, const AllocateTimeouts &timeouts) {
  last_error_.clear();
  if (!systems.running()) return kRouterNotRunning;
  if (!system_name || !tp_name || !id) return APPC_BAD_ARGUMENT;
  std::string name;
  for (size_t i = 0; i < kAllocateSystemSize && system_name[i]; ++i) name += system_name[i];
  const SystemEntry *entry = systems.find(name);
  if (!entry) return kUnknownSystem;
  AllocateFields fields;
  fields.system = trim(name);
  fields.user = systems.user_id;
  for (size_t i = 0; tp_name[i]; ++i) {
    if (i == kMaxTpNameSize) return APPC_BAD_ARGUMENT;
    fields.tp.push_back(static_cast<uint8_t>(tp_name[i]));
  }
  if (fields.tp.empty()) return APPC_BAD_ARGUMENT;

  const auto trust = systems.tls_trust.find(upper(entry->name));
  if (entry->tls && trust == systems.tls_trust.end()) {
    last_error_ = "no CA file or certificate fingerprint is set for " + entry->name + " in [TLS]";
    return kTlsRefused;
  }
  const std::string key = upper(entry->name);
  bool typed = false;  // the person answered the prompt during this allocate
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
    ++last_id_;
  } while (last_id_ == 0 || conversations_.count(last_id_));
  conversations_[last_id_] = std::move(conversation);
  *id = last_id_;
  return APPC_OK;
}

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
  *result = conversation->allocate(fields, timeouts.answer_ms, prompt);
  return conversation;
}

Conversation *ConversationTable::find(uint32_t id) {
  const auto it = conversations_.find(id);
  return it == conversations_.end() ? nullptr : it->second.get();
}

uint16_t ConversationTable::deallocate(uint32_t id, uint8_t type) {
  const auto it = conversations_.find(id);
  if (it == conversations_.end()) return APPC_BAD_CONVERSATION;
  it->second->deallocate(type);
  conversations_.erase(it);
  return APPC_OK;
}

}  // namespace tarn::router
