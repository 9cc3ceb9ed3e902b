// The APPC router interface over TCP (EHNAPPC.DLL on Windows, linked into
// the native programs). Each conversation is one connection to the host
// transfer server named in the system table; the router counts as running
// while the table names at least one system.
#include <cstring>
#include <mutex>

#include "appc_router.h"
#include "charset.h"
#include "router.h"
#include "sign_on_prompt.h"
#include "system_ini.h"

using tarn::router::Conversation;
using tarn::router::ConversationTable;
using tarn::router::current_system_table;

namespace {

// Callers are single-threaded as a rule; the lock keeps the table sound if not.
std::mutex g_lock;
// Shared by the exported calls, so it is touched with g_lock held. A Conversation pointer from
// find is used under that same lock, so a concurrent Deallocate cannot come between the lookup and
// the use.
ConversationTable g_conversations;

// How long ReceiveImmediate waits for the first bytes before answering 7: it
// keeps a caller's polling loop from spinning without delaying any data.
constexpr int kReceiveWaitMs = 5;

// A WORD length lets a position exceed what SHORT holds: 40000 cast directly would come out
// negative and look like an error such as -1. It is capped at 32767 instead.
SHORT convert_result(size_t position) { return static_cast<SHORT>(position > 32767 ? 32767 : position); }

using Translate = size_t (*)(const uint8_t *, uint8_t *, size_t);

// Common body of the four conversions, which differ in the translate function they pass. The lock
// covers the look at the system table and is released before the bytes are translated. Without a
// running router *converted is left untouched.
SHORT convert(Translate translate, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!current_system_table().running()) return APPC_CONVERT_NO_ROUTER;
  }
  // Cleared before the argument checks, so a return of -1 reports nothing converted. Zero length
  // succeeds even with null source and target.
  if (converted) *converted = 0;
  if (length == 0) return 0;
  if (!source || !target) return -1;
  const size_t position = translate(source, target, length);
  if (converted) *converted = length;
  return convert_result(position);
}

}  // namespace

#ifndef _WIN32
// Returned by value, so the text is copied before the lock is released.
std::string tarn::router::last_allocate_error() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_conversations.last_error();
}
#endif

extern "C" {

// The prompt is installed again before every attempt, under the same lock as the allocation that
// uses it. *conversation is written on success and otherwise keeps the caller's value.
WORD WINAPI EHNAPPC_Allocate(HWND, WORD, WORD, WORD, const char *systemName, const char *tpName, WORD, WORD, WORD,
                             DWORD *conversation) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!conversation) return APPC_BAD_ARGUMENT;
  uint32_t id = 0;
  g_conversations.set_sign_on_prompt(tarn::router::sign_on_prompt());
  const WORD rc = g_conversations.allocate(current_system_table(), systemName, tpName, &id);
  if (rc == APPC_OK) *conversation = id;
  return rc;
}

WORD WINAPI EHNAPPC_Deallocate(HWND, DWORD conversation, WORD type) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Capped rather than cut to a byte: type 256 would wrap to 0, a normal deallocation, whereas 255
  // still ends the conversation as abnormal.
  return g_conversations.deallocate(conversation, static_cast<uint8_t>(type > 255 ? 255 : type));
}

WORD WINAPI EHNAPPC_Flush(HWND, DWORD conversation) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  return c ? c->flush() : APPC_BAD_CONVERSATION;
}

WORD WINAPI EHNAPPC_PrepareToReceive(HWND, DWORD conversation) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  return c ? c->prepare_to_receive() : APPC_BAD_CONVERSATION;
}

WORD WINAPI EHNAPPC_ReceiveImmediate(HWND, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer,
                                     BYTE *whatReceived, BYTE *requestToSend, WORD *receivedLength) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  if (!c) return APPC_BAD_CONVERSATION;
  // Only logical-record mode (fill 1) is served.
  if (fill != 1 || !whatReceived || !receivedLength) return APPC_BAD_ARGUMENT;
  // Starts at 0 so that *receivedLength is defined for every result. It cannot exceed maxLength,
  // itself a WORD, so narrowing it back loses nothing.
  size_t length = 0;
  // The lock stays held through this wait, so other router calls are delayed by up to
  // kReceiveWaitMs; a longer wait would stall them too.
  const WORD rc = c->receive(buffer, maxLength, whatReceived, &length, requestToSend, kReceiveWaitMs);
  *receivedLength = static_cast<WORD>(length);
  return rc;
}

