// EHNTF_STF: the checks of the caller's arguments, in their fixed order, and
// the dispatch of the function codes to the request they name.
#include "host_transfer.h"

namespace tarn::hostxfr {

WORD HostTransfer::Call(HWND window, TF_WAIT_HOOK hook, DWORD *conversationId, BYTE function, char *buffer,
                        WORD bufferLength, WORD requestLength, const char *system, BYTE conversion,
                        char **returnAddress, WORD *returnLength, WORD *returnCodeSecond) {
  if (router_.IsRouterActive(window) == 0) return TF_RC_ROUTER_NOT_RUNNING;
  if (!platform_.CanWrite(buffer, TF_REQUEST_BUFFER_SIZE)) return TF_RC_BAD_BUFFER;
  if (!platform_.CanWrite(returnAddress, sizeof *returnAddress)) return TF_RC_BAD_RETURN_ADDRESS;
  if (!platform_.CanWrite(returnLength, sizeof *returnLength)) return TF_RC_BAD_RETURN_LENGTH;
  if (!platform_.CanWrite(returnCodeSecond, sizeof *returnCodeSecond)) return TF_RC_BAD_RETURN_SECOND;

  const CallParameters call{hook,   conversationId, function,      buffer,       bufferLength,    requestLength,
                            system, conversion,     returnAddress, returnLength, returnCodeSecond};
  if (function == TF_END_ALL) return EndAll(window, call);

  // An open also writes the new identifier there.
  if (!platform_.CanRead(conversationId, sizeof *conversationId) ||
      (function == TF_OPEN_TRANSFER && !platform_.CanWrite(conversationId, sizeof *conversationId)))
    return TF_RC_BAD_CONV_ID_PTR;
  HostRequest *r;
  if (function == TF_OPEN_TRANSFER && *conversationId == 0) {
    r = Create(window);
    if (!r) return TF_RC_NO_MEMORY;
  } else {
    r = Find(window, *conversationId);
    if (!r) return TF_RC_UNKNOWN_REQUEST;
  }
  if (r->busy) return TF_RC_BUSY;

  r->call = call;
  *returnLength = 0;
  *returnCodeSecond = 0;
  r->busy = true;
  r->returnCode = TF_RC_OK;

  if (function == TF_END_CONVERSATION) {
    EndRequest(*r);
    Remove(r);
    return TF_RC_OK;
  }

  switch (function) {
    case TF_OPEN_TRANSFER:
      Open(*r);
      break;
    case TF_GET_TEMPLATE:
      NextTemplate(*r);
      break;
    case TF_GET_RECORDS:
      RetrieveRecords(*r);
      break;
    case TF_CLOSE_TRANSFER:
      CloseRequest(*r);
      break;
    case TF_SEND_RECORDS:
      SendRecords(*r);
      break;
    default:
      r->returnCode = TF_RC_UNKNOWN_FUNCTION;
      break;
  }
  r->busy = false;

  const WORD code = r->returnCode;
  // A new request that never got its identifier, and a request whose host
  // program has ended, are forgotten.
  if (*conversationId == 0 || code == TF_RC_HOST_ENDED) Remove(r);
  return code;
}

}  // namespace tarn::hostxfr
