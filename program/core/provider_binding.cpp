// Binding of the Transfer Function provider and its router support libraries.
#include "provider_binding.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core_platform.h"
#include "messages.h"
#include "options_rules.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"

namespace tarn::program {

BoundProvider Provider;

namespace {

const char kTransferLibrary[] = "HOSTXFR.DLL";
const char kBridgeLibrary[] = "DOSXFR.DLL";

// The copy matters: LoadText can return one shared buffer that its next call overwrites, as on
// POSIX, and messages here join two texts in one expression.
std::string Text(unsigned number) { return LoadText(number); }

// The module's full file name, a line break and the text.
std::string PathMessage(ProviderLoader &loader, uintptr_t module, unsigned number) {
  return loader.ModulePath(module) + "\r\n" + Text(number);
}

// "Unable to load %s." with the library name, a line break and the text of
// the load error.
std::string LoadMessage(const char *name, uintptr_t error) {
  char buffer[TARN_TEXT_BUFFER_SIZE + 80];
  FormatText<IDS_UNABLE_TO_LOAD>(buffer, sizeof buffer, name);
  // The load error doubles as the number of its text: error 2 shows text 2.
  return std::string(buffer) + "\r\n" + Text(static_cast<unsigned>(error));
}

std::string ProviderLoadMessage(uintptr_t error) {
  return Text(IDS_TF_DLL_NOT_LOADED) + "\r\n" + Text(static_cast<unsigned>(error));
}

// Looks an entry up as spelled and, since Win32 names are case-sensitive and
// the libraries may spell theirs in upper case, in upper case.
void *FindEntry(ProviderLoader &loader, uintptr_t module, const char *name) {
  if (void *entry = loader.Find(module, name)) return entry;
  std::string upper(name);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A name already in upper case, such as "EHNTF_STF", is not looked up twice.
  return upper == name ? nullptr : loader.Find(module, upper.c_str());
}

// Copies the bits of the pointer, because C++ does not guarantee a cast from an object pointer to
// a function pointer; the assertion stops the build where the sizes differ.
template <typename F>
F EntryAs(void *entry) {
  F f;
  static_assert(sizeof f == sizeof entry, "entry points are plain pointers");
  std::memcpy(&f, &entry, sizeof f);
  return f;
}

// Loads a library that goes with the provider and resolves its two entries;
// false after the message of the load error or of a missing entry.
bool LoadSupportLibrary(ProviderLoader &loader, const char *name, uintptr_t &module,
                        std::initializer_list<const char *> names, void *entries[2]) {
  // This writes straight into the caller's field, so after a failed load the field holds an error
  // code below 32 and must pass IsLoaded before it is used as a module. A library that lacks an
  // entry stays loaded, with its handle in that field.
  module = loader.Load(name);
  if (!IsLoaded(module)) {
    loader.StopBox(LoadMessage(name, module));
    return false;
  }
  size_t i = 0;
  for (const char *entry : names) {
    // Entries are stored in the order of the names, and the callers cast them by position. The
    // array has room for two, so a longer list would write past its end.
    entries[i] = FindEntry(loader, module, entry);
    if (!entries[i++]) {
      loader.StopBox(PathMessage(loader, module, IDS_DLL_FORMAT_INVALID));
      return false;
    }
  }
  return true;
}

// What follows the attempt with HOSTXFR.DLL: Bound goes on to the router libraries, TryBridge to
// DOSXFR.DLL, and Stop ends the binding.
enum class FirstLibrary { Bound, TryBridge, Stop };

FirstLibrary BindTransferLibrary(int routerMode, ProviderLoader &loader, BoundProvider &b) {
  b.TransferLibrary = loader.Load(kTransferLibrary);
  if (!IsLoaded(b.TransferLibrary)) {
    // In router mode 2 a missing HOSTXFR.DLL is no failure yet, so no box appears before the
    // bridge has been tried.
    if (routerMode == 2) return FirstLibrary::TryBridge;
    loader.StopBox(ProviderLoadMessage(b.TransferLibrary));
    return FirstLibrary::Stop;
  }
  void *stf = FindEntry(loader, b.TransferLibrary, "EHNTF_STF");
  // The extra entry EHNTF_TARN tells the suite's own library from a compatible one. A library with
  // both entries is bound in router mode 1, but freed in mode 2, which then tries the bridge.
  const bool suite = stf && FindEntry(loader, b.TransferLibrary, "EHNTF_TARN");
  const bool bound = stf && (routerMode == 1 ? suite : !suite);
  if (bound) {
    b.TransferFunction = EntryAs<PFN_EHNTF_STF>(stf);
    return FirstLibrary::Bound;
  }
  if (!stf)
    loader.StopBox(PathMessage(loader, b.TransferLibrary, IDS_DLL_FORMAT_INVALID));
  else if (routerMode == 1)
    loader.StopBox(PathMessage(loader, b.TransferLibrary, IDS_DLL_INCOMPATIBLE));
  // Router mode 2 leaves the suite's own provider silently for the bridge.
  loader.Free(b.TransferLibrary);
  // A freed handle left here could be freed again at shutdown. The boxes above come before Free
  // because they ask for the path of the loaded module.
  b.TransferLibrary = 0;
  return routerMode == 2 ? FirstLibrary::TryBridge : FirstLibrary::Stop;
}

bool BindBridge(ProviderLoader &loader, BoundProvider &b) {
  b.TransferLibrary = loader.Load(kBridgeLibrary);
  if (!IsLoaded(b.TransferLibrary)) {
    loader.StopBox(ProviderLoadMessage(b.TransferLibrary));
    return false;
  }
  void *stf = FindEntry(loader, b.TransferLibrary, "EHNTF_STF");
  if (!stf) {
    loader.StopBox(PathMessage(loader, b.TransferLibrary, IDS_DLL_FORMAT_INVALID));
    return false;
  }
  b.TransferFunction = EntryAs<PFN_EHNTF_STF>(stf);
  // From here on the tables come from GetXlat, and StartProvider skips its IsRouterLoaded test,
  // whose entry the bridge path never binds.
  b.Bridge = true;

  void *entries[2];
  if (!LoadSupportLibrary(loader, "KVAPPC.DLL", b.KvAppc, {"fAPPCGETXLAT", "fAPPCSYSLIST"}, entries)) return false;
  b.GetXlat = EntryAs<PFN_FAPPCGETXLAT>(entries[0]);
  b.SysList = EntryAs<PFN_FAPPCSYSLIST>(entries[1]);
  return true;
}

bool BindRouterLibraries(ProviderLoader &loader, BoundProvider &b) {
  void *entries[2];
  if (!LoadSupportLibrary(loader, "EHNAPPC.DLL", b.EhnAppc, {"EHNAPPC_QuerySystems", "EHNAPPC_ISROUTERLOADED"},
                          entries))
    return false;
  b.QuerySystems = EntryAs<PFN_EHNAPPC_QUERYSYSTEMS>(entries[0]);
  b.IsRouterLoaded = EntryAs<PFN_EHNAPPC_ISROUTERLOADED>(entries[1]);
  // This entry is optional, so it is looked up apart from the required pair: when absent, the
  // pointer keeps its value and binding goes on without a message.
  if (void *entry = FindEntry(loader, b.EhnAppc, "EHNAPPC_Deallocate"))
    b.Deallocate = EntryAs<PFN_EHNAPPC_DEALLOCATE>(entry);
  if (!LoadSupportLibrary(loader, "EHNRTRW.DLL", b.EhnRtrw,
                          {"EHNDT_GetEBCDICToASCIITable", "EHNDT_GetASCIIToEBCDICTable"}, entries))
    return false;
  b.GetEbcdicToAscii = EntryAs<PFN_EHNDT_GETTABLE>(entries[0]);
  b.GetAsciiToEbcdic = EntryAs<PFN_EHNDT_GETTABLE>(entries[1]);
  return true;
}

}  // namespace

// Reduces a system error to a code below 32, so that a loader can return it in place of a module
// and IsLoaded still tells the two apart.
uintptr_t LoadErrorCode(unsigned long systemError) {
  switch (systemError) {
    case 126:  // module not found
      return 2;
    case 161:  // bad path name
      return 3;
    case 32:  // sharing violation
      return 5;
    case 14:  // out of memory
      return 8;
    case 1150:  // needs a later Windows
      return 10;
    case 191:  // invalid executable signature
    case 193:  // not a valid application
      return 11;
    case 216:  // made for another machine
      return 12;
    case 127:   // an import of the library is missing
    case 1114:  // its initialisation failed
    case 1157:  // a library it needs is missing
      return 20;
    default:
      // Small codes not listed above pass unchanged, so 5 stays 5, while a large unlisted one such
      // as 1000 becomes 0.
      return systemError < 32 ? systemError : 0;
  }
}

int RouterModeOf(const std::string &routerType) {
  if (EqualsIgnoreCase(routerType, "IBMPCSCompatible")) return 2;
  if (EqualsIgnoreCase(routerType, "Tarnview") || EqualsIgnoreCase(routerType, "KV/Router")) return 1;
  return 0;
}

bool BindProvider(int routerMode, ProviderLoader &loader, BoundProvider &bound) {
  // Reset first because only BindBridge sets it; a value left from an earlier binding would send
  // later table loads to the wrong entry points.
  bound.Bridge = false;
  switch (BindTransferLibrary(routerMode, loader, bound)) {
    case FirstLibrary::Bound:
      return BindRouterLibraries(loader, bound);
    case FirstLibrary::TryBridge:
      return BindBridge(loader, bound);
    case FirstLibrary::Stop:
      break;
  }
  return false;
}

void LoadTranslationTable(BoundProvider &provider, int selector, uint8_t *destination) {
  std::string text;
  if (provider.Bridge) {
    // The bridge fills the destination itself and reports success as a zero low byte. Without the
    // entry the result is 0xFFFF, whose low byte 255 matches none of the special cases and ends in
    // the general text.
    const WORD result = provider.GetXlat ? provider.GetXlat(static_cast<WORD>(selector), destination) : 0xFFFF;
    if ((result & 0xFF) == 0) {
      provider.Ready = true;
      return;
    }
    if ((result & 0xFF) == 101)
      text = Text(TF_RC_ROUTER_NOT_RUNNING);
    else if ((result & 0xFF) == 111)
      text = Text(IDS_PCS_ROUTER_UNREACHABLE) + Text(IDS_ADD_NO_MEMORY);
    else if (result == 112)
      text = Text(IDS_PCS_ROUTER_UNREACHABLE) + Text(IDS_ADD_DPMI_ERROR);
    else
      text = Text(IDS_PCS_ROUTER_UNREACHABLE);
  } else {
    PFN_EHNDT_GETTABLE get = selector == 8 ? provider.GetAsciiToEbcdic : provider.GetEbcdicToAscii;
    // This entry returns a pointer to the library's own table instead of filling ours, so its 256
    // bytes are copied. On a null table the destination stays as it was.
    const BYTE *table = get ? get(MainWindow) : nullptr;
    if (table) {
      provider.Ready = true;
      std::memcpy(destination, table, 256);
      return;
    }
    text = Text(IDS_ROUTER_NOT_STARTED);
  }
  PlainMessageBox(MainWindow, text.c_str(), kProgramTitle, MB_ICONSTOP);
}

bool StartProvider(TransferFunctionClient &client) {
  BoundProvider &provider = client.Provider;
  if (!provider.Bridge) {
    if (!provider.IsRouterLoaded(MainWindow)) {
      PlainMessageBox(nullptr, LoadText(IDS_ROUTER_NOT_STARTED), nullptr, MB_ICONSTOP);
      return false;
    }
    provider.Ready = true;
  }
  LoadTranslationTable(provider, 9, EbcdicToAsciiTable);
  // The bridge has no separate router test; loading this first table is what sets Ready for it.
  if (!provider.Ready) return false;
  LoadTranslationTable(provider, 8, AsciiToEbcdicTable);

  CallBlock probe;
  // The probe has to follow the steps that set Ready, because the client refuses calls until then.
  // TF_RC_NO_STATEMENT also passes, as there may be nothing to end at start-up.
  const WORD rc = client.Call(nullptr, TF_END_ALL, &probe);
  if (rc != TF_RC_OK && rc != TF_RC_NO_STATEMENT) return false;
  // Set only after the provider has answered, so a failed start leaves no TF_END_ALL to be called
  // when the main window ends.
  EndAllAtExit = true;
  return true;
}

}  // namespace tarn::program
