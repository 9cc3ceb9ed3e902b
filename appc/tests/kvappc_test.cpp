// KVAPPC.DLL under Wine against the DOS machine: router detection in each
// configuration, KVGHOST and the DOS memory areas across programs, the
// checks answered without the router, the service functions, and
// conversations through the DOS router with a tarnhost that the fixture
// starts as system KVHOST.
#include <cstring>

#include "appc_verbs.h"
#include "dos_machine.h"
#include "dos_machine_fixture.h"

namespace {

using namespace dos_test;

const char kKvawin[] = "[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n";
const char kTp[] = "\x30\xF0\xF1\xF6";  // the host transfer server's program

HWND Ghost() { return FindWindowA("APPCGhostClass", nullptr); }

DWORD GhostProcess() {
  DWORD process = 0;
  if (HWND ghost = Ghost()) GetWindowThreadProcessId(ghost, &process);
  return process;
}

// Waits up to 10 seconds for KVGHOST to end.
bool GhostEnded() {
  for (int i = 0; i < 200 && Ghost(); ++i) Sleep(50);
  return Ghost() == nullptr;
}

// Runs a program of the test folder to its end (30 seconds at most); its exit code.
DWORD RunProgram(const char *program) {
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  std::string command = program;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return 1000;
  DWORD code = 1001;
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// EBCDIC of an ASCII text of letters, digits and blanks.
std::string Ebcdic(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'I')
      out += static_cast<char>(0xC1 + c - 'A');
    else if (c >= 'J' && c <= 'R')
      out += static_cast<char>(0xD1 + c - 'J');
    else if (c >= 'S' && c <= 'Z')
      out += static_cast<char>(0xE2 + c - 'S');
    else if (c >= '0' && c <= '9')
      out += static_cast<char>(0xF0 + c - '0');
    else
      out += '\x40';
  }
  return out;
}

class Kvappc : public DosMachineTest {
 protected:
  // Loads KVAPPC.DLL on a machine booted from `ini`.
  void Load(const std::string &ini) {
    Unload();
    Machine(ini);
    library_.reset(new Library("KVAPPC.DLL"));
    ASSERT_TRUE(*library_);
  }
  // Frees the library; the last program's exit ends KVGHOST.
  void Unload() {
    library_.reset();
    EXPECT_TRUE(GhostEnded());
  }
  void TearDown() override { Unload(); }

  template <typename F>
  F Entry(const char *name) {
    return library_->Entry<F>(name);
  }
  WORD GetXlat(WORD type, BYTE *table) { return Entry<decltype(&FAPPCGETXLAT)>("fAPPCGETXLAT")(type, table); }
  WORD Allocate(const char *tp, DWORD *conversation, WORD initLength = 0, const BYTE *init = nullptr,
                WORD argument2 = 0, WORD argument3 = 0, const char *system = nullptr) {
    return Entry<decltype(&FAPPCALLOCATE)>("FAPPCALLOCATE")(0, argument2, argument3, system, tp, initLength, init,
                                                            conversation, &primary_, &secondary_);
  }
  WORD Deallocate(DWORD conversation) {
    return Entry<decltype(&FAPPCDEALLOC)>("FAPPCDEALLOC")(conversation, 1, &primary_, &secondary_);
  }

  std::unique_ptr<Library> library_;
  SavedFile router_{"EHNAPPC.INI"};
  WORD primary_ = 0xEEEE;
  DWORD secondary_ = 0xEEEEEEEE;
};

TEST_F(Kvappc, EveryExportAtItsOrdinalUnderEachSpelling) {
  Load(kKvawin);
  const struct {
    const char *name;
    WORD ordinal;
  } exports[] = {{"FAPPCVER", 2},      {"FAPPCALLOCATE", 3}, {"FAPPCCONFIRM", 4},  {"FAPPCCONFIRMED", 5},
                 {"FAPPCDEALLOC", 6},  {"FAPPCFLUSH", 7},    {"FAPPCGETATTR", 8},  {"FAPPCPPRCV", 9},
                 {"FAPPCRCVIMMD", 10}, {"FAPPCRCVWAIT", 11}, {"FAPPCRTS", 12},     {"FAPPCSENDDATA", 13},
                 {"FAPPCSENDERR", 14}, {"FAPPCGETXLAT", 15}, {"FAPPCSYSLIST", 16}, {"FAPPCUSERID", 23}};
  for (const auto &e : exports) {
    SCOPED_TRACE(e.name);
    void *entry = library_->Entry<void *>(e.ordinal);
    ASSERT_NE(nullptr, entry);
    std::string lower(e.name), mixed(e.name);
    for (char &c : lower) c = static_cast<char>(tolower(c));
    mixed[0] = 'f';
    EXPECT_EQ(entry, library_->Entry<void *>(e.name));
    EXPECT_EQ(entry, library_->Entry<void *>(mixed.c_str()));
    EXPECT_EQ(entry, library_->Entry<void *>(lower.c_str()));
  }
}

