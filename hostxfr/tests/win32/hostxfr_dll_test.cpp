// HOSTXFR.DLL loaded by name under Wine: its exports, the caller errors of
// EHNTF_STF with real bad pointers, and a short download through the router
// double (EHNAPPC.DLL beside this test), which checks the binding of the
// router operations by ordinal.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "appc_router.h"
#include "transfer_function.h"

namespace {

using Bytes = std::vector<BYTE>;

// These tests drive HOSTXFR.DLL through its exported entry point while EHNAPPC.DLL plays the
// router from a script. A test queues the replies, calls EHNTF_STF with the fixture's pointers,
// then reads back what the router was asked to do. Loading EHNAPPC.DLL by name here and in HOSTXFR
// gives one module per process, so the queue filled here is the one HOSTXFR receives from. Replies
// are consumed in the order queued, so they must be in place before the call that needs them.
struct Double {
  HMODULE module = LoadLibraryA("EHNAPPC.DLL");
  template <typename F>
  F Get(const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
  }
  void Reset() { Get<void(WINAPI *)()>("RouterDouble_Reset")(); }
  void SetActive(WORD on) { Get<void(WINAPI *)(WORD)>("RouterDouble_SetActive")(on); }
  void SetAllocateResult(WORD code) { Get<void(WINAPI *)(WORD)>("RouterDouble_SetAllocateResult")(code); }
  void Queue(WORD code, BYTE what, const Bytes &data) {
    Get<void(WINAPI *)(WORD, BYTE, const BYTE *, WORD)>("RouterDouble_Queue")(code, what, data.data(),
                                                                              WORD(data.size()));
  }
  int Count(const char *call) { return Get<int(WINAPI *)(const char *)>("RouterDouble_Count")(call); }
  std::string System() {
    char out[64] = {};
    Get<void(WINAPI *)(char *)>("RouterDouble_System")(out);
    return out;
  }
  Bytes Sent(int n) {
    // The length comes back in a WORD, at most 65535, so a message of any reportable length fits.
    BYTE out[65536];
    const WORD length = Get<WORD(WINAPI *)(int, BYTE *)>("RouterDouble_Sent")(n, out);
    return Bytes(out, out + length);
  }
};

// Puts the 4-byte header before a body. The first two bytes hold the total length, header
// included, high byte first: a body of 6 bytes gives 10, sent as 00 0A.
Bytes Message(const Bytes &body) {
  Bytes m(body.size() + 4);
  m[0] = BYTE(m.size() >> 8);
  m[1] = BYTE(m.size());
  m[2] = 0x14;
  m[3] = 0x08;
  std::copy(body.begin(), body.end(), m.begin() + 4);
  return m;
}

class HostxfrDll : public ::testing::Test {
 public:
  // Nothing here unloads the two libraries, so their globals outlive a test. The reset clears
  // replies and counts left by the test before.
  void SetUp() override {
    ASSERT_NE(router.module, nullptr) << "router double EHNAPPC.DLL";
    module = LoadLibraryA("HOSTXFR.DLL");
    ASSERT_NE(module, nullptr);
    stf = reinterpret_cast<PFN_EHNTF_STF>(reinterpret_cast<void *>(GetProcAddress(module, "EHNTF_STF")));
    ASSERT_NE(stf, nullptr);
    router.Reset();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when stf may still be null. Ending
    // every request keeps one test's requests from reaching the next.
    if (stf) Call(TF_END_ALL);
  }
  // Passes the fixture's pointer members rather than the addresses of its variables, so a test can
  // spoil one argument and leave the others valid.
  WORD Call(BYTE function, WORD requestLength = 0, BYTE conversion = 0) {
    return stf(window, nullptr, idAddress, function, bufferAddress, TF_REQUEST_BUFFER_SIZE, requestLength, system,
               conversion, returnAddressAddress, returnLengthAddress, returnSecondAddress);
  }
  WORD Open(const char *statement) {
    // Fills the fixture's own buffer, so bufferAddress must still point there. The statement and
    // its NUL must fit in it; the request length leaves the NUL out.
    std::strcpy(buffer, statement);
    return Call(TF_OPEN_TRANSFER, WORD(std::strlen(statement)));
  }

