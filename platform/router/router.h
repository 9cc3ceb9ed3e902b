// The PC side of the router: the systems it can reach (EHNAPPC.INI) and the
// table of its conversations by identifier.
#ifndef TARN_PLATFORM_ROUTER_ROUTER_H
#define TARN_PLATFORM_ROUTER_ROUTER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversation.h"
#include "ini_file.h"
#include "tls.h"

namespace tarn::router {

// Allocate results of this side, beside the host's ALLOCATED results 1-4
// and 70 (no connection or no answer).
constexpr uint16_t kUnknownSystem = 52;     // the name is not in the system table
constexpr uint16_t kRouterNotRunning = 53;  // no system table
constexpr uint16_t kTlsRefused = 54;        // TLS could not be set up, or the host's certificate was not accepted

struct SystemEntry {
  std::string name;  // at most 8 characters
  std::string host;
  uint16_t port = 0;
  bool tls = false;  // reached over TLS only
};

// The address of a [Systems] entry: HOST:PORT, or tls:HOST:PORT for a system
// reached over TLS; false when malformed.
bool parse_system_address(const std::string &value, SystemEntry *entry);

struct SystemTable {
  std::vector<SystemEntry> systems;
  std::string default_system;  // [Router] Default as written
  std::string user_id;         // [Router] UserId, at most 10 characters
  // The [Systems] entries that name no usable system, for the reader to
  // report: they are not in `systems`.
  std::vector<ini::SettingProblem> problems;
  // [TLS] NAME=ca:FILE or NAME=sha256:FINGERPRINT, by upper-case system name.
  std::map<std::string, tls::Trust> tls_trust;

  // The router counts as running when at least one system is reachable.
  bool running() const { return !systems.empty(); }
  // Names compare without regard to case; trailing blanks do not count.
  const SystemEntry *find(const std::string &name) const;
  // Default when it names a system, else the first system; "" when none.
  std::string default_name() const;
};

// The address of a system entry ("HOST:PORT" or "tls:HOST:PORT", port
// 1-65535) into `entry`; false when it is not one.
bool parse_system_address(const std::string &value, SystemEntry *entry);

// The table of an EHNAPPC.INI: [Systems] NAME=HOST:PORT or NAME=tls:HOST:PORT
// entries (names of at most 8 characters without blanks), [Router] Default=
// and UserId=, [TLS] NAME=TRUST. Entries that cannot be used are listed in
// `problems`, under `file_name`.
SystemTable system_table_of(const ini::IniFile &file, const std::string &file_name);
SystemTable parse_system_table(const std::string &ini_text, const std::string &file_name = "EHNAPPC.INI");
// Reads and parses a file, its problems under its path; an empty table when
// it cannot be read.
SystemTable load_system_table(const std::string &path);

struct AllocateTimeouts {
  int connect_ms = 10000;
  int answer_ms = 30000;
  int gather_wait_ms = kGatherWaitMs;  // of the PC's sends (Conversation::set_gathering)
};

class ConversationTable {
 public:
  // Connects to the named system (a field of up to 8 characters, blank
  // padded, NUL-terminated), over TLS when the system is marked so, sends
  // ALLOCATE with the transaction program name (NUL-terminated) and the
  // table's user id, and on acceptance writes a new nonzero identifier.
  // Returns 0, the host's ALLOCATED result, kUnknownSystem,
  // kRouterNotRunning, kTlsRefused, 51 for bad arguments, or 70 when the
  // host could not be reached.
  uint16_t allocate(const SystemTable &systems, const char *system_name, const char *tp_name, uint32_t *id,
                    const AllocateTimeouts &timeouts = AllocateTimeouts());
  // Why the last allocate failed, for a person; "" after a success.
  const std::string &last_error() const { return last_error_; }
  // Asks for the user id and password when a host wants them; the system
  // name comes first. What it gives is kept for the system until the
  // program ends or the host refuses it.
  using Prompt = std::function<bool(const std::string &system, SignOnFields *fields)>;
  void set_sign_on_prompt(Prompt prompt) { prompt_ = std::move(prompt); }
  // The conversation of an identifier; null when there is none.
  Conversation *find(uint32_t id);
  // Deallocates and forgets the conversation; 50 when the identifier is unknown.
  uint16_t deallocate(uint32_t id, uint8_t type);
  size_t size() const { return conversations_.size(); }

 private:
  // Connects (over TLS with trust), sends ALLOCATE and answers a sign-on;
  // null when no connection came about (*result and last_error_ say why).
  std::unique_ptr<Conversation> open(const SystemEntry &entry, const tls::Trust *trust, const AllocateFields &fields,
                                     const AllocateTimeouts &timeouts, const SignOnPrompt &prompt, uint16_t *result);

  std::map<uint32_t, std::unique_ptr<Conversation>> conversations_;
  uint32_t last_id_ = 0;
  std::string last_error_;
  Prompt prompt_;
  std::map<std::string, SignOnFields> sign_ons_;  // by upper-case system name
};

}  // namespace tarn::router

#endif
