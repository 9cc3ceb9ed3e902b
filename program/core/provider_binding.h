// Choosing and loading the Transfer Function provider and its router support
// libraries by the router mode, and loading the translation tables from
// them. The decisions are platform-free; the loader supplies the modules.
#ifndef TARN_PROGRAM_CORE_PROVIDER_BINDING_H
#define TARN_PROGRAM_CORE_PROVIDER_BINDING_H

#include <cstdint>
#include <string>

#include "appc_router.h"
#include "tarn_wintypes.h"
#include "transfer_function.h"

namespace tarn::program {

class TransferFunctionClient;

// KVAPPC's translation table and system list services.
typedef WORD(WINAPI *PFN_FAPPCGETXLAT)(WORD type, BYTE *table);
typedef WORD(WINAPI *PFN_FAPPCSYSLIST)(BYTE *systems);
typedef WORD(WINAPI *PFN_EHNAPPC_ISROUTERLOADED)(HWND window);
typedef WORD(WINAPI *PFN_EHNAPPC_QUERYSYSTEMS)(HWND window, WORD *count, char *entries);
typedef WORD(WINAPI *PFN_EHNAPPC_DEALLOCATE)(HWND window, DWORD conversation, WORD type);
typedef const BYTE *(WINAPI *PFN_EHNDT_GETTABLE)(HWND window);

// What binding uses of the platform. A module is a loaded library's handle;
// a value below 32 is the load error instead.
class ProviderLoader {
 public:
  virtual ~ProviderLoader() = default;
  // The module, or its load error code (below 32: 2 file not found, ...).
  virtual uintptr_t Load(const char *name) = 0;
  virtual void *Find(uintptr_t module, const char *name) = 0;
  virtual void Free(uintptr_t module) = 0;
  virtual std::string ModulePath(uintptr_t module) = 0;
  // A stop box owned by the main window, caption "Tarnview Transfer".
  virtual void StopBox(const std::string &text) = 0;
};

// The bound libraries and entry points.
struct BoundProvider {
  uintptr_t TransferLibrary = 0;  // HOSTXFR.DLL or DOSXFR.DLL
  uintptr_t KvAppc = 0;
  uintptr_t EhnAppc = 0;
  uintptr_t EhnRtrw = 0;
  PFN_EHNTF_STF TransferFunction = nullptr;
  PFN_FAPPCGETXLAT GetXlat = nullptr;
  PFN_FAPPCSYSLIST SysList = nullptr;
  PFN_EHNAPPC_ISROUTERLOADED IsRouterLoaded = nullptr;
  PFN_EHNAPPC_QUERYSYSTEMS QuerySystems = nullptr;
  // Ends a conversation whose wait the program gives up (null: no router
  // library offers it, and waits end only with the provider).
  PFN_EHNAPPC_DEALLOCATE Deallocate = nullptr;
  PFN_EHNDT_GETTABLE GetEbcdicToAscii = nullptr;
  PFN_EHNDT_GETTABLE GetAsciiToEbcdic = nullptr;
  // The DOS bridge library DOSXFR.DLL is the transfer library.
  bool Bridge = false;
  // The router runs and a translation table was obtained; the Transfer
  // Function client refuses every call while this is false.
  bool Ready = false;
};

extern BoundProvider Provider;

// True when a library handle is a loaded module (not 0, not a load error).
inline bool IsLoaded(uintptr_t module) { return module >= 32; }

// The load error code (0 to 21, each with its own text) for the system error
// of a failed library load.
uintptr_t LoadErrorCode(unsigned long systemError);

// The router mode of a RouterType value: 1 "Tarnview" or "KV/Router", 2
// "IBMPCSCompatible" (case-insensitive), 0 for anything else.
int RouterModeOf(const std::string &routerType);

// Binds the provider for the router mode, with every message of its failures.
// True when bound; on false every library loaded here has been freed or is
// left in `bound` for the shutdown to free. Sets `bound.Bridge`.
bool BindProvider(int routerMode, ProviderLoader &loader, BoundProvider &bound);

// Loads one translation table (selector 9 EBCDIC to ASCII, 8 ASCII to
// EBCDIC) from `provider`; sets `provider.Ready` on success and shows a stop box,
// owned by the main window, on failure.
void LoadTranslationTable(BoundProvider &provider, int selector, uint8_t *destination);

// The start of the provider bound to `client`: the router must run (unless
// the DOS bridge is bound), both translation tables load, and the start-up
// probe TF_END_ALL succeeds; then EndAllAtExit is set. False after the
// message of what failed (the client reports a failing probe).
bool StartProvider(TransferFunctionClient &client);

}  // namespace tarn::program

#endif