  Double router;
  HMODULE module = nullptr;
  PFN_EHNTF_STF stf = nullptr;
  // No real window is needed, because the router double ignores the handle. It must stay the same
  // between calls, since requests are looked up by window and identifier together.
  HWND window = reinterpret_cast<HWND>(0x2222);
  char buffer[TF_REQUEST_BUFFER_SIZE] = {};
  char *returnAddress = nullptr;
  WORD returnLength = 0, returnSecond = 0;
  // Zero makes an open create a new request; any other value has to name an existing one.
  DWORD id = 0;
  const char *system = "SYSTEM(S1      )";
  DWORD *idAddress = &id;
  char *bufferAddress = buffer;
  char **returnAddressAddress = &returnAddress;
  WORD *returnLengthAddress = &returnLength;
  WORD *returnSecondAddress = &returnSecond;
};

// Each function must be the same address by name and by ordinal: 2 for EHNTF_STF, 3 for
// EHNTF_TARN.
TEST_F(HostxfrDll, ExportsByNameAtTheirOrdinals) {
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(2))), reinterpret_cast<void *>(stf));
  auto tarn = reinterpret_cast<PFN_EHNTF_TARN>(reinterpret_cast<void *>(GetProcAddress(module, "EHNTF_TARN")));
  ASSERT_NE(tarn, nullptr);
  EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(3))), reinterpret_cast<void *>(tarn));
  EXPECT_NE(tarn(), 0);
  // On 32-bit Windows, stdcall decoration would add the argument size, 12 arguments of 4 bytes
  // making 48. Callers ask for the plain name, so the decorated one must be absent.
  EXPECT_EQ(GetProcAddress(module, "EHNTF_STF@48"), nullptr);
}

TEST_F(HostxfrDll, CallerErrorsWithBadPointers) {
  // A buffer whose 4096 bytes run into a page that is not there, and a page
  // that cannot be written.
  BYTE *pages = static_cast<BYTE *>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE, PAGE_NOACCESS));
  // Only the first of the two reserved pages is committed. A buffer starting at offset 3996 has
  // 100 writable bytes before it runs into the second page.
  ASSERT_NE(VirtualAlloc(pages, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  char *shortBuffer = reinterpret_cast<char *>(pages + 4096 - 100);
  BYTE *readOnly = static_cast<BYTE *>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  DWORD old;
  ASSERT_TRUE(VirtualProtect(readOnly, 4096, PAGE_READONLY, &old));
  // Readable and not zero, so it passes the pointer check and fails only at the lookup.
  DWORD unknown = 77;

  // setUp is a plain function pointer, which a lambda converts to only if it captures nothing. The
  // fixture and the bad pointers are therefore handed in as parameters.
  struct Case {
    const char *what;
    void (*setUp)(HostxfrDll &, char *, BYTE *, DWORD *);
    BYTE function;
    WORD expected;
  };
  // The expected codes follow the order of checks in HostTransfer::Call. Function 9 is unknown,
  // yet with identifier 0 the request lookup fails first, so the answer is the unknown request.
  const Case cases[] = {
      {"buffer NULL", [](HostxfrDll &t, char *, BYTE *, DWORD *) { t.bufferAddress = nullptr; }, TF_GET_RECORDS,
       TF_RC_BAD_BUFFER},
      {"buffer shorter than 4096", [](HostxfrDll &t, char *s, BYTE *, DWORD *) { t.bufferAddress = s; }, TF_GET_RECORDS,
       TF_RC_BAD_BUFFER},
      {"buffer read-only",
       [](HostxfrDll &t, char *, BYTE *ro, DWORD *) { t.bufferAddress = reinterpret_cast<char *>(ro); }, TF_END_ALL,
       TF_RC_BAD_BUFFER},
      {"return address", [](HostxfrDll &t, char *, BYTE *, DWORD *) { t.returnAddressAddress = nullptr; },
       TF_GET_RECORDS, TF_RC_BAD_RETURN_ADDRESS},
      {"return length",
       [](HostxfrDll &t, char *, BYTE *ro, DWORD *) { t.returnLengthAddress = reinterpret_cast<WORD *>(ro); },
       TF_GET_RECORDS, TF_RC_BAD_RETURN_LENGTH},
      {"secondary code", [](HostxfrDll &t, char *, BYTE *, DWORD *) { t.returnSecondAddress = nullptr; },
       TF_GET_RECORDS, TF_RC_BAD_RETURN_SECOND},
      {"identifier", [](HostxfrDll &t, char *, BYTE *, DWORD *) { t.idAddress = nullptr; }, TF_GET_TEMPLATE,
       TF_RC_BAD_CONV_ID_PTR},
      {"identifier not needed by end all", [](HostxfrDll &t, char *, BYTE *, DWORD *) { t.idAddress = nullptr; },
       TF_END_ALL, TF_RC_OK},
      {"unknown identifier", [](HostxfrDll &t, char *, BYTE *, DWORD *u) { t.idAddress = u; }, TF_GET_TEMPLATE,
       TF_RC_UNKNOWN_REQUEST},
      {"unknown function, no request", [](HostxfrDll &, char *, BYTE *, DWORD *) {}, 9, TF_RC_UNKNOWN_REQUEST},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Undoes the previous case, so that each case has a single bad argument.
    idAddress = &id;
    bufferAddress = buffer;
    returnAddressAddress = &returnAddress;
    returnLengthAddress = &returnLength;
    returnSecondAddress = &returnSecond;
    k.setUp(*this, shortBuffer, readOnly, &unknown);
    EXPECT_EQ(Call(k.function), k.expected);
  }
  // TearDown calls through these pointers again, so none may be left in the pages released below.
  idAddress = &id;
  bufferAddress = buffer;
  returnAddressAddress = &returnAddress;
  returnLengthAddress = &returnLength;
  returnSecondAddress = &returnSecond;
  // Every case was turned away before a conversation was allocated.
  EXPECT_EQ(router.Count("Allocate"), 0);
  VirtualFree(pages, 0, MEM_RELEASE);
  VirtualFree(readOnly, 0, MEM_RELEASE);
}

TEST_F(HostxfrDll, RouterNotRunningComesFirst) {
  router.SetActive(0);
  // A null buffer would give TF_RC_BAD_BUFFER if the router were not asked first.
  bufferAddress = nullptr;
  EXPECT_EQ(Call(TF_END_ALL), TF_RC_ROUTER_NOT_RUNNING);
  EXPECT_EQ(Call(TF_OPEN_TRANSFER), TF_RC_ROUTER_NOT_RUNNING);
}

TEST_F(HostxfrDll, FailedAllocationLeavesNoRequest) {
  router.SetAllocateResult(3);
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_CONNECT_FAILED);
  // The name is what stands between the parentheses, its padding blanks kept to 8 characters.
  EXPECT_EQ(router.System(), "S1      ");
  // With the identifier still 0 the engine forgets the request, and the next open creates a fresh
  // one.
  EXPECT_EQ(id, 0u);
  // Without a system argument the router's default is used: the double answers DEFAULT, and
  // Allocate gets it padded to 8 characters.
  system = nullptr;
  EXPECT_EQ(Open("SELECT * FROM LIB/FILE"), TF_RC_CONNECT_FAILED);
  EXPECT_EQ(router.System(), "DEFAULT ");
}

