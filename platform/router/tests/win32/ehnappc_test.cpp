// EHNAPPC.DLL and EHNRTRW.DLL loaded by name under Wine, as their callers
// load them, against the tarnhost the fixture started (system RTRTEST, user
// QUSER) and with EHNAPPC.INI taken away.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appc_router.h"
#include "conversation_facts.h"

namespace {

// Blank padded to eight characters, as the system names passed to Allocate in these tests are;
// EHNAPPC.INI holds the same name without the blank.
const char kSystem[] = "RTRTEST ";
const char *const kProgram = tarn::conversation::kTransactionProgram;

struct Router {
  // The two module handles must stay declared ahead of the function pointers: default member
  // initializers run in declaration order, and each get() below needs its handle already loaded.
  HMODULE appc = LoadLibraryA("EHNAPPC.DLL");
  HMODULE rtrw = LoadLibraryA("EHNRTRW.DLL");
  template <typename F>
  F get(HMODULE m, const char *name) {
    // The step through void * keeps compilers from warning about a cast between unrelated function
    // types. A missing export gives a null pointer here, which only shows when it is called.
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
  }
  // decltype does not evaluate its operand, so the header's declaration supplies the signature and
  // calling convention without the test having to link against the DLL.
  decltype(&EHNAPPC_Allocate) Allocate = get<decltype(Allocate)>(appc, "EHNAPPC_Allocate");
  decltype(&EHNAPPC_Deallocate) Deallocate = get<decltype(Deallocate)>(appc, "EHNAPPC_Deallocate");
  decltype(&EHNAPPC_Flush) Flush = get<decltype(Flush)>(appc, "EHNAPPC_Flush");
  decltype(&EHNAPPC_PrepareToReceive) PrepareToReceive =
      get<decltype(PrepareToReceive)>(appc, "EHNAPPC_PrepareToReceive");
  decltype(&EHNAPPC_ReceiveImmediate) ReceiveImmediate =
      get<decltype(ReceiveImmediate)>(appc, "EHNAPPC_ReceiveImmediate");
  decltype(&EHNAPPC_RequestToSend) RequestToSend = get<decltype(RequestToSend)>(appc, "EHNAPPC_RequestToSend");
  decltype(&EHNAPPC_SendData) SendData = get<decltype(SendData)>(appc, "EHNAPPC_SendData");
  decltype(&EHNAPPC_SendError) SendError = get<decltype(SendError)>(appc, "EHNAPPC_SendError");
  decltype(&EHNAPPC_ConvertDataToHost) ConvertDataToHost =
      get<decltype(ConvertDataToHost)>(appc, "EHNAPPC_ConvertDataToHost");
  decltype(&EHNAPPC_ConvertDataToPc) ConvertDataToPc = get<decltype(ConvertDataToPc)>(appc, "EHNAPPC_ConvertDataToPc");
  decltype(&EHNAPPC_IsRouterActive) IsRouterActive = get<decltype(IsRouterActive)>(appc, "EHNAPPC_IsRouterActive");
  decltype(&EHNAPPC_GetDefaultSystem) GetDefaultSystem =
      get<decltype(GetDefaultSystem)>(appc, "EHNAPPC_GetDefaultSystem");
  decltype(&EHNAPPC_ConvertTextToPc) ConvertTextToPc = get<decltype(ConvertTextToPc)>(appc, "EHNAPPC_ConvertTextToPc");
  decltype(&EHNAPPC_ConvertTextToHost) ConvertTextToHost =
      get<decltype(ConvertTextToHost)>(appc, "EHNAPPC_ConvertTextToHost");
  decltype(&EHNAPPC_ISROUTERLOADED) IsRouterLoaded = get<decltype(IsRouterLoaded)>(appc, "EHNAPPC_ISROUTERLOADED");
  decltype(&EHNAPPC_QuerySystems) QuerySystems = get<decltype(QuerySystems)>(appc, "EHNAPPC_QuerySystems");
  decltype(&EHNDT_GetEBCDICToASCIITable) EbcdicToAscii =
      get<decltype(EbcdicToAscii)>(rtrw, "EHNDT_GetEBCDICToASCIITable");
  decltype(&EHNDT_GetASCIIToEBCDICTable) AsciiToEbcdic =
      get<decltype(AsciiToEbcdic)>(rtrw, "EHNDT_GetASCIIToEBCDICTable");
};

// Loaded on first use and never freed, so all tests in a run share one copy of each library and
// whatever state it keeps between calls.
Router &router() {
  static Router r;
  return r;
}

// The Windows directory is where the private profile functions look for a bare file name, so this
// is the same file that GetPrivateProfileStringA reads further down.
std::string ini_path() {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, MAX_PATH);
  return std::string(dir) + "\\EHNAPPC.INI";
}

