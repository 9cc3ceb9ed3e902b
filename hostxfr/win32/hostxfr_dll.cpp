// HOSTXFR.DLL: the Win32 front end of the Transfer Function engine.
//
// The router operations are bound from EHNAPPC.DLL by ordinal when a call
// first needs them, rather than through the import table: HOSTXFR then
// loads on a machine without the router, and a call answers 20546 (router
// not running) instead of the library failing to load. The binding is tried
// again on each call until it succeeds.
//
// Memory: requests, their 32767- and 4414-byte buffers and the field lists
// come from the C heap (calloc), zero-filled.
#include <windows.h>

#include "host_transfer.h"

namespace {

using tarn::hostxfr::HostTransfer;

class Win32Router : public tarn::hostxfr::Router {
 public:
  bool Bind() {
    if (bound_) return true;
    if (!module_) module_ = LoadLibraryA("EHNAPPC.DLL");
    if (!module_) return false;
    bound_ = Entry(allocate_, 3) && Entry(deallocate_, 6) && Entry(flush_, 7) && Entry(prepareToReceive_, 9) &&
             Entry(receiveImmediate_, 10) && Entry(requestToSend_, 12) && Entry(sendData_, 13) &&
             Entry(sendError_, 14) && Entry(convertDataToHost_, 15) && Entry(convertDataToPc_, 16) &&
             Entry(isRouterActive_, 20) && Entry(getDefaultSystem_, 25) && Entry(convertTextToPc_, 26) &&
             Entry(convertTextToHost_, 27);
    return bound_;
  }

  WORD Allocate(HWND hwnd, WORD type, WORD syncLevel, WORD returnControl, const char *systemName, const char *tpName,
                WORD reserved1, WORD reserved2, WORD reserved3, DWORD *conversation) override {
    return allocate_(hwnd, type, syncLevel, returnControl, systemName, tpName, reserved1, reserved2, reserved3,
                     conversation);
  }
  WORD Deallocate(HWND hwnd, DWORD conversation, WORD type) override { return deallocate_(hwnd, conversation, type); }
  WORD Flush(HWND hwnd, DWORD conversation) override { return flush_(hwnd, conversation); }
  WORD PrepareToReceive(HWND hwnd, DWORD conversation) override { return prepareToReceive_(hwnd, conversation); }
  WORD ReceiveImmediate(HWND hwnd, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer, BYTE *whatReceived,
                        BYTE *requestToSend, WORD *receivedLength) override {
    return receiveImmediate_(hwnd, conversation, fill, maxLength, buffer, whatReceived, requestToSend, receivedLength);
  }
  WORD RequestToSend(HWND hwnd, DWORD conversation) override { return requestToSend_(hwnd, conversation); }
  WORD SendData(HWND hwnd, DWORD conversation, WORD length, const BYTE *buffer, BYTE *requestToSend) override {
    return sendData_(hwnd, conversation, length, buffer, requestToSend);
  }
  WORD SendError(HWND hwnd, DWORD conversation, BYTE *requestToSend) override {
    return sendError_(hwnd, conversation, requestToSend);
  }
  SHORT ConvertDataToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return convertDataToHost_(hwnd, source, target, length, converted);
  }
  SHORT ConvertDataToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return convertDataToPc_(hwnd, source, target, length, converted);
  }
  WORD IsRouterActive(HWND hwnd) override { return Bind() ? isRouterActive_(hwnd) : 0; }
  WORD GetDefaultSystem(HWND hwnd, char *systemName) override { return getDefaultSystem_(hwnd, systemName); }
  SHORT ConvertTextToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return convertTextToPc_(hwnd, source, target, length, converted);
  }
  SHORT ConvertTextToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) override {
    return convertTextToHost_(hwnd, source, target, length, converted);
  }

 private:
  template <typename F>
  bool Entry(F &entry, WORD ordinal) {
    entry = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))));
    return entry != nullptr;
  }

  HMODULE module_ = nullptr;
  bool bound_ = false;
  decltype(&EHNAPPC_Allocate) allocate_ = nullptr;
  decltype(&EHNAPPC_Deallocate) deallocate_ = nullptr;
  decltype(&EHNAPPC_Flush) flush_ = nullptr;
  decltype(&EHNAPPC_PrepareToReceive) prepareToReceive_ = nullptr;
  decltype(&EHNAPPC_ReceiveImmediate) receiveImmediate_ = nullptr;
  decltype(&EHNAPPC_RequestToSend) requestToSend_ = nullptr;
  decltype(&EHNAPPC_SendData) sendData_ = nullptr;
  decltype(&EHNAPPC_SendError) sendError_ = nullptr;
  decltype(&EHNAPPC_ConvertDataToHost) convertDataToHost_ = nullptr;
  decltype(&EHNAPPC_ConvertDataToPc) convertDataToPc_ = nullptr;
  decltype(&EHNAPPC_IsRouterActive) isRouterActive_ = nullptr;
  decltype(&EHNAPPC_GetDefaultSystem) getDefaultSystem_ = nullptr;
  decltype(&EHNAPPC_ConvertTextToPc) convertTextToPc_ = nullptr;
  decltype(&EHNAPPC_ConvertTextToHost) convertTextToHost_ = nullptr;
};

class Win32Platform : public tarn::hostxfr::Platform {
 public:
  bool CanRead(const void *address, size_t length) override { return !IsBadReadPtr(address, length); }
  bool CanWrite(void *address, size_t length) override { return !IsBadWritePtr(address, length); }
  bool CanCall(TF_WAIT_HOOK hook) override { return !IsBadCodePtr(reinterpret_cast<FARPROC>(hook)); }
  // Step traces are for a debugger: each costs the system a round trip per
  // call, many per data message, so they are written only while a debugger
  // listens, or when TARN.INI asks for them ([FTS] TraceSteps=Yes).
  void Trace(const char *text) override {
    if (IsDebuggerPresent() || TraceStepsSetting()) OutputDebugStringA(text);
  }

 private:
  bool TraceStepsSetting() {
    if (traceSteps_ < 0) {
      char value[8];
      GetPrivateProfileStringA("FTS", "TraceSteps", "No", value, sizeof value, "TARN.INI");
      traceSteps_ = lstrcmpiA(value, "Yes") == 0 ? 1 : 0;
    }
    return traceSteps_ == 1;
  }
  int traceSteps_ = -1;  // the setting, read at the first trace
};

HINSTANCE g_instance;
Win32Router g_router;
Win32Platform g_platform;
HostTransfer g_transfer(g_router, g_platform);

}  // namespace

extern "C" {

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
                      char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
                      BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond) {
  return g_transfer.Call(hWindowHandle, lpProcCallBack, lpdwRtrConvId, bFunction, lpachBufferAddress, nBufferLength,
                         nRequestLength, lpachSystemAddress, bConversion, lplpachReturnAddress, lpnReturnLength,
                         lpnReturnCodeSecond);
}

// Marks this suite's HOSTXFR. A Win32 library has no data segment selector:
// the high word of its base address stands in for it, never 0.
WORD WINAPI EHNTF_TARN(void) {
  const WORD value = HIWORD(reinterpret_cast<DWORD_PTR>(g_instance));
  return value ? value : 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    // Every request still open is released without a word to the router.
    g_transfer.ReleaseAll();
  }
  return TRUE;
}

}  // extern "C"