// Which machines offer a usable router: the router's signature, then a
// support module (PCSWIN beside the router or at 0x69, or KVAWIN at 0x60 to
// 0x6F), in a protected-mode Windows whose DPMI calls work.
TEST_F(Kvappc, RouterDetection) {
  const struct {
    const char *ini;
    WORD result;
  } cases[] = {
      {"[Resident]\r\n", FAPPC_NO_ROUTER},
      {"[Resident]\r\nAPPC=65\r\n", FAPPC_NO_ROUTER},  // no support module
      {"[Resident]\r\nAPPC=65\r\nPCSWIN=103\r\n", FAPPC_OK},
      {"[Resident]\r\nAPPC=65\r\nPCSWIN=3\r\n", FAPPC_OK},
      {"[Resident]\r\nAPPC=60\r\nPCSWIN=69:7\r\n", FAPPC_OK},
      {"[Resident]\r\nAPPC=68\r\nPCSWIN=69:F\r\n", FAPPC_OK},
      {"[Resident]\r\nAPPC=69\r\nPCSWIN=103\r\n", FAPPC_NO_ROUTER},  // above 0x68
      {"[Resident]\r\nAPPC=64\r\nKVAWIN=60\r\n", FAPPC_OK},
      {"[Resident]\r\nAPPC=64\r\nKVAWIN=70\r\n", FAPPC_NO_ROUTER},
      {"[Machine]\r\nMode=Real\r\n[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n", FAPPC_NO_ROUTER},
      {"[Machine]\r\nMode=Standard\r\n[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n", FAPPC_OK},
      {"[Machine]\r\nFailDpmi=0\r\n[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n", FAPPC_NO_ROUTER},
      {"[Machine]\r\nFailDpmi=8\r\n[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n", FAPPC_NO_ROUTER},
      {"", FAPPC_OK},  // no DOSMACH.INI: the machine users run
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    if (*c.ini) {
      Load(c.ini);
    } else {
      Unload();
      dosmach_.Remove();
      library_.reset(new Library("KVAPPC.DLL"));
    }
    BYTE table[256] = {};
    EXPECT_EQ(c.result, GetXlat(9, table));
    if (c.result == FAPPC_OK) {
      EXPECT_EQ('A', table[0xC1]);
    }
    EXPECT_EQ(c.result == FAPPC_OK ? FAPPC_PRIMARY_NOT_OK : c.result, Deallocate(0));
  }
}

TEST_F(Kvappc, VersionRecord) {
  Load("[Machine]\r\nMode=Standard\r\n[Resident]\r\n");
  BYTE version[FAPPC_VERSION_SIZE];
  std::memset(version, 0xEE, sizeof version);
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCVER)>("fAPPCVER")(version));
  EXPECT_EQ(0x20, version[0] | version[1] << 8);
  EXPECT_STREQ("00.20", reinterpret_cast<char *>(version + 2));
  EXPECT_STREQ("00.90", reinterpret_cast<char *>(version + 8));
  EXPECT_EQ(0x16, version[14]);
  EXPECT_EQ(1, version[15]);
  EXPECT_EQ(0, version[16]);
  EXPECT_EQ(3, version[17]);
  EXPECT_EQ(0, version[18]);  // no router

  Load(kKvawin);
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCVER)>("fAPPCVER")(version));
  EXPECT_EQ(0x32, version[14]);
  EXPECT_EQ(0, version[15]);
  EXPECT_EQ(1, version[16]);
  EXPECT_EQ(4, version[17]);
  EXPECT_EQ("0100", std::string(reinterpret_cast<char *>(version + 18), 4));
  EXPECT_EQ(0, version[22]);
}