TEST_F(HostxfrDll, DownloadThroughTheRouterOperations) {
  // Start-up reply (level 0x1414), send control, the open reply with a
  // zoned field of 3 digits and a character field of 2, one record, the end.
  router.Queue(0, APPC_WR_COMPLETE, Message({0xFF, 0x03, 0x14, 0x14, 0x00, 0x10}));
  router.Queue(0, APPC_WR_SEND, {});
  // The record's leading 7 counts what follows it: 3 zoned digits, 2 characters and 2 null map
  // bytes.
  router.Queue(0, APPC_WR_COMPLETE, Message({0x01, 0x00, 0x02,                                   // form, count
                                             0x00, 0x08, 0x03, 0x00, 0x03, 0x03, 0x01, 0xC1,     // zoned, "A"
                                             0x00, 0x08, 0x02, 0x00, 0x02, 0x00, 0x01, 0xC2,     // character, "B"
                                             0x07, 0xF1, 0xF2, 0xD3, 0xC8, 0xC9, 0xF0, 0xF0}));  // record, null map
  router.Queue(0, APPC_WR_SEND, {});
  ASSERT_EQ(Open("SELECT A, B FROM LIB/FILE"), TF_RC_OK);
  EXPECT_EQ(returnLength, 2);
  EXPECT_NE(id, 0u);
  // The start-up request has a 6-byte body, so its length field is 10.
  EXPECT_EQ(router.Sent(0), (Bytes{0x00, 0x0A, 0x14, 0x08, 0xFF, 0x03, 0x14, 0x14, 0x00, 0x10}));

  ASSERT_EQ(Call(TF_GET_TEMPLATE), TF_RC_OK);
  const auto *t = reinterpret_cast<const TemplateRecord *>(buffer);
  EXPECT_EQ(t->hostType, TF_HOST_ZONED);
  EXPECT_EQ(t->length[0], 3);
  EXPECT_EQ(t->digits, 3);
  // The field name is the single EBCDIC byte C1, so the second character is already padding.
  EXPECT_EQ(std::string(t->name, 2), "A ");

  ASSERT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_OK);
  EXPECT_EQ(returnAddress, buffer);
  // F1 F2 D3 is zoned -123. The digits become 31 32 and the negative zone D becomes B, giving B3;
  // C8 C9 becomes HI. Neither the length byte nor the null map is returned, which leaves 5 bytes.
  EXPECT_EQ(Bytes(buffer, buffer + returnLength), (Bytes{0x31, 0x32, 0xB3, 'H', 'I'}));
  EXPECT_EQ(Call(TF_GET_RECORDS, 0, TF_CONV_TRANSLATE), TF_RC_END_OF_DATA);
  // This time a request exists, so the call gets past the lookup and the function code itself is
  // refused.
  EXPECT_EQ(Call(8), TF_RC_UNKNOWN_FUNCTION);

  EXPECT_EQ(Call(TF_END_CONVERSATION), TF_RC_OK);
  EXPECT_EQ(router.Count("SendError"), 1);
  EXPECT_EQ(router.Count("Deallocate 2"), 1);
  // Ending the conversation removed the request, so the lookup now fails.
  EXPECT_EQ(Call(TF_CLOSE_TRANSFER), TF_RC_UNKNOWN_REQUEST);
}

}  // namespace