// Binary mode keeps the CR LF pairs, so that what is read here can be written back byte for byte.
// A file that can't be opened reads as an empty string.
std::string read_ini() {
  std::ifstream in(ini_path(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The router looks at its settings file at most once a clock tick: a change
// is seen from the next tick on.
void await_next_tick() {
  // Compared for inequality, not order, so the wrap of the tick counter to zero ends the wait like
  // any other tick.
  const DWORD start = GetTickCount();
  while (GetTickCount() == start) Sleep(1);
}

// The stream is a temporary that is destroyed, and so flushed and closed, at the end of its
// statement. The wait for a new tick thus starts when the whole text is in the file.
void write_ini(const std::string &text) {
  std::ofstream(ini_path(), std::ios::binary | std::ios::trunc) << text;
  await_next_tick();
}

// Puts EHNAPPC.INI back as the fixture wrote it, whatever a test did to it.
class WithIni : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the first assertion, because GoogleTest runs TearDown even when SetUp fails, and
    // TearDown writes this text back. The tests also use it as the base for their edited settings.
    saved_ = read_ini();
    ASSERT_NE(saved_.find("RTRTEST=127.0.0.1:"), std::string::npos) << "the host fixture is not running";
    ASSERT_NE(router().appc, nullptr);
    ASSERT_NE(router().rtrw, nullptr);
  }
  void TearDown() override { write_ini(saved_); }
  std::string saved_;
};

// Receives one whole record, answering 7 by trying again (at most ~10 s).
struct Received {
  // Return code and status of the last call made, so a caller can tell a finished record from a
  // change of direction, a failure or a wait that ran out (APPC_NOTHING_YET).
  WORD rc = 0;
  BYTE what = 0;
  std::vector<BYTE> bytes;
};

Received receive(DWORD conversation) {
  Received r;
  std::vector<BYTE> buffer(32767);
  WORD have = 0;
  // Each pass asks for what is left of the buffer and stores it behind the bytes already there.
  // The loop goes on only for APPC_NOTHING_YET and for a part of a record; a complete record, a
  // SEND indication or an error ends it.
  for (int tries = 0; tries < 2000; ++tries) {
    BYTE rts = 0;
    WORD n = 0;
    r.rc = router().ReceiveImmediate(nullptr, conversation, 1, static_cast<WORD>(32767 - have), buffer.data() + have,
                                     &r.what, &rts, &n);
    if (r.rc == APPC_NOTHING_YET) continue;
    // Counted before the status is looked at, so the closing piece of a record is included: parts
    // of 100 and 50 bytes give have = 150, whether or not the second one is marked complete.
    have = static_cast<WORD>(have + n);
    if (r.rc != APPC_OK || r.what != APPC_WR_PART) break;
  }
  r.bytes.assign(buffer.begin(), buffer.begin() + have);
  return r;
}

TEST(Exports, OrdinalsBindTheNamedOperations) {
  struct Export {
    const char *name;
    WORD ordinal;
  };
  // Callers may import by number, so the pairs are fixed: the ordinal has to lead to the very
  // address the name leads to.
  const Export exports[] = {
      {"EHNAPPC_Allocate", 3},         {"EHNAPPC_Deallocate", 6},         {"EHNAPPC_Flush", 7},
      {"EHNAPPC_PrepareToReceive", 9}, {"EHNAPPC_ReceiveImmediate", 10},  {"EHNAPPC_RequestToSend", 12},
      {"EHNAPPC_SendData", 13},        {"EHNAPPC_SendError", 14},         {"EHNAPPC_ConvertDataToHost", 15},
      {"EHNAPPC_ConvertDataToPc", 16}, {"EHNAPPC_IsRouterActive", 20},    {"EHNAPPC_GetDefaultSystem", 25},
      {"EHNAPPC_ConvertTextToPc", 26}, {"EHNAPPC_ConvertTextToHost", 27},
  };
  HMODULE appc = router().appc;
  ASSERT_NE(appc, nullptr);
  for (const Export &e : exports) {
    FARPROC by_name = GetProcAddress(appc, e.name);
    EXPECT_NE(by_name, nullptr) << e.name;
    EXPECT_EQ(by_name, GetProcAddress(appc, MAKEINTRESOURCEA(e.ordinal))) << e.name;
  }
  // For these, and for the table functions of the other library, only the name is checked.
  // GetProcAddress is case sensitive, so the capitals of EHNAPPC_ISROUTERLOADED matter.
  for (const char *name : {"EHNAPPC_ISROUTERLOADED", "EHNAPPC_QuerySystems"})
    EXPECT_NE(GetProcAddress(appc, name), nullptr) << name;
  for (const char *name : {"EHNDT_GetEBCDICToASCIITable", "EHNDT_GetASCIIToEBCDICTable"})
    EXPECT_NE(GetProcAddress(router().rtrw, name), nullptr) << name;
}

using Running = WithIni;

TEST_F(Running, ReportsTheRouterAndItsSystems) {
  Router &r = router();
  EXPECT_NE(r.IsRouterActive(nullptr), 0);
  EXPECT_NE(r.IsRouterLoaded(nullptr), 0);
  char name[APPC_SYSTEM_NAME_SIZE];
  // Filled with 'x' so that the terminator found at index 8 must have been written by the call and
  // can't be left over from the stack.
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(r.GetDefaultSystem(nullptr, name), APPC_OK);
  EXPECT_EQ(name[8], '\0');
  // Other tests' host fixtures may be running too: the default is the system
  // that EHNAPPC.INI names, blank padded to 8.
  char expected[APPC_SYSTEM_NAME_SIZE] = "";
  GetPrivateProfileStringA("Router", "Default", "", expected, sizeof expected, "EHNAPPC.INI");
  // The blanks are appended first and the sum then cut to eight: "RTRTEST" becomes "RTRTEST ", and
  // a name of eight characters stays as it is.
  EXPECT_EQ(std::string(name), (std::string(expected) + "        ").substr(0, 8));

  char entries[33 * APPC_SYSTEM_ENTRY_SIZE];
  std::memset(entries, 'x', sizeof entries);
  // In and out: the number of entries there is room for, replaced by the number filled in.
  WORD count = 33;
  ASSERT_EQ(r.QuerySystems(nullptr, &count, entries), APPC_OK);
  ASSERT_GE(count, 1);
  bool found = false;
  for (WORD i = 0; i < count; ++i) {
    const char *entry = entries + i * APPC_SYSTEM_ENTRY_SIZE;
    // A terminator has to lie within each fixed-size entry, since the comparison below reads the
    // entry as a C string.
    EXPECT_NE(std::memchr(entry, '\0', APPC_SYSTEM_ENTRY_SIZE), nullptr);
    found = found || std::string(entry) == "RTRTEST";
  }
  EXPECT_TRUE(found);
  count = 0;  // no room: nothing written
  ASSERT_EQ(r.QuerySystems(nullptr, &count, entries), APPC_OK);
  EXPECT_EQ(count, 0);

  // The router's tables: EBCDIC 37 and code page 437, inverse of each other
  // for every character both hold; the others are marked (0 towards the
  // host, '?' towards the PC).
  const BYTE *to_pc = r.EbcdicToAscii(nullptr);
  const BYTE *to_host = r.AsciiToEbcdic(nullptr);
  ASSERT_NE(to_pc, nullptr);
  ASSERT_NE(to_host, nullptr);
  EXPECT_EQ(to_pc[0xC1], 'A');
  EXPECT_EQ(to_pc[0x40], ' ');
  EXPECT_EQ(to_pc[0xF0], '0');
  EXPECT_EQ(to_host[0xC4], 0);  // box drawing, horizontal line
  EXPECT_EQ(to_pc[0xAF], '?');  // circled R
  for (int c = 0; c < 256; ++c) {
    // 0x6F is the EBCDIC question mark, whose '?' is a real translation; at any other code '?' is
    // the mark for no counterpart and can't lead back. For example 0xC1 gives 'A', and 'A' must
    // give 0xC1 again.
    if (to_pc[c] != '?' || c == 0x6F) {
      EXPECT_EQ(to_host[to_pc[c]], c) << c;
    }
  }
}

TEST_F(Running, ConvertsAndReportsTheFirstUntranslatableByPosition) {
  Router &r = router();
  struct Case {
    const char *name;
    decltype(&EHNAPPC_ConvertDataToHost) convert;
    std::vector<BYTE> in, out;
    // 0 when every byte was translated, otherwise the position of the first that was not, counted
    // from 1: in 'A', 'B', 0xC4, 0xC4 that is 3. The cases with a position leave out empty, and
    // their output is not compared.
    SHORT result;
  };
  const Case cases[] = {
      {"data to host", r.ConvertDataToHost, {'A', 'b', '1'}, {0xC1, 0x82, 0xF1}, 0},
      {"data to host, box drawing", r.ConvertDataToHost, {'A', 'B', 0xC4, 0xC4}, {}, 3},
      {"data to PC", r.ConvertDataToPc, {0xC1, 0x82, 0xF1}, {'A', 'b', '1'}, 0},
      {"data to PC, no 437 form", r.ConvertDataToPc, {0xC1, 0x66}, {}, 2},
      {"text to host", r.ConvertTextToHost, {'A', 0xE9}, {0xC1, 0x51}, 0},
      {"text to host, euro sign", r.ConvertTextToHost, {'A', 'B', 'C', 0x80}, {}, 4},
      {"text to PC", r.ConvertTextToPc, {0xC1, 0x51}, {'A', 0xE9}, 0},
      {"text to PC, no 1252 form", r.ConvertTextToPc, {0xFF, 0xC1}, {}, 1},
  };
  for (const Case &c : cases) {
    std::vector<BYTE> out(c.in.size(), 0);
    WORD converted = 0;
    EXPECT_EQ(c.convert(nullptr, c.in.data(), out.data(), static_cast<WORD>(c.in.size()), &converted), c.result)
        << c.name;
    // The count covers the whole input even when a byte had no translation: conversion goes on
    // past it, and only the result tells of it.
    EXPECT_EQ(converted, c.in.size()) << c.name;
    if (!c.out.empty()) {
      EXPECT_EQ(out, c.out) << c.name;
    }
  }
  // In place, as callers translate their buffers.
  BYTE text[] = {'S', 'E', 'L'};
  // Source and destination are the same buffer, and the count pointer is null, which must be
  // accepted when the caller has no use for the count.
  ASSERT_EQ(r.ConvertTextToHost(nullptr, text, text, 3, nullptr), 0);
  EXPECT_EQ(text[0], 0xE2);
}

TEST_F(Running, ConversationWithTheHost) {
  Router &r = router();
  DWORD id = 0;
  ASSERT_EQ(r.Allocate(nullptr, 0, 0, 0, kSystem, kProgram, 0, 0, 0, &id), APPC_OK);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(r.Flush(nullptr, id), APPC_OK);
  BYTE wr = 0, rts = 0;
  WORD n = 0;
  BYTE scratch[16];
  // A new conversation starts with the program holding send control, so receiving is a state error
  // until PrepareToReceive hands control to the host.
  EXPECT_EQ(r.ReceiveImmediate(nullptr, id, 1, sizeof scratch, scratch, &wr, &rts, &n), APPC_STATE_CHECK);

  // Start-up exchange.
  const BYTE startup[] = {0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10};
  ASSERT_EQ(r.SendData(nullptr, id, sizeof startup, startup, &rts), APPC_OK);
  ASSERT_EQ(r.PrepareToReceive(nullptr, id), APPC_OK);
  Received reply = receive(id);
  ASSERT_EQ(reply.rc, APPC_OK);
  EXPECT_EQ(reply.what, APPC_WR_COMPLETE);
  ASSERT_EQ(reply.bytes.size(), 10u);
  // This field is read low byte first, unlike the length at the head of a record, and must hold
  // the value sent at the same place in the start-up record.
  EXPECT_EQ(reply.bytes[7] * 256 + reply.bytes[6], 0x1414);
  // The host's return of send control arrives as a status of its own after the complete record, so
  // it takes one more receive before the program may send again.
  EXPECT_EQ(receive(id).what, APPC_WR_SEND);

  // A statement and the host's reply, up to the host's SEND.
  const char statement[] = "SELECT * FROM QGPL/NOSUCHFILE";
  // The text without its terminating zero, plus four header bytes: 29 + 4 = 33, stored below as
  // 0x00 0x21. The length counts the header itself.
  const WORD length = sizeof statement - 1 + 4;
  std::vector<BYTE> message(length);
  message[0] = static_cast<BYTE>(length >> 8);
  message[1] = static_cast<BYTE>(length);
  message[2] = 0x14;
  message[3] = 0x08;
  // Only the text behind the header is translated; the header bytes are binary and would be
  // damaged by it.
  r.ConvertTextToHost(nullptr, reinterpret_cast<const BYTE *>(statement), message.data() + 4, length - 4, &n);
  ASSERT_EQ(r.SendData(nullptr, id, length, message.data(), &rts), APPC_OK);
  ASSERT_EQ(r.PrepareToReceive(nullptr, id), APPC_OK);
  int messages = 0;
  // Takes records until a status other than complete, normally SEND, or a failing code. Every
  // record must state its own size in its first two bytes, which shows that receive() neither
  // merged nor split any.
  for (Received m = receive(id); m.rc == APPC_OK && m.what == APPC_WR_COMPLETE; m = receive(id)) {
    ASSERT_GE(m.bytes.size(), 4u);
    EXPECT_EQ(m.bytes[0] * 256 + m.bytes[1], static_cast<int>(m.bytes.size()));
    ++messages;
  }
  EXPECT_GE(messages, 1);
  // Send control is back here: the statement is closed with an ERROR.
  EXPECT_EQ(r.ReceiveImmediate(nullptr, id, 1, sizeof scratch, scratch, &wr, &rts, &n), APPC_STATE_CHECK);
  EXPECT_EQ(r.SendError(nullptr, id, &rts), APPC_OK);
  EXPECT_EQ(r.RequestToSend(nullptr, id), APPC_OK);

  EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_OK);
  // The identifier is gone: local failures, nothing to deallocate.
  const WORD after = r.ReceiveImmediate(nullptr, id, 1, sizeof scratch, scratch, &wr, &rts, &n);
  // Any code of the local range passes here, while the two calls that follow are held to
  // APPC_BAD_CONVERSATION.
  EXPECT_GE(after, 50);
  EXPECT_LE(after, 59);
  EXPECT_EQ(r.SendData(nullptr, id, sizeof startup, startup, &rts), APPC_BAD_CONVERSATION);
  EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_BAD_CONVERSATION);
}