// KVGHOST starts with the first verb that needs the areas and owns them:
// another program uses them without starting it again, they outlive that
// program, and KVGHOST ends when the last program frees the library.
TEST_F(Kvappc, GhostStartsOnceAndOwnsTheAreasAcrossPrograms) {
  Load(kKvawin);
  ASSERT_EQ(nullptr, Ghost());
  BYTE table[256];
  EXPECT_EQ(FAPPC_OK, GetXlat(8, table));
  const DWORD ghost = GhostProcess();
  ASSERT_NE(0u, ghost);

  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(0u, RunProgram("appc_client.exe"));
    EXPECT_EQ(ghost, GhostProcess());  // the same KVGHOST, still running
  }
  EXPECT_EQ(FAPPC_OK, GetXlat(9, table));

  // A second KVGHOST ends at once and leaves the first alone.
  EXPECT_EQ(0u, RunProgram("kvghost.exe"));
  EXPECT_EQ(ghost, GhostProcess());

  Unload();
  EXPECT_EQ(nullptr, Ghost());
}

// Waits up to 30 seconds for a process to end.
bool ProcessEnded(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return true;
  const bool ended = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// The areas end with KVGHOST: the machine takes them back when it ends, a
// block another program then gets is that program's alone, and the next
// verb starts KVGHOST again for new areas.
TEST_F(Kvappc, AreasEndWithKvghostAndTheNextVerbStartsItAgain) {
  Load(kKvawin);
  BYTE table[256];
  ASSERT_EQ(FAPPC_OK, GetXlat(9, table));
  const DWORD first = GhostProcess();
  ASSERT_NE(0u, first);
  PostMessageA(Ghost(), RegisterWindowMessageA("KVAPPC memory hook unique message"), 0, 0);
  ASSERT_TRUE(ProcessEnded(first));
  ASSERT_EQ(FAPPC_OK, GetXlat(9, table));
  const DWORD second = GhostProcess();
  EXPECT_NE(0u, second);
  EXPECT_NE(first, second);

  // Another program's block, as large as all three areas, filled.
  Library dosmach("DOSMACH.DLL");
  const auto dosAlloc = dosmach.Entry<decltype(&GlobalDosAlloc)>("GlobalDosAlloc");
  const auto dosFree = dosmach.Entry<decltype(&GlobalDosFree)>("GlobalDosFree");
  const auto pointer = dosmach.Entry<decltype(&DosSelectorPointer)>("DosSelectorPointer");
  ASSERT_TRUE(dosAlloc && dosFree && pointer);
  const DWORD size = 1024 + 272 + 8192;
  const DWORD block = dosAlloc(size);
  ASSERT_NE(0u, block);
  BYTE *mine = pointer(LOWORD(block), 0, size);
  ASSERT_NE(nullptr, mine);
  std::memset(mine, 0xEE, size);

  EXPECT_EQ(FAPPC_OK, GetXlat(9, table));
  EXPECT_EQ(second, GhostProcess());
  EXPECT_EQ(std::string(size, '\xEE'), std::string(reinterpret_cast<char *>(mine), size)) << "KVAPPC wrote into it";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(0u, RunProgram("appc_client.exe"));
  EXPECT_EQ(second, GhostProcess());
  EXPECT_EQ(0, dosFree(LOWORD(block)));
}

// Without KVGHOST, or without room for the areas, every verb answers 111;
// a failing DPMI call 112.
TEST_F(Kvappc, MemoryAndDpmiFailures) {
  Load("[Machine]\r\nFreeMemory=9000\r\n[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\n");
  BYTE table[256];
  EXPECT_EQ(FAPPC_NO_MEMORY, GetXlat(9, table));
  EXPECT_EQ(FAPPC_NO_MEMORY, Deallocate(7));
  // KVGHOST, which could not make its areas, ends with the library too.
  ASSERT_NE(0u, GhostProcess());
  library_.reset();
  EXPECT_TRUE(GhostEnded());
  Load("[Machine]\r\nFailDpmi=300\r\n[Resident]\r\nAPPC=68\r\nPCSWIN=103\r\n");
  EXPECT_EQ(FAPPC_DPMI_ERROR, GetXlat(9, table));
  EXPECT_EQ(FAPPC_DPMI_ERROR, Deallocate(7));
  BYTE list[257];
  EXPECT_EQ(FAPPC_DPMI_ERROR, Entry<decltype(&FAPPCSYSLIST)>("fAPPCSYSLIST")(list));
}

TEST_F(Kvappc, ChecksAnsweredWithoutTheRouter) {
  Load(kKvawin);
  DWORD conversation = 99;
  const std::string name64(64, 'P'), name65(65, 'P');
  const struct {
    const char *tp;
    WORD argument2, argument3, initLength;
    WORD result;
    DWORD secondary;
  } allocations[] = {
      {kTp, 3, 0, 0, FAPPC_PRIMARY_NOT_OK, FAPPC_SEC_BAD_ARGUMENT_2},
      {kTp, 0, 3, 0, FAPPC_PRIMARY_NOT_OK, FAPPC_SEC_BAD_ARGUMENT_3},
      {nullptr, 0, 0, 0, FAPPC_PRIMARY_NOT_OK, FAPPC_SEC_BAD_TP_NAME},
      {"", 0, 0, 0, FAPPC_PRIMARY_NOT_OK, FAPPC_SEC_BAD_TP_NAME},
      {name65.c_str(), 2, 2, 0, FAPPC_PRIMARY_NOT_OK, FAPPC_SEC_BAD_TP_NAME},
      {kTp, 0, 0, 8193, FAPPC_LENGTH_TOO_LONG, 0},
  };
  static BYTE init[8193];
  for (const auto &a : allocations) {
    SCOPED_TRACE(a.secondary);
    conversation = 99;
    primary_ = 0;
    secondary_ = 0;
    EXPECT_EQ(a.result, Allocate(a.tp, &conversation, a.initLength, init, a.argument2, a.argument3));
    if (a.result == FAPPC_PRIMARY_NOT_OK) {
      EXPECT_EQ(1, primary_);
      EXPECT_EQ(a.secondary, secondary_);
      EXPECT_EQ(0u, conversation);
    }
  }
  // A 64-character name is sent: the host has no such program.
  router_.Write("[Systems]\r\n");
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, Allocate(name64.c_str(), &conversation));
  EXPECT_NE(FAPPC_SEC_BAD_TP_NAME, secondary_);
  EXPECT_NE(1, primary_);

  BYTE rts = 9, what = 9, buffer[16];
  WORD received = 0;
  auto send = Entry<decltype(&FAPPCSENDDATA)>("FAPPCSENDDATA");
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, send(0, 1, buffer, &rts, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_SEC_NO_CONVERSATION, secondary_);
  EXPECT_EQ(0, rts);
  rts = 9;
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, send(5, 1, nullptr, &rts, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_SEC_NO_DATA, secondary_);
  EXPECT_EQ(0, rts);
  EXPECT_EQ(FAPPC_LENGTH_TOO_LONG, send(5, 8193, init, &rts, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, send(5, 8192, init, &rts, &primary_, &secondary_));
  EXPECT_EQ(50, primary_);  // accepted and sent: the router knows no such conversation

  auto receive = Entry<decltype(&FAPPCRCVIMMD)>("FAPPCRCVIMMD");
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, receive(5, 1, 0, buffer, &received, &rts, &what, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_SEC_NO_DATA, secondary_);
  EXPECT_EQ(0, what);
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, receive(5, 1, 16, nullptr, &received, &rts, &what, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_SEC_NO_DATA, secondary_);
  EXPECT_EQ(FAPPC_LENGTH_TOO_LONG, receive(5, 1, 8193, init, &received, &rts, &what, &primary_, &secondary_));
  what = 9;
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, receive(0, 1, 16, buffer, &received, &rts, &what, &primary_, &secondary_));
  EXPECT_EQ(FAPPC_SEC_NO_CONVERSATION, secondary_);
  EXPECT_EQ(0, what);
  for (const char *verb : {"FAPPCCONFIRMED", "FAPPCFLUSH", "FAPPCPPRCV", "FAPPCRTS"}) {
    SCOPED_TRACE(verb);
    secondary_ = 0;
    EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, Entry<decltype(&FAPPCFLUSH)>(verb)(0, &primary_, &secondary_));
    EXPECT_EQ(FAPPC_SEC_NO_CONVERSATION, secondary_);
  }

  BYTE table[256];
  EXPECT_EQ(FAPPC_BAD_TABLE_TYPE, GetXlat(7, table));
  EXPECT_EQ(FAPPC_OK, GetXlat(0x1008, table));  // only the low byte counts
  EXPECT_EQ(0xC1, table['A']);
}

