// A stand-in EHNAPPC.DLL for the HOSTXFR.DLL test alone: the router
// operations at their ordinals, answering from a queue the test fills
// through the RouterDouble_* exports, and counting what was called.
#include <windows.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "appc_router.h"
#include "charset.h"

namespace {

// Plays the router from global state: scripted replies go in through RouterDouble_Queue and come
// out one per ReceiveImmediate, while calls, sent messages and the last system name are recorded
// for the test to read. The router operations look at neither window nor conversation, so one
// script serves the whole process. RouterDouble_Reset must run between tests, because the state
// lasts as long as the library is loaded.
struct Reply {
  WORD code;
  BYTE what;
  std::vector<BYTE> data;
};

WORD g_active = 1;
WORD g_allocateResult = 0;
std::deque<Reply> g_replies;
std::map<std::string, int> g_calls;
std::string g_system;
std::vector<std::vector<BYTE>> g_sent;

// Reports the full length as converted whatever the table function returns; that result goes back
// to the caller, narrowed to SHORT.
SHORT Translate(size_t (*table)(const uint8_t *, uint8_t *, size_t), const BYTE *source, BYTE *target, WORD length,
                WORD *converted) {
  *converted = length;
  return SHORT(table(source, target, length));
}

}  // namespace

extern "C" {

WORD WINAPI EHNAPPC_Allocate(HWND, WORD, WORD, WORD, const char *systemName, const char *, WORD, WORD, WORD,
                             DWORD *conversation) {
  // Counted, and the name recorded, before the scripted failure, so a test can inspect a refused
  // attempt too. On failure the conversation identifier is left untouched.
  ++g_calls["Allocate"];
  g_system = systemName;
  if (g_allocateResult) return g_allocateResult;
  *conversation = 0x42;
  return 0;
}
WORD WINAPI EHNAPPC_Deallocate(HWND, DWORD, WORD type) {
  // Type 2 gets a key of its own, so a test can tell that kind of deallocation from the others.
  ++g_calls[type == 2 ? "Deallocate 2" : "Deallocate"];
  return 0;
}
// The comma operator counts the call and then yields 0, the success code.
WORD WINAPI EHNAPPC_Flush(HWND, DWORD) { return ++g_calls["Flush"], 0; }
WORD WINAPI EHNAPPC_PrepareToReceive(HWND, DWORD) { return ++g_calls["PrepareToReceive"], 0; }
WORD WINAPI EHNAPPC_ReceiveImmediate(HWND, DWORD, WORD, WORD maxLength, BYTE *buffer, BYTE *whatReceived, BYTE *,
                                     WORD *receivedLength) {
  ++g_calls["ReceiveImmediate"];
  // An exhausted script ends the conversation with an error, so a caller that reads too far is not
  // left waiting for data.
  if (g_replies.empty()) return APPC_ABENDED;
  // Copied before the pop, which destroys the queue's own element.
  Reply r = g_replies.front();
  g_replies.pop_front();
  // A reply with an error code is used up, but its data is dropped and the output arguments are
  // not written.
  if (r.code) return r.code;
  if (r.data.size() > maxLength) return APPC_BAD_ARGUMENT;
  // An empty vector may hand out a null pointer, which memcpy must not be given.
  if (!r.data.empty()) std::memcpy(buffer, r.data.data(), r.data.size());
  *whatReceived = r.what;
  *receivedLength = WORD(r.data.size());
  return 0;
}
WORD WINAPI EHNAPPC_RequestToSend(HWND, DWORD) { return ++g_calls["RequestToSend"], 0; }
WORD WINAPI EHNAPPC_SendData(HWND, DWORD, WORD length, const BYTE *buffer, BYTE *) {
  ++g_calls["SendData"];
  // Keeps a copy, since the caller may reuse its buffer for the next message.
  g_sent.emplace_back(buffer, buffer + length);
  return 0;
}
WORD WINAPI EHNAPPC_SendError(HWND, DWORD, BYTE *) { return ++g_calls["SendError"], 0; }
SHORT WINAPI EHNAPPC_ConvertDataToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(tarn::charset::oem_to_ebcdic, source, target, length, converted);
}
SHORT WINAPI EHNAPPC_ConvertDataToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(tarn::charset::ebcdic_to_oem, source, target, length, converted);
}
WORD WINAPI EHNAPPC_IsRouterActive(HWND) { return g_active; }
WORD WINAPI EHNAPPC_GetDefaultSystem(HWND, char *systemName) {
  // Written without padding, 8 bytes with the NUL; bringing the name to 8 characters is left to
  // the caller.
  std::strcpy(systemName, "DEFAULT");
  return 0;
}
// The text conversions use the ANSI tables, the data conversions above the OEM ones.
SHORT WINAPI EHNAPPC_ConvertTextToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(tarn::charset::ebcdic_to_ansi, source, target, length, converted);
}
SHORT WINAPI EHNAPPC_ConvertTextToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(tarn::charset::ansi_to_ebcdic, source, target, length, converted);
}

// Control of the double.
void WINAPI RouterDouble_Reset(void) {
  g_active = 1;
  g_allocateResult = 0;
  g_replies.clear();
  g_calls.clear();
  g_system.clear();
  g_sent.clear();
}
void WINAPI RouterDouble_SetActive(WORD active) { g_active = active; }
void WINAPI RouterDouble_SetAllocateResult(WORD code) { g_allocateResult = code; }
void WINAPI RouterDouble_Queue(WORD code, BYTE what, const BYTE *data, WORD length) {
  // The bytes are copied, so the test may pass a temporary.
  g_replies.push_back({code, what, std::vector<BYTE>(data, data + length)});
}
// Looking up a name that was never called inserts it with a count of 0, which is the right answer.
int WINAPI RouterDouble_Count(const char *call) { return g_calls[call]; }
// The system name of the last Allocate, NUL-terminated.
void WINAPI RouterDouble_System(char *out) { std::strcpy(out, g_system.c_str()); }
// Length of the n-th message sent (0 when none), its bytes copied to out.
WORD WINAPI RouterDouble_Sent(int n, BYTE *out) {
  // The sign is tested first, because a negative index would turn into a huge size_t.
  if (n < 0 || size_t(n) >= g_sent.size()) return 0;
  std::memcpy(out, g_sent[size_t(n)].data(), g_sent[size_t(n)].size());
  return WORD(g_sent[size_t(n)].size());
}

}  // extern "C"