// Systems marked tls: are reached through SChannel, and only when the
// host's certificate is what [TLS] trusts: signed by the CA file for the
// name connected to, or the pinned one; in its validity period either way.
TEST_F(Running, TlsSystemsNeedACertificateTheyTrust) {
  Router &r = router();
  struct Case {
    const char *what;
    const char *system;
    WORD expected;
  };
  const Case cases[] = {
      {"signed by the CA", "RTRTLS  ", APPC_OK},   {"self-signed and pinned", "RTRPIN  ", APPC_OK},
      {"signed for another name", "RTRNAME ", 54}, {"expired", "RTREXP  ", 54},
      {"self-signed, not pinned", "RTRSELF ", 54},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The settings file has the names unpadded, so "RTRPIN  " is cut at its first blank to look
    // for "RTRPIN=tls:localhost:". Without that entry the case would fail for a reason that has
    // nothing to do with certificates.
    const std::string name = std::string(c.system).substr(0, std::string(c.system).find(' '));
    ASSERT_NE(saved_.find(name + "=tls:localhost:"), std::string::npos) << saved_;
    DWORD id = 0;
    ASSERT_EQ(r.Allocate(nullptr, 0, 0, 0, c.system, kProgram, 0, 0, 0, &id), c.expected);
    if (c.expected != APPC_OK) {
      // A refused Allocate must leave no identifier behind; there is then nothing to deallocate.
      EXPECT_EQ(id, 0u);
      continue;
    }
    // The start-up exchange runs through TLS as without it.
    BYTE rts = 0;
    const BYTE startup[] = {0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10};
    ASSERT_EQ(r.SendData(nullptr, id, sizeof startup, startup, &rts), APPC_OK);
    ASSERT_EQ(r.PrepareToReceive(nullptr, id), APPC_OK);
    Received reply = receive(id);
    ASSERT_EQ(reply.rc, APPC_OK);
    ASSERT_EQ(reply.bytes.size(), 10u);
    EXPECT_EQ(reply.bytes[7] * 256 + reply.bytes[6], 0x1414);
    EXPECT_EQ(receive(id).what, APPC_WR_SEND);
    EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_OK);
  }
  // A fingerprint other than the certificate's, and a system without trust.
  std::string ini = saved_;
  const size_t at = ini.find("RTRPIN=sha256:");
  ASSERT_NE(at, std::string::npos);
  // The prefix "RTRPIN=sha256:" is 14 characters long, and the fingerprint after it is 64 digits
  // with 31 colons, 95 in all. The replacement has 64 digits and no colons, a form parse_trust
  // takes as well, so the refusal comes from the mismatch and not from the syntax.
  ini.replace(at + 14, 64 + 31, std::string(64, '0'));
  write_ini(ini);
  DWORD id = 0;
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, "RTRPIN  ", kProgram, 0, 0, 0, &id), 54);
  // Only the six characters of the key are renamed. The system RTRPIN is still listed, but no
  // trust entry carries its name any more, and it must be refused instead of being reached
  // unverified.
  ini.replace(ini.find("RTRPIN=sha256:"), 6, "NOPIN1");
  write_ini(ini);
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, "RTRPIN  ", kProgram, 0, 0, 0, &id), 54);
  EXPECT_EQ(id, 0u);
}