WORD WINAPI EHNAPPC_RequestToSend(HWND, DWORD conversation) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  return c ? c->request_to_send() : APPC_BAD_CONVERSATION;
}

WORD WINAPI EHNAPPC_SendData(HWND, DWORD conversation, WORD length, const BYTE *buffer, BYTE *requestToSend) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  return c ? c->send_data(buffer, length, requestToSend) : APPC_BAD_CONVERSATION;
}

WORD WINAPI EHNAPPC_SendError(HWND, DWORD conversation, BYTE *requestToSend) {
  std::lock_guard<std::mutex> hold(g_lock);
  Conversation *c = g_conversations.find(conversation);
  return c ? c->send_error(requestToSend) : APPC_BAD_CONVERSATION;
}

// The Data conversions work with the OEM code page and the Text conversions with the ANSI one.
// Both directions of a round trip must come from the same pair, or characters outside ASCII may
// change.
SHORT WINAPI EHNAPPC_ConvertDataToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return convert(tarn::charset::oem_to_ebcdic, source, target, length, converted);
}

SHORT WINAPI EHNAPPC_ConvertDataToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return convert(tarn::charset::ebcdic_to_oem, source, target, length, converted);
}

SHORT WINAPI EHNAPPC_ConvertTextToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return convert(tarn::charset::ebcdic_to_ansi, source, target, length, converted);
}

SHORT WINAPI EHNAPPC_ConvertTextToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return convert(tarn::charset::ansi_to_ebcdic, source, target, length, converted);
}

WORD WINAPI EHNAPPC_IsRouterActive(HWND) {
  std::lock_guard<std::mutex> hold(g_lock);
  return current_system_table().running() ? 1 : 0;
}

// Must not take g_lock itself: IsRouterActive locks it, and std::mutex is not recursive.
WORD WINAPI EHNAPPC_ISROUTERLOADED(HWND hwnd) { return EHNAPPC_IsRouterActive(hwnd); }

WORD WINAPI EHNAPPC_GetDefaultSystem(HWND, char *systemName) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto &table = current_system_table();
  if (!table.running()) return tarn::router::kRouterNotRunning;
  if (!systemName) return APPC_BAD_ARGUMENT;
  const std::string name = table.default_name();
  // Blanks go in first because the copy below brings neither padding nor a terminator. A shorter
  // name therefore ends in blanks up to the final NUL.
  std::memset(systemName, ' ', APPC_SYSTEM_NAME_SIZE - 1);
  std::memcpy(systemName, name.data(), name.size());
  systemName[APPC_SYSTEM_NAME_SIZE - 1] = '\0';
  return APPC_OK;
}

// *count carries the room in entries on the way in and the entries written on the way out. With
// three systems and room for two, the first two are returned with APPC_OK and a count of 2. Null
// entries are accepted when the room is 0.
WORD WINAPI EHNAPPC_QuerySystems(HWND, WORD *count, char *entries) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!count) return APPC_BAD_ARGUMENT;
  // Saved before *count is zeroed, which happens early so that the error returns below report no
  // entries.
  const WORD capacity = *count;
  *count = 0;
  const auto &table = current_system_table();
  if (!table.running()) return tarn::router::kRouterNotRunning;
  if (!entries && capacity > 0) return APPC_BAD_ARGUMENT;
  WORD written = 0;
  for (const auto &system : table.systems) {
    if (written == capacity) break;
    char *entry = entries + written * APPC_SYSTEM_ENTRY_SIZE;
    // Zero fill ends a shorter name with NULs, unlike the blank padding of GetDefaultSystem.
    std::memset(entry, 0, APPC_SYSTEM_ENTRY_SIZE);
    std::memcpy(entry, system.name.data(), system.name.size());
    ++written;
  }
  *count = written;
  return APPC_OK;
}

}  // extern "C"
