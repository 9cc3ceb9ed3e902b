/*
 * Answers the provider binding's loads and look-ups from two fixed tables, so nothing is read from
 * disk: a library name gives a module number, and that number with an entry name gives the address
 * of a linked-in function. Transfer Function calls pass through a wrapper that keeps their failing
 * return code in one variable. The caller clears it with ForgetFailures before a transfer and
 * reads LastFailure afterwards to choose the exit status.
 */
#include "linked_provider.h"

#include <cstring>

#include "appc_router.h"
#include "core_platform.h"
#include "messages.h"
#include "program_state.h"
#include "transfer_function.h"

extern "C" {
const BYTE *WINAPI EHNDT_GetEBCDICToASCIITable(HWND);
const BYTE *WINAPI EHNDT_GetASCIIToEBCDICTable(HWND);
}

namespace tarn::tarnxfr {

namespace {

// A later failure overwrites it and a success leaves it alone, so the code outlives calls that
// succeed after the failure.
WORD Failure = 0;

WORD WINAPI NotedTransferFunction(HWND window, TF_WAIT_HOOK hook, DWORD *conversation, BYTE function, char *buffer,
                                  WORD bufferLength, WORD requestLength, const char *system, BYTE conversion,
                                  char **returnAddress, WORD *returnLength, WORD *returnCodeSecond) {
  const WORD rc = EHNTF_STF(window, hook, conversation, function, buffer, bufferLength, requestLength, system,
                            conversion, returnAddress, returnLength, returnCodeSecond);
  // Ending calls clean up after a failure; noting their codes would hide the one that explains it.
  // If a connect fails and TF_END_ALL then fails too, the connect's code stays.
  const bool ending = function == TF_END_CONVERSATION || function == TF_END_ALL;
  if (!ending && rc != TF_RC_OK && rc != TF_RC_END_OF_DATA && rc != TF_RC_HOST_WARNING &&
      rc != TF_RC_OPTIONS_UNSUPPORTED)
    Failure = rc;
  return rc;
}

struct LinkedLibrary {
  const char *Name;
  uintptr_t Module;
};

// Module numbers stand for the libraries; any value of 32 or more is "loaded".
const LinkedLibrary kLibraries[] = {{"HOSTXFR.DLL", 100}, {"EHNAPPC.DLL", 101}, {"EHNRTRW.DLL", 102}};

// Module must be a number from kLibraries. Address has lost its type, so the caller has to cast it
// back to the function's exact signature.
struct LinkedEntry {
  uintptr_t Module;
  const char *Name;
  void *Address;
};

// EHNTF_STF gives the wrapper, not the engine's own function: bound directly, the engine would
// leave LastFailure at 0 whatever the host answered.
const LinkedEntry kEntries[] = {
    {100, "EHNTF_STF", reinterpret_cast<void *>(&NotedTransferFunction)},
    {100, "EHNTF_TARN", reinterpret_cast<void *>(&EHNTF_TARN)},
    {101, "EHNAPPC_QuerySystems", reinterpret_cast<void *>(&EHNAPPC_QuerySystems)},
    {101, "EHNAPPC_ISROUTERLOADED", reinterpret_cast<void *>(&EHNAPPC_ISROUTERLOADED)},
    {101, "EHNAPPC_Deallocate", reinterpret_cast<void *>(&EHNAPPC_Deallocate)},
    {102, "EHNDT_GetEBCDICToASCIITable", reinterpret_cast<void *>(&EHNDT_GetEBCDICToASCIITable)},
    {102, "EHNDT_GetASCIIToEBCDICTable", reinterpret_cast<void *>(&EHNDT_GetASCIIToEBCDICTable)},
};

}  // namespace

uintptr_t LinkedLoader::Load(const char *name) {
  // The match is exact, case included: "hostxfr.dll" gives 2, which is below 32 and so not a
  // loaded module.
  for (const LinkedLibrary &library : kLibraries)
    if (std::strcmp(library.Name, name) == 0) return library.Module;
  return 2;  // file not found
}

void *LinkedLoader::Find(uintptr_t module, const char *name) {
  // Both parts must match: EHNTF_STF asked of module 101 gives null.
  for (const LinkedEntry &entry : kEntries)
    if (entry.Module == module && std::strcmp(entry.Name, name) == 0) return entry.Address;
  return nullptr;
}

std::string LinkedLoader::ModulePath(uintptr_t module) {
  for (const LinkedLibrary &library : kLibraries)
    if (library.Module == module) return library.Name;
  return std::string();
}

void LinkedLoader::StopBox(const std::string &text) {
  program::PlainMessageBox(nullptr, text.c_str(), program::kProgramTitle, MB_ICONSTOP);
}

WORD LastFailure() { return Failure; }
void ForgetFailures() { Failure = 0; }

// Splits the failures by exit status: the codes listed give kExitConversation, other nonzero ones
// kExitHostRefusal. A new code for a lost conversation must be added here.
bool IsBrokenConversation(WORD rc) {
  switch (rc) {
    case TF_RC_ROUTER_NOT_RUNNING:
    case TF_RC_CONNECT_FAILED:
    case TF_RC_HOST_ENDED:
    case TF_RC_CONVERSATION_FAILED:
    case TF_RC_UNKNOWN_REQUEST:
    case TF_RC_NO_STATEMENT:
      return true;
    default:
      return false;
  }
}

}  // namespace tarn::tarnxfr