// The sign-on dialog of this process, once it is up; null after ~20 s.
HWND await_sign_on_dialog(HWND previous) {
  for (int i = 0; i < 2000; ++i) {
    // "#32770" is the window class of standard dialogs, and the caption is the one ask() gives its
    // template. The process check keeps out dialogs of other programs; previous keeps out the one
    // just answered, which may not be gone yet. A dialog is shown only after WM_INITDIALOG, so a
    // visible one has its texts filled in.
    HWND dialog = FindWindowA("#32770", "Sign On");
    DWORD process = 0;
    if (dialog && dialog != previous && GetWindowThreadProcessId(dialog, &process) &&
        process == GetCurrentProcessId() && IsWindowVisible(dialog))
      return dialog;
    Sleep(10);
  }
  return nullptr;
}

std::string text_of(HWND window) {
  char text[256] = "";
  // Called from another thread than the dialog's: the text is fetched by a message, which the
  // dialog's own message loop answers while Allocate is blocked in it.
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// RTRSIGN's users sign on with a password: the router asks for it with its
// dialog, once per system and run of the program, and again after the
// host refused it. Here a user answers it from the keyboard.
TEST_F(Running, TheSignOnDialogAsksOncePerSystem) {
  Router &r = router();
  ASSERT_NE(saved_.find("RTRSIGN=tls:localhost:"), std::string::npos) << saved_;
  struct Answer {
    const char *what;
    const char *typed;  // nullptr: Cancel
    WORD expected;
  };
  // Both threads walk this list in step: the main thread makes one Allocate per row and the helper
  // thread answers the dialog it brings up. The first two rows must leave no password kept, or the
  // next row would see no dialog.
  const Answer answers[] = {
      {"cancelled", nullptr, 2},
      {"a wrong password", "open barley", 2},
      {"the right password", "open sesame", APPC_OK},
  };
  std::atomic<int> dialogs{0};
  std::vector<std::string> shown;
  // Allocate does not return while its dialog is open, so the answers have to come from a second
  // thread. Up to join() the main thread uses EXPECT and not ASSERT: an early return would destroy
  // a joinable std::thread and end the process.
  std::thread user([&] {
    HWND previous = nullptr;
    for (const Answer &a : answers) {
      HWND dialog = await_sign_on_dialog(previous);
      // Gives up when no dialog comes, so that join() returns and the count of dialogs reports the
      // failure.
      if (!dialog) return;
      previous = dialog;
      ++dialogs;
      // 101, 102 and 103 are kUserId, kPassword and kHeading of the dialog; a change there has to
      // be made here too.
      HWND user_id = GetDlgItem(dialog, 101), password = GetDlgItem(dialog, 102);
      shown.push_back(text_of(GetDlgItem(dialog, 103)) + " " + text_of(user_id));
      if (!a.typed) {
        PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        continue;
      }
      // The cast to BYTE keeps a character above 0x7F from being sign extended in the message
      // parameter. Posted messages are taken in order, so Return comes after the last character.
      for (const char *c = a.typed; *c; ++c) PostMessageA(password, WM_CHAR, static_cast<BYTE>(*c), 0);
      PostMessageA(password, WM_KEYDOWN, VK_RETURN, 0);  // OK is the default button
    }
  });
  for (const Answer &a : answers) {
    SCOPED_TRACE(a.what);
    DWORD id = 0;
    EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, "RTRSIGN ", kProgram, 0, 0, 0, &id), a.expected);
    if (id) {
      EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_OK);
    }
  }
  user.join();
  // Read after join(), as is shown, which therefore needs no lock. Three rows, three dialogs: each
  // failed attempt made the router ask again.
  EXPECT_EQ(dialogs, 3);
  // Kept for the rest of the run: no dialog now.
  DWORD id = 0;
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, "RTRSIGN ", kProgram, 0, 0, 0, &id), APPC_OK);
  EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_OK);
  EXPECT_EQ(dialogs, 3);
  for (const std::string &s : shown) EXPECT_EQ(s, "Sign on to system RTRSIGN. QUSER");
}