TEST_F(Kvappc, SystemListAndUserId) {
  router_.Write("[Systems]\r\nKVHOST=127.0.0.1:1\r\nS2=127.0.0.1:2\r\n[Router]\r\nUserId=QUSER\r\n");
  Load(kKvawin);
  BYTE list[257];
  std::memset(list, 0xEE, sizeof list);
  ASSERT_EQ(FAPPC_OK, Entry<decltype(&FAPPCSYSLIST)>("fAPPCSYSLIST")(list));
  EXPECT_EQ(Ebcdic("KVHOST  S2      "), std::string(reinterpret_cast<char *>(list), 16));
  EXPECT_EQ(0, list[16]);

  auto userId = Entry<decltype(&FAPPCUSERID)>("FAPPCUSERID");
  const std::string system = Ebcdic("KVHOST");
  const struct {
    const char *ini;
    BYTE length;
    const char *id;
  } cases[] = {
      {"", 5, "QUSER"},
      {"UserId=ABCDEFGHIJ\r\n", 10, "ABCDEFGHIJ"},
      {"UserId=ABCDEFGHIJK\r\n", 0, ""},
      {"UserId=\r\n", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    Load(std::string(kKvawin) + c.ini);
    BYTE length = 99;
    char id[40];
    std::memset(id, 'x', sizeof id);
    EXPECT_EQ(FAPPC_OK, userId(&length, id, reinterpret_cast<const BYTE *>(system.c_str())));
    EXPECT_EQ(c.length, length);
    EXPECT_STREQ(c.id, id);
  }
}

// Conversations with the host through the DOS router: allocation with a
// memory hook, attributes, the verbs, and the hook given back at the end.
TEST_F(Kvappc, ConversationsThroughTheRouter) {
  Load("[Resident]\r\nAPPC=68\r\nKVAWIN=6F\r\nHooks=1\r\n");
  DWORD conversation = 0;
  // A refused allocation gives its hook back at once.
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, Allocate(kTp, &conversation, 0, nullptr, 0, 0, Ebcdic("NOSUCH  ").c_str()));
  EXPECT_EQ(52, primary_);
  ASSERT_EQ(FAPPC_OK, Allocate(kTp, &conversation, 0, nullptr, 0, 0, Ebcdic("KVHOST  ").c_str())) << primary_;
  EXPECT_NE(0u, conversation);
  EXPECT_EQ(0, primary_);

  // The one hook is taken: a second allocation finds none.
  DWORD second = 0;
  EXPECT_EQ(FAPPC_NO_MEMORY, Allocate(kTp, &second));

  BYTE value = 9;
  char first[8], mode[8], text[16];
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCGETATTR)>("FAPPCGETATTR")(conversation, &value, first, mode, text, &primary_,
                                                                     &secondary_));
  EXPECT_EQ(Ebcdic("KVHOST  "), std::string(first, 8));
  EXPECT_STREQ("QUSER", text);

  BYTE rts = 9;
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCFLUSH)>("FAPPCFLUSH")(conversation, &primary_, &secondary_));
  BYTE buffer[64], what = 9;
  WORD received = 7;
  // This side holds send control: a receive is a state check.
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, Entry<decltype(&FAPPCRCVIMMD)>("FAPPCRCVIMMD")(conversation, 1, 64, buffer, &received,
                                                                                 &rts, &what, &primary_, &secondary_));
  EXPECT_EQ(41, primary_);
  EXPECT_EQ(0, received);
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK,
            Entry<decltype(&FAPPCCONFIRM)>("FAPPCCONFIRM")(conversation, &rts, &primary_, &secondary_));
  EXPECT_EQ(41, primary_);

  // The host's start-up exchange: this side's level, then the host's reply
  // (a logical record with the host's level in bytes 6 and 7).
  const BYTE startUp[] = {0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10};
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCSENDDATA)>("FAPPCSENDDATA")(conversation, sizeof startUp, startUp, &rts,
                                                                       &primary_, &secondary_));
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCPPRCV)>("FAPPCPPRCV")(conversation, &primary_, &secondary_));
  std::memset(buffer, 0, sizeof buffer);
  EXPECT_EQ(FAPPC_OK, Entry<decltype(&FAPPCRCVWAIT)>("FAPPCRCVWAIT")(conversation, 1, 64, buffer, &received, &rts,
                                                                     &what, &primary_, &secondary_));
  EXPECT_EQ(1, what);
  ASSERT_GE(received, 8);
  EXPECT_EQ(received, buffer[0] << 8 | buffer[1]);
  EXPECT_EQ(0x14, buffer[6]);
  EXPECT_EQ(0x14, buffer[7]);

  EXPECT_EQ(FAPPC_OK, Deallocate(conversation));
  EXPECT_EQ(FAPPC_PRIMARY_NOT_OK, Deallocate(conversation));
  EXPECT_EQ(50, primary_);
  // Its hook is back.
  EXPECT_EQ(FAPPC_OK, Allocate(kTp, &second)) << primary_;
  EXPECT_EQ(FAPPC_OK, Deallocate(second));
}

}  // namespace
