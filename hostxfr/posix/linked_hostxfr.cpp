// The Transfer Function engine linked into a native program: EHNTF_STF and
// EHNTF_TARN over the router operations linked beside it (tarn_router_linked),
// where HOSTXFR.DLL binds them from EHNAPPC.DLL.
#include <cstdio>

#include "host_transfer.h"
#include "linked_hostxfr.h"

namespace {

using tarn::hostxfr::HostTransfer;

// Joins the C entry points a native program calls to one engine object, and that engine to the
// linked EHNAPPC_ functions. A call to EHNTF_STF goes into TheTransfer, which reaches the router
// through LinkedRouter and the system through LinkedPlatform. The router class keeps no state and
// passes arguments and return codes through unchanged, since the engine chooses its next step from
// the exact code. The engine object and the trace switch are shared by the whole process.
class LinkedRouter : public tarn::hostxfr::Router {
 public:
  WORD Allocate(HWND hwnd, WORD type, WORD syncLevel, WORD returnControl, const char *systemName, const char *tpName,
                WORD reserved1, WORD reserved2, WORD reserved3, DWORD *conversation) override {
    return EHNAPPC_Allocate(hwnd, type, syncLevel, returnControl, systemName, tpName, reserved1, reserved2, reserved3,
                            conversation);
  }
  WORD Deallocate(HWND hwnd, DWORD conversation, WORD type) override {
    return EHNAPPC_Deallocate(hwnd, conversation, type);
  }
  WORD Flush(HWND hwnd, DWORD conversation) override { return EHNAPPC_Flush(hwnd, conversation); }
  WORD PrepareToReceive(HWND hwnd, DWORD conversation) override { return EHNAPPC_PrepareToReceive(hwnd, conversation); }
  // The code must arrive unaltered: on APPC_NOTHING_YET the engine runs the wait hook and polls
  // again, on APPC_PARTNER_ERROR it reads the host's report, and only on APPC_OK does it use
  // whatReceived and receivedLength.
  WORD ReceiveImmediate(HWND hwnd, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, BYTE *whatReceived,
                        BYTE *requestToSend, WORD *receivedLength) override {
    return EHNAPPC_ReceiveImmediate(hwnd, conversation, fill, maxLength, buffer, whatReceived, requestToSend,
                                    receivedLength);
  }
  WORD RequestToSend(HWND hwnd, DWORD conversation) override { return EHNAPPC_RequestToSend(hwnd, conversation); }
  WORD SendData(HWND hwnd, DWORD conversation, WORD length, const BYTE *buffer, BYTE *requestToSend) override {
    return EHNAPPC_SendData(hwnd, conversation, length, buffer, requestToSend);
  }
  WORD SendError(HWND hwnd, DWORD conversation, BYTE *requestToSend) override {
    return EHNAPPC_SendError(hwnd, conversation, requestToSend);
  }
  SHORT ConvertDataToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return EHNAPPC_ConvertDataToHost(hwnd, source, target, length, converted);
  }
  SHORT ConvertDataToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return EHNAPPC_ConvertDataToPc(hwnd, source, target, length, converted);
  }
  WORD IsRouterActive(HWND hwnd) override { return EHNAPPC_IsRouterActive(hwnd); }
  WORD GetDefaultSystem(HWND hwnd, char *systemName) override { return EHNAPPC_GetDefaultSystem(hwnd, systemName); }
  // StatusReport passes the same address as source and target, so the linked conversion has to
  // work in place.
  SHORT ConvertTextToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return EHNAPPC_ConvertTextToPc(hwnd, source, target, length, converted);
  }
  SHORT ConvertTextToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return EHNAPPC_ConvertTextToHost(hwnd, source, target, length, converted);
  }
};

bool StepTraces = false;

// The caller is the program it is linked into: its pointers need no checks.
class LinkedPlatform : public tarn::hostxfr::Platform {
 public:
  // With this answer ResolveSystemName relies on the text alone: a system name that is not NULL
  // needs 8 readable bytes and a closing parenthesis or NUL to end the scan.
  bool CanRead(const void *, size_t) override { return true; }
  bool CanWrite(void *, size_t) override { return true; }
  // A null hook is still skipped, because CallHook tests the pointer before asking here.
  bool CanCall(TF_WAIT_HOOK) override { return true; }
  void Trace(const char *text) override {
    if (StepTraces) std::fprintf(stderr, "%s\n", text);
  }
};

LinkedRouter TheRouter;
LinkedPlatform ThePlatform;
// Declared after the router and platform it holds references to: within one file, objects are
// built in order of declaration and destroyed in reverse, so both outlive the engine.
HostTransfer TheTransfer(TheRouter, ThePlatform);

}  // namespace

void tarn::hostxfr::WriteStepTraces(bool on) { StepTraces = on; }

extern "C" {

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
                      char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
                      BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond) {
  return TheTransfer.Call(hWindowHandle, lpProcCallBack, lpdwRtrConvId, bFunction, lpachBufferAddress, nBufferLength,
                          nRequestLength, lpachSystemAddress, bConversion, lplpachReturnAddress, lpnReturnLength,
                          lpnReturnCodeSecond);
}

// Answers a constant without touching the engine, so it needs no open request.
WORD WINAPI EHNTF_TARN(void) { return 1; }

}  // extern "C"
