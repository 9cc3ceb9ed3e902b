// The real Transfer Function library as the tracing build sees it, for its
// tests: it keeps the parameters of the last call and answers every call
// alike, with a host warning, a reply in the buffer and a new conversation
// identifier for an open on identifier 0.
#include <windows.h>

#include <cstring>

#include "call_tracer.h"

namespace {

tarn::trace::TransferCall g_last;
int g_calls;

}  // namespace

extern "C" {

WORD WINAPI EHNTF_STF(HWND hWindowHandle, TF_WAIT_HOOK lpProcCallBack, DWORD *lpdwRtrConvId, BYTE bFunction,
                      char *lpachBufferAddress, WORD nBufferLength, WORD nRequestLength, const char *lpachSystemAddress,
                      BYTE bConversion, char **lplpachReturnAddress, WORD *lpnReturnLength, WORD *lpnReturnCodeSecond) {
  ++g_calls;
  g_last = {hWindowHandle,      lpProcCallBack,       lpdwRtrConvId,   bFunction,
            lpachBufferAddress, nBufferLength,        nRequestLength,  lpachSystemAddress,
            bConversion,        lplpachReturnAddress, lpnReturnLength, lpnReturnCodeSecond};
  if (bFunction == TF_END_ALL) return 0;
  if (bFunction == TF_OPEN_TRANSFER && *lpdwRtrConvId == 0) *lpdwRtrConvId = 0xC0FFEE;
  std::memcpy(lpachBufferAddress, "ANSWER", 6);
  *lplpachReturnAddress = lpachBufferAddress;
  *lpnReturnLength = 6;
  *lpnReturnCodeSecond = 3;
  return TF_RC_HOST_WARNING;
}

const tarn::trace::TransferCall *WINAPI FakeLastCall(void) { return &g_last; }
int WINAPI FakeCallCount(void) { return g_calls; }

}  // extern "C"
