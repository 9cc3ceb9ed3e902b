/*
 * Plays the router's side of a conversation from queues and fixed result codes that the test sets
 * beforehand. Most operations first log their name in calls and then answer from the script, so a
 * test can check the exact order of requests afterwards; the conversions and the activity check
 * leave no entry. Window and conversation arguments are ignored, so all conversations share one
 * receive queue and one send queue. Entries must therefore be pushed in the order in which the
 * engine will use them.
 */
#include "scripted_router.h"

#include <algorithm>
#include <cstring>

#include "charset.h"

namespace tarn::hostxfr::testing {

namespace {
SHORT Translate(size_t (*table)(const uint8_t *, uint8_t *, size_t), const BYTE *source, BYTE *target, WORD length,
                WORD *converted) {
  *converted = length;
  // The whole length is reported as converted whatever the table function returns; its result goes
  // back as the code.
  return SHORT(table(source, target, length));
}
}  // namespace

size_t ScriptedRouter::Count(const std::string &call) const {
  return size_t(std::count(calls.begin(), calls.end(), call));
}

WORD ScriptedRouter::Allocate(HWND, WORD, WORD, WORD, const char *systemName, const char *tpName, WORD, WORD, WORD,
                              DWORD *conversation) {
  calls.push_back("Allocate");
  // The name is read up to the field size at most, since a name that fills the field need not end
  // in a zero.
  allocatedSystem.assign(systemName, strnlen(systemName, APPC_SYSTEM_NAME_SIZE));
  allocatedProgram = tpName;
  // A failure leaves the caller's identifier and the counter untouched, but the names are already
  // recorded.
  if (allocateResult != APPC_OK) return allocateResult;
  *conversation = nextConversation++;
  return APPC_OK;
}

WORD ScriptedRouter::Deallocate(HWND, DWORD, WORD type) {
  calls.push_back("Deallocate");
  deallocateTypes.push_back(type);
  return deallocateResult;
}

WORD ScriptedRouter::Flush(HWND, DWORD) {
  calls.push_back("Flush");
  return flushResult;
}

WORD ScriptedRouter::PrepareToReceive(HWND, DWORD) {
  calls.push_back("PrepareToReceive");
  return prepareResult;
}

// A scripted piece longer than the caller's room arrives in parts, as from
// a router in logical-record mode.
WORD ScriptedRouter::ReceiveImmediate(HWND, DWORD, WORD, WORD maxLength, BYTE *buffer, BYTE *whatReceived, BYTE *,
                                      WORD *receivedLength) {
  calls.push_back("ReceiveImmediate");
  receiveMaxima.push_back(maxLength);
  if (receives.empty()) return exhausted;
  Received &next = receives.front();
  if (next.code != APPC_OK) {
    // The code is copied first because pop_front destroys the entry that next refers to.
    const WORD code = next.code;
    receives.pop_front();
    return code;
  }
  // The rest stays at the front for the next call. A 10-byte piece read with room for 4 arrives as
  // 4, 4 and 2 bytes, and only the last carries the scripted indicator. A piece of exactly
  // maxLength arrives whole.
  if (next.data.size() > maxLength) {
    std::memcpy(buffer, next.data.data(), maxLength);
    next.data.erase(next.data.begin(), next.data.begin() + maxLength);
    *whatReceived = APPC_WR_PART;
    *receivedLength = maxLength;
    return APPC_OK;
  }
  // Send control comes without data, and an empty vector may give a null pointer, which memcpy
  // must not get.
  if (!next.data.empty()) std::memcpy(buffer, next.data.data(), next.data.size());
  *whatReceived = next.what;
  *receivedLength = WORD(next.data.size());
  receives.pop_front();
  return APPC_OK;
}

WORD ScriptedRouter::RequestToSend(HWND, DWORD) {
  calls.push_back("RequestToSend");
  return APPC_OK;
}

WORD ScriptedRouter::SendData(HWND, DWORD, WORD length, const BYTE *buffer, BYTE *) {
  calls.push_back("SendData");
  // The message is kept even when the scripted code below refuses it, so sent counts attempts.
  sent.emplace_back(buffer, buffer + length);
  if (sendResults.empty()) return APPC_OK;
  const WORD code = sendResults.front();
  sendResults.pop_front();
  return code;
}

WORD ScriptedRouter::SendError(HWND, DWORD, BYTE *) {
  calls.push_back("SendError");
  return sendErrorResult;
}

SHORT ScriptedRouter::ConvertDataToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  if (convertWithoutRouter) return APPC_CONVERT_NO_ROUTER;
  return Translate(charset::oem_to_ebcdic, source, target, length, converted);
}

SHORT ScriptedRouter::ConvertDataToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  if (convertWithoutRouter) return APPC_CONVERT_NO_ROUTER;
  return Translate(charset::ebcdic_to_oem, source, target, length, converted);
}

// The text conversions ignore convertWithoutRouter; only the data conversions can fail that way.
SHORT ScriptedRouter::ConvertTextToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(charset::ebcdic_to_ansi, source, target, length, converted);
}

SHORT ScriptedRouter::ConvertTextToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) {
  return Translate(charset::ansi_to_ebcdic, source, target, length, converted);
}

WORD ScriptedRouter::GetDefaultSystem(HWND, char *systemName) {
  calls.push_back("GetDefaultSystem");
  if (defaultSystemResult != APPC_OK) return defaultSystemResult;
  std::memset(systemName, 0, APPC_SYSTEM_NAME_SIZE);
  // One byte fewer than the field is copied at most, so the zero fill always leaves a terminator.
  std::memcpy(systemName, defaultSystem.data(), std::min<size_t>(defaultSystem.size(), APPC_SYSTEM_NAME_SIZE - 1));
  return APPC_OK;
}

}  // namespace tarn::hostxfr::testing
