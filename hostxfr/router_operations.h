// The APPC router operations HOSTXFR drives a conversation with. The Windows
// build forwards them to EHNAPPC.DLL (bound by ordinal); native tests play
// them from a script. Arguments and results are those of appc_router.h.
#ifndef TARN_HOSTXFR_ROUTER_OPERATIONS_H
#define TARN_HOSTXFR_ROUTER_OPERATIONS_H

#include "appc_router.h"

namespace tarn::hostxfr {

class Router {
 public:
  virtual ~Router() = default;

  virtual WORD Allocate(HWND hwnd, WORD type, WORD syncLevel, WORD returnControl, const char *systemName,
                        const char *tpName, WORD reserved1, WORD reserved2, WORD reserved3, DWORD *conversation) = 0;
  virtual WORD Deallocate(HWND hwnd, DWORD conversation, WORD type) = 0;
  virtual WORD Flush(HWND hwnd, DWORD conversation) = 0;
  virtual WORD PrepareToReceive(HWND hwnd, DWORD conversation) = 0;
  virtual WORD ReceiveImmediate(HWND hwnd, DWORD conversation, WORD fill, WORD maxLength, BYTE *buffer,
                                BYTE *whatReceived, BYTE *requestToSend, WORD *receivedLength) = 0;
  virtual WORD RequestToSend(HWND hwnd, DWORD conversation) = 0;
  virtual WORD SendData(HWND hwnd, DWORD conversation, WORD length, const BYTE *buffer, BYTE *requestToSend) = 0;
  virtual WORD SendError(HWND hwnd, DWORD conversation, BYTE *requestToSend) = 0;
  virtual SHORT ConvertDataToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) = 0;
  virtual SHORT ConvertDataToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) = 0;
  virtual WORD IsRouterActive(HWND hwnd) = 0;
  virtual WORD GetDefaultSystem(HWND hwnd, char *systemName) = 0;
  virtual SHORT ConvertTextToPc(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) = 0;
  virtual SHORT ConvertTextToHost(HWND hwnd, const BYTE *source, BYTE *target, WORD length, WORD *converted) = 0;
};

}  // namespace tarn::hostxfr

#endif
