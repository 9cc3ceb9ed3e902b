// A router that plays a script: each ReceiveImmediate takes the next scripted
// result, each SendData the next scripted code (0 once the list is used up).
// Every operation is logged by name, sent messages are kept, and the
// translations are those of the router stand-ins (EBCDIC 37 with OEM 437
// for data, with ANSI 1252 for texts).
#ifndef TARN_HOSTXFR_TESTS_SCRIPTED_ROUTER_H
#define TARN_HOSTXFR_TESTS_SCRIPTED_ROUTER_H

#include <deque>
#include <string>
#include <vector>

#include "router_operations.h"

namespace tarn::hostxfr::testing {

using Bytes = std::vector<BYTE>;

struct Received {
  WORD code = APPC_OK;
  BYTE what = APPC_WR_COMPLETE;
  Bytes data;
};

class ScriptedRouter : public Router {
 public:
  // Script.
  WORD active = 1;
  WORD allocateResult = APPC_OK;
  DWORD nextConversation = 0x00010001;  // handed out, then counted up
  WORD flushResult = APPC_OK;
  WORD prepareResult = APPC_OK;
  WORD sendErrorResult = APPC_OK;
  WORD deallocateResult = APPC_OK;
  WORD defaultSystemResult = APPC_OK;
  std::string defaultSystem = "DEFSYS";
  bool convertWithoutRouter = false;  // conversions answer -4
  std::deque<Received> receives;      // played in order
  std::deque<WORD> sendResults;       // SendData results
  WORD exhausted = APPC_ABENDED;      // receive result once the script is used up

  // Record.
  std::vector<std::string> calls;
  std::vector<Bytes> sent;
  std::string allocatedSystem;
  std::string allocatedProgram;
  std::vector<WORD> deallocateTypes;
  std::vector<WORD> receiveMaxima;

  void Push(Received r) { receives.push_back(std::move(r)); }
  void PushMessage(const Bytes &message, BYTE what = APPC_WR_COMPLETE) { receives.push_back({APPC_OK, what, message}); }
  void PushSend() { receives.push_back({APPC_OK, APPC_WR_SEND, {}}); }
  void PushCode(WORD code) { receives.push_back({code, 0, {}}); }
  size_t Count(const std::string &call) const;

  WORD Allocate(HWND, WORD, WORD, WORD, const char *systemName, const char *tpName, WORD, WORD, WORD,
                DWORD *conversation) override;
  WORD Deallocate(HWND, DWORD, WORD type) override;
  WORD Flush(HWND, DWORD) override;
  WORD PrepareToReceive(HWND, DWORD) override;
  WORD ReceiveImmediate(HWND, DWORD, WORD fill, WORD maxLength, BYTE *buffer, BYTE *whatReceived, BYTE *requestToSend,
                        WORD *receivedLength) override;
  WORD RequestToSend(HWND, DWORD) override;
  WORD SendData(HWND, DWORD, WORD length, const BYTE *buffer, BYTE *requestToSend) override;
  WORD SendError(HWND, DWORD, BYTE *requestToSend) override;
  SHORT ConvertDataToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override;
  SHORT ConvertDataToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override;
  WORD IsRouterActive(HWND) override { return active; }
  WORD GetDefaultSystem(HWND, char *systemName) override;
  SHORT ConvertTextToPc(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override;
  SHORT ConvertTextToHost(HWND, const BYTE *source, BYTE *target, WORD length, WORD *converted) override;
};

}  // namespace tarn::hostxfr::testing

#endif
