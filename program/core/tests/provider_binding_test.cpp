// Binding the provider by router mode: every row of the binding table, the
// router and bridge support libraries, and the translation table loader.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fake_platform.h"
#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"

namespace tarn::program {

namespace {

// Never called for a transfer: its address merely serves as the nonnull result of Find.
WORD WINAPI Stf(HWND, TF_WAIT_HOOK, DWORD *, BYTE, char *, WORD, WORD, const char *, BYTE, char **, WORD *, WORD *) {
  return 0;
}

// Libraries by name: a load error, or the exports they have.
struct FakeLibrary {
  // Returned by Load in place of a handle.
  uintptr_t error = 0;  // nonzero: the load fails with this code
  std::set<std::string> exports;
};

// Plays the system's library loader and logs each successful load, each release and each box in
// order. Handles are derived from the load log, so its entries must stay in place even after a
// Free.
class FakeLoader : public ProviderLoader {
 public:
  std::map<std::string, FakeLibrary> libraries;
  std::vector<std::string> loaded, freed, boxes;

  uintptr_t Load(const char *name) override {
    auto found = libraries.find(name);
    // An unlisted library fails with 2, whose text is "File was not found."
    if (found == libraries.end()) return 2;
    if (found->second.error) return found->second.error;
    loaded.push_back(name);
    // The first library loaded gets 101, the second 102. Find, Free and ModulePath subtract 101 to
    // get back to the index in `loaded`, and at() throws on a handle that was never given out.
    return 100 + loaded.size();
  }
  void *Find(uintptr_t module, const char *name) override {
    const FakeLibrary &library = libraries[loaded.at(module - 101)];
    // Every export gets the same address, so tests can tell found from missing but not one
    // function from another. The lookup is case-sensitive.
    return library.exports.count(name) ? reinterpret_cast<void *>(&Stf) : nullptr;
  }
  void Free(uintptr_t module) override { freed.push_back(loaded.at(module - 101)); }
  std::string ModulePath(uintptr_t module) override { return "C:\\TARN\\" + loaded.at(module - 101); }
  void StopBox(const std::string &text) override { boxes.push_back(text); }
};

// EHNTF_TARN is what tells a suite provider from an outside one. Mode 1 binds only a library that
// has it; mode 2 takes HOSTXFR.DLL only without it and otherwise turns to DOSXFR.DLL.
const std::set<std::string> kSuite = {"EHNTF_STF", "EHNTF_TARN"};
const std::set<std::string> kOutside = {"EHNTF_STF"};
const std::set<std::string> kNoEntry = {"SOMETHING_ELSE"};
const std::set<std::string> kRouter = {"EHNAPPC_QuerySystems", "EHNAPPC_ISROUTERLOADED"};
const std::set<std::string> kTables = {"EHNDT_GetEBCDICToASCIITable", "EHNDT_GetASCIIToEBCDICTable"};
// All in capitals: since Find is case-sensitive, the bridge rows bind only if this spelling is
// tried as well.
const std::set<std::string> kKvAppcUpper = {"FAPPCGETXLAT", "FAPPCSYSLIST"};

// One row: the libraries present, then the expected result, bridge flag, loads, releases and
// boxes. Rows are filled by position, so the order of the members matters.
struct Case {
  const char *name;
  int mode;
  std::map<std::string, FakeLibrary> libraries;
  bool bound;
  bool bridge;
  std::vector<std::string> loaded, freed, boxes;
};

// Runs BindProvider on each combination of mode and libraries and compares the outcome as well as
// the order of loads, releases and boxes. Failing rows pin down where binding stops: once the
// provider is refused, no support library is loaded.
TEST(ProviderBinding, EveryRowOfTheTable) {
  const FakeLibrary router{0, kRouter}, tables{0, kTables}, kvappc{0, kKvAppcUpper};
  const std::string invalid = "\r\nDLL format is invalid.";
  const Case cases[] = {
      {"mode 1, suite provider",
       1,
       {{"HOSTXFR.DLL", {0, kSuite}}, {"EHNAPPC.DLL", router}, {"EHNRTRW.DLL", tables}},
       true,
       false,
       {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"},
       {},
       {}},
      {"mode 1, provider missing",
       1,
       {},
       false,
       false,
       {},
       {},
       {"Unable to load Transfer Function API DLL.\r\nFile was not found."}},
      {"mode 1, provider invalid",
       1,
       {{"HOSTXFR.DLL", {11, {}}}},
       false,
       false,
       {},
       {},
       {"Unable to load Transfer Function API DLL.\r\nExecutable file was invalid. Either it was not a Windows "
        "application or there was an error in the .EXE image."}},
      {"mode 1, no entry",
       1,
       {{"HOSTXFR.DLL", {0, kNoEntry}}},
       false,
       false,
       {"HOSTXFR.DLL"},
       {"HOSTXFR.DLL"},
       {"C:\\TARN\\HOSTXFR.DLL" + invalid}},
      {"mode 1, outside provider",
       1,
       {{"HOSTXFR.DLL", {0, kOutside}}},
       false,
       false,
       {"HOSTXFR.DLL"},
       {"HOSTXFR.DLL"},
       {"C:\\TARN\\HOSTXFR.DLL\r\nDLL is incompatible with KV/Router."}},
      {"mode 2, outside provider",
       2,
       {{"HOSTXFR.DLL", {0, kOutside}}, {"EHNAPPC.DLL", router}, {"EHNRTRW.DLL", tables}},
       true,
       false,
       {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"},
       {},
       {}},
      {"mode 2, suite provider falls back to the bridge",
       2,
       {{"HOSTXFR.DLL", {0, kSuite}}, {"DOSXFR.DLL", {0, kOutside}}, {"KVAPPC.DLL", kvappc}},
       true,
       true,
       {"HOSTXFR.DLL", "DOSXFR.DLL", "KVAPPC.DLL"},
       {"HOSTXFR.DLL"},
       {}},
      {"mode 2, provider missing",
       2,
       {{"DOSXFR.DLL", {0, kOutside}}, {"KVAPPC.DLL", kvappc}},
       true,
       true,
       {"DOSXFR.DLL", "KVAPPC.DLL"},
       {},
       {}},
      {"mode 2, no entry",
       2,
       {{"HOSTXFR.DLL", {0, kNoEntry}}, {"DOSXFR.DLL", {0, kOutside}}, {"KVAPPC.DLL", kvappc}},
       true,
       true,
       {"HOSTXFR.DLL", "DOSXFR.DLL", "KVAPPC.DLL"},
       {"HOSTXFR.DLL"},
       {"C:\\TARN\\HOSTXFR.DLL" + invalid}},
      {"mode 2, bridge missing",
       2,
       {{"HOSTXFR.DLL", {0, kSuite}}},
       false,
       false,
       {"HOSTXFR.DLL"},
       {"HOSTXFR.DLL"},
       {"Unable to load Transfer Function API DLL.\r\nFile was not found."}},
      {"mode 2, bridge without entry",
       2,
       {{"DOSXFR.DLL", {0, kNoEntry}}},
       false,
       false,
       {"DOSXFR.DLL"},
       {},
       {"C:\\TARN\\DOSXFR.DLL" + invalid}},
      {"bridge support missing",
       2,
       {{"DOSXFR.DLL", {0, kOutside}}},
       false,
       true,
       {"DOSXFR.DLL"},
       {},
       {"Unable to load KVAPPC.DLL.\r\nFile was not found."}},
      {"bridge support incomplete",
       2,
       {{"DOSXFR.DLL", {0, kOutside}}, {"KVAPPC.DLL", {0, {"fAPPCGETXLAT"}}}},
       false,
       true,
       {"DOSXFR.DLL", "KVAPPC.DLL"},
       {},
       {"C:\\TARN\\KVAPPC.DLL" + invalid}},
      {"router library missing",
       1,
       {{"HOSTXFR.DLL", {0, kSuite}}},
       false,
       false,
       {"HOSTXFR.DLL"},
       {},
       {"Unable to load EHNAPPC.DLL.\r\nFile was not found."}},
      {"router library incomplete",
       1,
       {{"HOSTXFR.DLL", {0, kSuite}}, {"EHNAPPC.DLL", {0, {"EHNAPPC_QuerySystems"}}}},
       false,
       false,
       {"HOSTXFR.DLL", "EHNAPPC.DLL"},
       {},
       {"C:\\TARN\\EHNAPPC.DLL" + invalid}},
      {"table library missing",
       1,
       {{"HOSTXFR.DLL", {0, kSuite}}, {"EHNAPPC.DLL", router}},
       false,
       false,
       {"HOSTXFR.DLL", "EHNAPPC.DLL"},
       {},
       {"Unable to load EHNRTRW.DLL.\r\nFile was not found."}},
      {"table library incomplete",
       1,
       {{"HOSTXFR.DLL", {0, kSuite}}, {"EHNAPPC.DLL", router}, {"EHNRTRW.DLL", {0, {"EHNDT_GetEBCDICToASCIITable"}}}},
       false,
       false,
       {"HOSTXFR.DLL", "EHNAPPC.DLL", "EHNRTRW.DLL"},
       {},
       {"C:\\TARN\\EHNRTRW.DLL" + invalid}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops texts and messages left by an earlier row or test, so that the US texts apply.
    ResetFakePlatform();
    FakeLoader loader;
    loader.libraries = c.libraries;
    BoundProvider bound;
    EXPECT_EQ(c.bound, BindProvider(c.mode, loader, bound));
    // Checked on failed rows too: with KVAPPC.DLL missing, the flag is already set although
    // binding fails.
    EXPECT_EQ(c.bridge, bound.Bridge);
    // A failed load is not in this list, so a row with a missing library shows the attempt only
    // through its box.
    EXPECT_EQ(c.loaded, loader.loaded);
    EXPECT_EQ(c.freed, loader.freed);
    EXPECT_EQ(c.boxes, loader.boxes);
    if (c.bound) {
      EXPECT_NE(nullptr, bound.TransferFunction);
      EXPECT_TRUE(IsLoaded(bound.TransferLibrary));
      // Comparing with the flag tests both directions: a bridge binding must have both functions,
      // and a router binding must not have the pair.
      EXPECT_EQ(c.bridge, bound.GetXlat != nullptr && bound.SysList != nullptr);
      // The counterpart for the router: all three functions are present exactly when the bridge is
      // not used.
      EXPECT_EQ(!c.bridge, bound.GetEbcdicToAscii && bound.GetAsciiToEbcdic && bound.IsRouterLoaded);
    }
    // A library freed here is not left for the shutdown to free again.
    if (!c.freed.empty() && !c.bound) {
      EXPECT_FALSE(IsLoaded(bound.TransferLibrary));
    }
  }
}

// The router library's Deallocate ends a wait the program gives up; a
// library without it still binds, and such waits end with the provider.
TEST(ProviderBinding, DeallocateOfTheRouterWhenItHasOne) {
  // A copy, as the shared set is constant and serves the other tests without this export.
  std::set<std::string> withDeallocate = kRouter;
  withDeallocate.insert("EHNAPPC_Deallocate");
  for (const bool has : {true, false}) {
    SCOPED_TRACE(has ? "with Deallocate" : "without");
    FakeLoader loader;
    loader.libraries = {{"HOSTXFR.DLL", {0, kSuite}},
                        {"EHNAPPC.DLL", {0, has ? withDeallocate : kRouter}},
                        {"EHNRTRW.DLL", {0, kTables}}};
    BoundProvider bound;
    // Ends the test on failure, because the checks below need a bound provider.
    ASSERT_TRUE(BindProvider(1, loader, bound));
    EXPECT_EQ(has, bound.Deallocate != nullptr);
    // The missing export must not be reported to the user either.
    EXPECT_TRUE(loader.boxes.empty());
  }
}

// Case is ignored, but the whole value must match: "Tarnview2" and "IBM" give 0, as does an empty
// value.
TEST(ProviderBinding, RouterTypes) {
  const struct {
    const char *value;
    int mode;
  } cases[] = {{"Tarnview", 1},         {"KV/Router", 1}, {"kv/router", 1}, {"TARNVIEW", 1}, {"IBMPCSCompatible", 2},
               {"ibmpcscompatible", 2}, {"", 0},          {"Tarnview2", 0}, {"IBM", 0}};
  for (const auto &c : cases) EXPECT_EQ(c.mode, RouterModeOf(c.value)) << c.value;
}

// Several system codes share one result: 126 joins 2, and 127 joins 1114 at 20. A code without a
// mapping, such as 999, gives 0.
TEST(ProviderBinding, LoadErrorCodes) {
  const struct {
    unsigned long system;
    uintptr_t code;
  } cases[] = {{2, 2}, {126, 2}, {3, 3}, {5, 5}, {8, 8}, {193, 11}, {216, 12}, {1114, 20}, {127, 20}, {0, 0}, {999, 0}};
  for (const auto &c : cases) EXPECT_EQ(c.code, LoadErrorCode(c.system)) << c.system;
}

// Global because FakeXlat is a plain function and cannot capture the result a row wants.
WORD XlatResult;
WORD WINAPI FakeXlat(WORD type, BYTE *table) {
  // Leaves the requested type in the table, so the test sees that the number was passed on and the
  // right buffer was filled.
  table[0] = static_cast<BYTE>(type);
  return XlatResult;
}

// Return codes and the box each must bring. 0x0165 has the low byte 101 and is treated like 101,
// while 0x0170 has the low byte 112 but gets only the general text.
TEST(TranslationTables, FromTheBridge) {
  const struct {
    WORD result;
    bool ready;
    const char *box;
  } cases[] = {
      {0, true, ""},
      {0x0100, true, ""},  // only the low byte counts for success
      {101, false, "PC Support router has not been started."},
      {0x0165, false, "PC Support router has not been started."},
      {111, false, "Unable to access IBM PC Support/400 router.\r\nInsufficient memory to perform function."},
      {112, false, "Unable to access IBM PC Support/400 router.\r\nDPMI error."},
      {0x0170, false, "Unable to access IBM PC Support/400 router."},  // 112 only as a whole
      {113, false, "Unable to access IBM PC Support/400 router."},
  };
  for (const auto &c : cases) {
    ResetFakePlatform();
    // Starts as false, so a true afterwards can only come from the call.
    Provider.Ready = false;
    Provider.Bridge = true;
    Provider.GetXlat = FakeXlat;
    XlatResult = c.result;
    uint8_t table[256] = {};
    LoadTranslationTable(Provider, 8, table);
    EXPECT_EQ(c.ready, Provider.Ready) << c.result;
    // Holds on failing rows as well: the function is called with the caller's table whatever it
    // returns.
    EXPECT_EQ(8, table[0]);
    if (*c.box) {
      // Guards the access to the first message below.
      ASSERT_EQ(1u, Fake.Messages.size());
      EXPECT_EQ(c.box, Fake.Messages[0].Text);
      EXPECT_EQ("Tarnview Transfer", Fake.Messages[0].Caption);
      EXPECT_EQ(MB_ICONSTOP, Fake.Messages[0].Type);
      // The box must come through PlainMessageBox, not through ShowMessage.
      EXPECT_TRUE(Fake.Messages[0].Plain);
    } else {
      EXPECT_TRUE(Fake.Messages.empty());
    }
  }
}

// A descending table: entry 0 is 255 and entry 255 is 0, which a table of zeros cannot be mistaken
// for. It is static because the caller receives a pointer to it.
const BYTE *WINAPI AsciiTable(HWND) {
  static BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
  return table;
}
const BYTE *WINAPI NoTable(HWND) { return nullptr; }

// Makes one direction fail and the other succeed, which shows that 9 asks GetEbcdicToAscii and 8
// asks GetAsciiToEbcdic.
TEST(TranslationTables, FromTheRouterLibrary) {
  ResetFakePlatform();
  Provider.Ready = false;
  Provider.GetEbcdicToAscii = NoTable;
  Provider.GetAsciiToEbcdic = AsciiTable;
  uint8_t table[256] = {};
  LoadTranslationTable(Provider, 9, table);
  EXPECT_FALSE(Provider.Ready);
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ("KV/Router has not been started.", Fake.Messages[0].Text);
  // Without a source table, the caller's table stays untouched.
  EXPECT_EQ(0, table[0]);

  // Uses the same provider after the failure: a later success must set Ready again.
  LoadTranslationTable(Provider, 8, table);
  EXPECT_TRUE(Provider.Ready);
  EXPECT_EQ(255, table[0]);
  EXPECT_EQ(0, table[255]);
  // Still the one box of the first call; success adds none.
  EXPECT_EQ(1u, Fake.Messages.size());
}

}  // namespace

}  // namespace tarn::program