TEST_F(Running, UnknownConversationsAndArgumentsAreLocalFailures) {
  Router &r = router();
  BYTE buffer[8], wr = 0, rts = 0;
  WORD n = 0;
  // Neither value is an identifier that Allocate returned in this test.
  for (DWORD id : {DWORD{0}, DWORD{0x7FFF1234}}) {
    EXPECT_EQ(r.ReceiveImmediate(nullptr, id, 1, sizeof buffer, buffer, &wr, &rts, &n), APPC_BAD_CONVERSATION);
    EXPECT_EQ(r.SendData(nullptr, id, 0, buffer, &rts), APPC_BAD_CONVERSATION);
    EXPECT_EQ(r.PrepareToReceive(nullptr, id), APPC_BAD_CONVERSATION);
    EXPECT_EQ(r.SendError(nullptr, id, &rts), APPC_BAD_CONVERSATION);
    EXPECT_EQ(r.Flush(nullptr, id), APPC_BAD_CONVERSATION);
  }
  DWORD id = 0;
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, "NOSUCH  ", kProgram, 0, 0, 0, &id), 52);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(r.Allocate(nullptr, 0, 0, 0, kSystem, kProgram, 0, 0, 0, &id), APPC_OK);
  // The conversation is valid but still in send state, where a well-formed receive gives
  // APPC_STATE_CHECK. Getting APPC_BAD_ARGUMENT instead shows that the arguments are checked
  // before the state.
  EXPECT_EQ(r.ReceiveImmediate(nullptr, id, 0, sizeof buffer, buffer, &wr, &rts, &n), APPC_BAD_ARGUMENT);
  EXPECT_EQ(r.ReceiveImmediate(nullptr, id, 1, sizeof buffer, buffer, nullptr, &rts, &n), APPC_BAD_ARGUMENT);
  EXPECT_EQ(r.Deallocate(nullptr, id, 2), APPC_OK);
}

