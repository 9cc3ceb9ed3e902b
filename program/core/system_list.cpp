/*
 * Fetches the names of the reachable host systems along one of two paths, chosen by
 * Provider.Bridge. Each path lets the provider fill a fixed buffer and cuts it into strings; a
 * null function pointer counts as the router not running. The list is cleared before the call and
 * again on failure, so names of an earlier call never remain.
 */
#include "system_list.h"

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"
#include "resource_ids.h"
#include "text_format.h"

namespace tarn::program {

namespace {

constexpr size_t kSystemNameLength = 8;
// Room for more systems than a router stand-in names.
constexpr WORD kQueryEntries = 64;

WORD FromBridge(std::vector<std::string> &systems) {
  // 256 bytes of names and a zero byte that ends a full list.
  BYTE names[257] = {};
  const WORD rc = Provider.SysList ? Provider.SysList(names) : TF_RC_ROUTER_NOT_RUNNING;
  if (rc != 0) return rc;
  // Admits 32 names: the last starts at 248, and at 256 the bound fails.
  for (size_t at = 0; at + kSystemNameLength < sizeof names && names[at] != 0; at += kSystemNameLength) {
    std::string name(kSystemNameLength, ' ');
    for (size_t i = 0; i < kSystemNameLength; ++i) name[i] = static_cast<char>(EbcdicToAsciiTable[names[at + i]]);
    systems.push_back(name);
  }
  return 0;
}

WORD FromRouter(HWND owner, std::vector<std::string> &systems) {
  char entries[kQueryEntries * APPC_SYSTEM_ENTRY_SIZE] = {};
  // Goes in as the room available and comes back as the number of entries.
  WORD count = kQueryEntries;
  const WORD rc = Provider.QuerySystems ? Provider.QuerySystems(owner, &count, entries) : TF_RC_ROUTER_NOT_RUNNING;
  if (rc != 0) return rc;
  for (WORD i = 0; i < count && i < kQueryEntries; ++i) {
    const char *entry = entries + i * APPC_SYSTEM_ENTRY_SIZE;
    // An entry may fill its whole width without a zero byte.
    systems.emplace_back(entry, strnlen(entry, APPC_SYSTEM_ENTRY_SIZE));
  }
  return 0;
}

}  // namespace

WORD ListHostSystems(HWND owner, std::vector<std::string> &systems) {
  systems.clear();
  const WORD rc = Provider.Bridge ? FromBridge(systems) : FromRouter(owner, systems);
  if (rc != 0) {
    systems.clear();
    char text[TARN_TEXT_BUFFER_SIZE + 16];
    FormatText<IDS_SYSTEM_LIST_FAILED>(text, sizeof text, static_cast<unsigned>(rc));
    ShowMessage(owner, text, kProgramTitle, MB_ICONSTOP);
  }
  return rc;
}

}  // namespace tarn::program