TEST_F(Running, HostRefusesAnUnlistedUser) {
  Router &r = router();
  std::string ini = saved_;
  const size_t at = ini.find("UserId=QUSER");
  ASSERT_NE(at, std::string::npos);
  // "UserId=QUSER" is 12 characters; the longer text takes its place and the rest of the file
  // moves up behind it.
  ini.replace(at, 12, "UserId=INTRUDER");
  write_ini(ini);
  DWORD id = 0;
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, kSystem, kProgram, 0, 0, 0, &id), 2);  // security error
  EXPECT_EQ(id, 0u);
  // A program the host does not serve.
  write_ini(saved_);
  // The listed user is back in the settings by now, so the refusal can only concern the program
  // name, and its code differs from that of the security error.
  EXPECT_EQ(r.Allocate(nullptr, 0, 0, 0, kSystem, "\x30\xF0\xF1\xF7", 0, 0, 0, &id), 1);
}

TEST_F(Running, WithoutSystemsTheRouterIsNotRunning) {
  Router &r = router();
  // Two ways to have no system: the first pass deletes the file, the second leaves one whose
  // [Systems] section is empty, although Default still names a system.
  for (const char *ini : {"", "[Systems]\r\n[Router]\r\nDefault=RTRTEST\r\n"}) {
    SCOPED_TRACE(ini);
    if (*ini) {
      write_ini(ini);
    } else {
      ASSERT_TRUE(DeleteFileA(ini_path().c_str()));
      // write_ini waits by itself; after a deletion the wait has to be asked for, or the router
      // might still answer from the settings it read in this tick.
      await_next_tick();
    }
    EXPECT_EQ(r.IsRouterActive(nullptr), 0);
    EXPECT_EQ(r.IsRouterLoaded(nullptr), 0);
    EXPECT_EQ(r.EbcdicToAscii(nullptr), nullptr);
    EXPECT_EQ(r.AsciiToEbcdic(nullptr), nullptr);
    BYTE in[] = {'A'}, out[1];
    WORD n = 0;
    EXPECT_EQ(r.ConvertDataToHost(nullptr, in, out, 1, &n), APPC_CONVERT_NO_ROUTER);
    EXPECT_EQ(r.ConvertDataToPc(nullptr, in, out, 1, &n), APPC_CONVERT_NO_ROUTER);
    EXPECT_EQ(r.ConvertTextToHost(nullptr, in, out, 1, &n), APPC_CONVERT_NO_ROUTER);
    EXPECT_EQ(r.ConvertTextToPc(nullptr, in, out, 1, &n), APPC_CONVERT_NO_ROUTER);
    char name[APPC_SYSTEM_NAME_SIZE];
    EXPECT_NE(r.GetDefaultSystem(nullptr, name), APPC_OK);
    char entries[APPC_SYSTEM_ENTRY_SIZE * 4];
    WORD count = 4;
    EXPECT_NE(r.QuerySystems(nullptr, &count, entries), APPC_OK);
    // The failing call also sets the count to 0, so a caller that looks only at the count finds no
    // entries.
    EXPECT_EQ(count, 0);
    DWORD id = 0;
    EXPECT_NE(r.Allocate(nullptr, 0, 0, 0, kSystem, kProgram, 0, 0, 0, &id), APPC_OK);
    EXPECT_EQ(id, 0u);
  }
  // Back as the fixture wrote it: running again.
  write_ini(saved_);
  // The libraries stayed loaded all along: a restored file alone brings the router back.
  EXPECT_NE(r.IsRouterActive(nullptr), 0);
  EXPECT_NE(r.EbcdicToAscii(nullptr), nullptr);
}

// The library's debug output, caught in this process: OutputDebugString
// raises DBG_PRINTEXCEPTION_C with the text before any debugger sees it.
class DebugOutput {
 public:
  // The 1 puts this handler ahead of those already registered. Text is shared by all instances and
  // emptied here, so only one object should be alive at a time.
  DebugOutput() : handler_(AddVectoredExceptionHandler(1, &DebugOutput::Catch)) { Text().clear(); }
  ~DebugOutput() { RemoveVectoredExceptionHandler(handler_); }
  const std::string &text() const { return Text(); }

 private:
  // Static because a vectored handler is a plain function and gets no pointer to the object.
  static std::string &Text() {
    static std::string text;
    return text;
  }
  static LONG CALLBACK Catch(EXCEPTION_POINTERS *e) {
    const EXCEPTION_RECORD *r = e->ExceptionRecord;
    // Other exceptions are passed on untouched. For this one the parameters are the length and the
    // address of the text.
    if (r->ExceptionCode != DBG_PRINTEXCEPTION_C || r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    Text() += reinterpret_cast<const char *>(r->ExceptionInformation[1]);
    // Marks the exception as handled, so OutputDebugString returns normally and the text goes no
    // further.
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  PVOID handler_;
};

// EHNAPPC.INI read as Windows reads it: a ';' after an address belongs to
// it, so that entry is no system; the library says so with the file, the
// section and the key.
TEST_F(Running, AnEntryThatCannotBeUsedIsReported) {
  Router &r = router();
  const size_t at = saved_.find("RTRTEST=") + 8;
  // The address is what follows the eight characters of "RTRTEST=" up to the end of the line.
  const std::string address = saved_.substr(at, saved_.find_first_of("\r\n", at) - at);
  // Has to exist before the library next reads the file, since the report is made during that
  // reading.
  DebugOutput debug;
  // The same address twice: with the trailing remark it is refused, while the quotes around the
  // second are removed by the Windows profile functions, which leaves a usable entry. So exactly
  // one system remains, and Default names the refused one.
  write_ini("[Systems]\r\nRTRTEST=" + address + " ; the test host\r\nQUOTED=\"" + address +
            "\"\r\n[Router]\r\nDefault=RTRTEST\r\nUserId=QUSER\r\n");
  char entries[4 * APPC_SYSTEM_ENTRY_SIZE];
  WORD count = 4;
  ASSERT_EQ(r.QuerySystems(nullptr, &count, entries), APPC_OK);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(entries, "QUOTED");
  DWORD id = 0;
  EXPECT_NE(r.Allocate(nullptr, 0, 0, 0, kSystem, kProgram, 0, 0, 0, &id), APPC_OK);
  EXPECT_EQ(id, 0u);
  const std::string report =
      "EHNAPPC: " + ini_path() + " [Systems] RTRTEST: \"" + address + " ; the test host\" is not HOST:PORT.\n";
  EXPECT_NE(debug.text().find(report), std::string::npos) << debug.text();
}

}  // namespace
