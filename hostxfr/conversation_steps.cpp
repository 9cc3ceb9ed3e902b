// The APPC conversation with the host transfer server: system name,
// allocation, start-up exchange, statements, host messages, upload data
// messages, status reports, closing and deallocation.
//
// Every message starts with its length (2 bytes, big-endian, header
// included) and the two bytes 0x14 0x08. The transfer request message
// carries 0x14 0x08 there as well, like every other message built here,
// rather than whatever the buffer held from the last message.
#include <cstdio>
#include <cstring>

#include "host_transfer.h"
#include "wire.h"

namespace tarn::hostxfr {
namespace {

using conversation::kPcStartUpMessage;
using conversation::kTransactionProgram;

constexpr WORD kDeallocateType = 2;
constexpr BYTE kFillLogicalRecord = 1;

bool HostEnded(WORD code) { return code == APPC_DEALLOCATED || code == APPC_ABENDED; }
// Router failures 50..59 are local: nothing to deallocate.
bool LocalFailure(WORD code) { return code >= 50 && code <= 59; }
WORD ConversationCode(WORD code) { return HostEnded(code) ? TF_RC_HOST_ENDED : TF_RC_CONVERSATION_FAILED; }

void PutHeader(BYTE *message, unsigned length) {
  PutBE16(message, length);
  message[2] = 0x14;
  message[3] = 0x08;
}

}  // namespace

void HostTransfer::CallHook(HostRequest &r) {
  TF_WAIT_HOOK hook = r.call.hook;
  if (hook && platform_.CanCall(hook)) hook();
}

void HostTransfer::Trace(const char *text) { platform_.Trace(text); }

void HostTransfer::TraceCode(const char *format, unsigned code) {
  char line[96];
  std::snprintf(line, sizeof line, format, code);
  platform_.Trace(line);
}

// One ReceiveImmediate. WhatReceived and the received length are taken only
// from a successful receive.
WORD HostTransfer::Receive(HostRequest &r, BYTE *into, WORD maxLength) {
  BYTE what = r.WhatReceived;
  WORD length = 0;
  const WORD code = router_.ReceiveImmediate(r.window, r.conversation, kFillLogicalRecord, maxLength, into, &what,
                                             &r.receiveRequestToSend, &length);
  r.receivedLength = 0;
  if (code == APPC_OK) {
    r.WhatReceived = what;
    r.receivedLength = length < maxLength ? length : maxLength;
  }
  return code;
}

// Receives one whole message into the ConversationBuffer from offset 0,
// joining the parts it arrives in; while nothing has arrived the wait hook
// runs (before each receive when hookFirst is set). Returns true on a
// successful receive with code 0; total is the length received.
bool HostTransfer::ReceiveWhole(HostRequest &r, WORD &code, unsigned &total, bool hookFirst) {
  total = 0;
  for (;;) {
    if (hookFirst) CallHook(r);
    code = Receive(r, r.ConversationBuffer + total, WORD(kConversationBufferSize - total));
    if (code == APPC_NOTHING_YET) {
      if (!hookFirst) CallHook(r);
      continue;
    }
    if (code != APPC_OK) return false;
    total += r.receivedLength;
    if (r.WhatReceived == APPC_WR_PART && total < kConversationBufferSize) continue;
    return true;
  }
}

// Waits for send control after a reply this side does not read on, keeping
// the reply in the buffer: the receive goes past its end.
void HostTransfer::TakeSendControl(HostRequest &r) {
  if (r.WhatReceived == APPC_WR_SEND) return;
  const unsigned at = r.end;
  while (Receive(r, r.ConversationBuffer + at, WORD(kConversationBufferSize - at)) == APPC_NOTHING_YET) CallHook(r);
}

// "SYSTEM(name)" gives up to 8 characters of name, blank padded; NULL and
// "SYSTEM()" ask the router for its default system.
bool HostTransfer::ResolveSystemName(HostRequest &r) {
  const char *text = r.call.system;
  char *name = r.systemName;
  std::memset(name, ' ', APPC_SYSTEM_NAME_SIZE - 1);
  name[APPC_SYSTEM_NAME_SIZE - 1] = '\0';
  if (text) {
    if (!platform_.CanRead(text, 8)) return false;
    if (std::memcmp(text, "SYSTEM()", 8) != 0) {
      if (std::memcmp(text, "SYSTEM(", 7) != 0) return false;
      unsigned copied = 0;
      for (const char *p = text + 7;; ++p) {
        if (!platform_.CanRead(p, 1) || *p == '\0') return false;
        if (*p == ')') return true;
        if (copied < APPC_SYSTEM_NAME_SIZE - 1) name[copied++] = *p;
      }
    }
  }
  char found[APPC_SYSTEM_NAME_SIZE] = {};
  if (router_.GetDefaultSystem(r.window, found) != 0) return false;
  for (unsigned i = 0; i < APPC_SYSTEM_NAME_SIZE - 1 && found[i]; ++i) name[i] = found[i];
  return true;
}

bool HostTransfer::Connect(HostRequest &r) {
  if (!ResolveSystemName(r)) {
    r.returnCode = TF_RC_BAD_SYSTEM;
    return false;
  }
  if (Allocate(r) && SendStartUp(r)) return true;
  *r.call.returnAddress = r.call.buffer;
  *r.call.returnLength = 0;
  *r.call.returnCodeSecond = 0;
  r.returnCode = TF_RC_CONNECT_FAILED;
  return false;
}

bool HostTransfer::Allocate(HostRequest &r) {
  Trace("_Allocate:: Entry");
  DWORD id = 0;
  const WORD code = router_.Allocate(r.window, 0, 0, 0, r.systemName, kTransactionProgram, 0, 0, 0, &id);
  if (code != APPC_OK) {
    TraceCode("_Allocate:: Allocate Failure: %4.4x", code);
    return false;
  }
  r.conversation = id;
  r.conversationLive = true;
  *r.call.conversationId = id;
  Trace("_Allocate:: Exit");
  return true;
}

// Sends this side's level and reads the host's. A start-up that fails for
// any reason but a local router failure also deallocates the conversation.
bool HostTransfer::SendStartUp(HostRequest &r) {
  Trace("_SendStartUp:: Entry");
  BYTE *buffer = r.ConversationBuffer;
  WORD code = router_.Flush(r.window, r.conversation);
  if (code != APPC_OK) {
    TraceCode("_SendStartUp:: Flush Failure: %4.4x", code);
  } else {
    std::memcpy(buffer, kPcStartUpMessage, sizeof kPcStartUpMessage);
    code = router_.SendData(r.window, r.conversation, sizeof kPcStartUpMessage, buffer, &r.sendRequestToSend);
    if (code != APPC_OK) {
      TraceCode("_SendStartUp:: SendData Failure: %4.4x", code);
    } else if ((code = PrepareToReceive(r)) != APPC_OK) {
      Trace("_SendStartUp:: PrepareToReceive Failure");
    } else {
      unsigned total;
      if (ReceiveWhole(r, code, total, false)) {
        TraceCode("_SendStartUp:: ReceiveImmediate Okay/What Rcvd: %4.4x", r.WhatReceived);
        // The level sits in bytes 6 and 7: a shorter reply, or none, fails
        // rather than leaving the level to what the buffer held.
        if (r.WhatReceived == APPC_WR_COMPLETE && total >= 8) {
          r.HostLevel = WORD(buffer[7] << 8 | buffer[6]);
          const unsigned length = GetBE16(buffer);
          r.verdictAtClose = length > kHostMarkOffset + 1 && total > kHostMarkOffset + 1 &&
                             buffer[kHostMarkOffset] == kHostMark &&
                             (buffer[kHostMarkOffset + 1] & kHostVerdictAtClose) != 0;
          return true;
        }
      } else {
        TraceCode("_SendStartUp:: ReceiveImmediate Failure: %4.4x", code);
      }
    }
  }
  if (!LocalFailure(code)) Deallocate(r);
  return false;
}

// Hands send control to the host. Returns the router's code.
WORD HostTransfer::PrepareToReceive(HostRequest &r) {
  Trace("_PrepareToReceive:: Entry");
  const WORD code = router_.PrepareToReceive(r.window, r.conversation);
  if (code != APPC_OK) {
    TraceCode("_PrepareToReceive:: PrepareToReceive Failure: %4.4x", code);
    return code;
  }
  r.WhatReceived = 0;
  Trace("_PrepareToReceive:: Exit");
  return APPC_OK;
}

// Sends the statement in the RequestBuffer and receives the first reply.
bool HostTransfer::SendTransferRequest(HostRequest &r) {
  Trace("_SendTransferRequest:: Entry");
  BYTE *buffer = r.ConversationBuffer;
  r.endOfData = false;
  if (r.kind == kOptions && !LevelAtLeastNullMap(r)) {
    r.returnCode = TF_RC_OPTIONS_UNSUPPORTED;
    return false;
  }
  if (r.WhatReceived != APPC_WR_SEND) {
    // The host holds send control: ask for it and drain what it still sends.
    router_.RequestToSend(r.window, r.conversation);
    for (;;) {
      Trace("_SendTransferRequest:: RQS loop");
      const WORD code = Receive(r, buffer, kConversationBufferSize);
      if (code == APPC_STATE_CHECK) {
        r.WhatReceived = APPC_WR_SEND;
        break;
      }
      if (code == APPC_OK && r.WhatReceived == APPC_WR_SEND) break;
      if (code != APPC_OK && code != APPC_NOTHING_YET) {
        r.returnCode = ConversationCode(code);
        return false;
      }
      CallHook(r);
    }
  }

  const WORD length = r.call.requestLength;
  WORD converted = 0;
  router_.ConvertTextToHost(r.window, reinterpret_cast<const BYTE *>(r.call.buffer), buffer + kMessageHeader, length,
                            &converted);
  PutHeader(buffer, length + kMessageHeader);
  WORD code = router_.SendData(r.window, r.conversation, WORD(length + kMessageHeader), buffer, &r.sendRequestToSend);
  const bool sent = code == APPC_OK;
  if (!sent) {
    TraceCode("_SendTransferRequest:: SendData Failure: %4.4x", code);
  } else if ((code = PrepareToReceive(r)) != APPC_OK) {
    Trace("_SendTransferRequest:: PrepareToReceive Failure");
  }
  if (code == APPC_PARTNER_ERROR) {
    // The host's ERROR came after this side had closed its last statement:
    // it refused the upload data sent last, and dropped this statement if
    // it got any of it. Its report is the answer, and send control is taken
    // back, so that the next statement goes out again.
    if (ReadErrorReport(r)) TakeSendControl(r);
    return false;
  }
  if (code != APPC_OK) {
    r.returnCode = sent ? TF_RC_CONVERSATION_FAILED : ConversationCode(code);
    return false;
  }
  if (!GetNextDataBuffer(r)) {
    // A host that passes send control back without any reply has failed
    // the exchange; the buffer would still hold the statement.
    if (r.endOfData) r.returnCode = TF_RC_CONVERSATION_FAILED;
    // A host error report with a status up to 8191 is judged as the reply.
    if (r.returnCode > TF_RC_END_OF_DATA) return false;
  }
  Trace("_SendTransferRequest:: Exit");
  return true;
}

// Receives the next host message into the ConversationBuffer and sets the
// position to its first byte after the header.
bool HostTransfer::GetNextDataBuffer(HostRequest &r) {
  Trace("_GetNextDataBuffer::Entry");
  if (r.endOfData) {
    r.returnCode = TF_RC_END_OF_DATA;
    return false;
  }
  BYTE *buffer = r.ConversationBuffer;
  unsigned total = 0;
  r.position = r.end = 0;
  for (;;) {
    const WORD code = Receive(r, buffer + total, WORD(kConversationBufferSize - total));
    if (code == APPC_OK) {
      const BYTE what = r.WhatReceived;
      if (what != APPC_WR_SEND && what != APPC_WR_PART && what != APPC_WR_COMPLETE) {
        TraceCode("GetNextDataBuffer:: ReceiveImmediate Failure/What Rcvd: %4.4x", what);
        r.returnCode = TF_RC_CONVERSATION_FAILED;
        return false;
      }
      TraceCode("GetNextDataBuffer:: ReceiveImmediate Okay/What Rcvd: %4.4x", what);
      if (what == APPC_WR_SEND) {
        r.endOfData = true;
        r.returnCode = TF_RC_END_OF_DATA;
        return false;
      }
      total += r.receivedLength;
      if (what == APPC_WR_PART) {
        if (total < kConversationBufferSize) continue;
        r.returnCode = TF_RC_CONVERSATION_FAILED;  // no room for the rest
        return false;
      }
      // A message must hold at least its header, and no more than arrived.
      const unsigned length = total >= kMessageHeader ? GetBE16(buffer) : 0;
      if (length < kMessageHeader || length > total) {
        r.returnCode = TF_RC_CONVERSATION_FAILED;
        return false;
      }
      r.end = WORD(length);
      r.position = kMessageHeader;
      return true;
    }
    if (code == APPC_NOTHING_YET) {
      CallHook(r);
      continue;
    }
    TraceCode("GetNextDataBuffer:: ReceiveImmediate Failure: %4.4x", code);
    if (code == APPC_PARTNER_ERROR) {
      if (ReadErrorReport(r)) Trace("GetNextDataBuffer:: PROG_ERROR_NO_TRUNC");
    } else {
      r.returnCode = ConversationCode(code);
    }
    return false;
  }
}

// The host reported an error: its status message follows. Turns it into the
// return code and message text; a report without a status, or with status 0,
// is a failure of the conversation, never a success.
bool HostTransfer::ReadErrorReport(HostRequest &r) {
  WORD code;
  unsigned total;
  if (!ReceiveWhole(r, code, total, true) || total < kMessageHeader) {
    r.returnCode = TF_RC_CONVERSATION_FAILED;
    return false;
  }
  const unsigned length = GetBE16(r.ConversationBuffer);
  r.end = WORD(length < total ? length : total);
  r.position = kMessageHeader;
  StatusReport(r);
  if (r.returnCode == TF_RC_OK) r.returnCode = TF_RC_CONVERSATION_FAILED;
  return true;
}

// Sends the upload data message held in the buffer (position = its length).
bool HostTransfer::SendDataBuffer(HostRequest &r) {
  Trace("_SendDataBuffer::Entry");
  BYTE *buffer = r.ConversationBuffer;
  PutHeader(buffer, r.position);
  const WORD code = router_.SendData(r.window, r.conversation, r.position, buffer, &r.sendRequestToSend);
  if (code == APPC_OK) {
    r.returnCode = TF_RC_OK;
    Trace("_SendDataBuffer::Exit");
    return true;
  }
  TraceCode("_SendDataBuffer:: SendData Failure: %4.4x", code);
  if (HostEnded(code)) {
    r.returnCode = TF_RC_HOST_ENDED;
  } else if (ReadErrorReport(r)) {
    Trace("GetNextDataBuffer:: PROG_ERROR_NO_TRUNC");
  }
  return false;
}

// The host's status (bytes 4-5) becomes the return code; its message text,
// in ASCII, goes to the caller's buffer, cut to what the message holds and
// to the 4096 bytes of the buffer.
void HostTransfer::StatusReport(HostRequest &r) {
  *r.call.returnAddress = r.call.buffer;
  *r.call.returnLength = 0;
  *r.call.returnCodeSecond = 0;
  const BYTE *message = r.ConversationBuffer;
  const unsigned length = r.end;
  if (length < 6) {
    r.returnCode = TF_RC_CONVERSATION_FAILED;
    return;
  }
  if (length >= 12) {
    unsigned text = GetBE16(message + 10);
    if (text > length - 12) text = length - 12;
    if (text > TF_REQUEST_BUFFER_SIZE) text = TF_REQUEST_BUFFER_SIZE;
    BYTE *target = reinterpret_cast<BYTE *>(r.call.buffer);
    std::memcpy(target, message + 12, text);
    WORD converted = 0;
    router_.ConvertTextToPc(r.window, target, target, WORD(text), &converted);
    *r.call.returnLength = WORD(text);
  }
  r.returnCode = WORD(GetBE16(message + 4));
}

// Ends the statement: sends the upload records still held, takes send
// control and ends what the host was doing with SendError, which tells the
// host that an upload's data are complete. Send control stays here, so the
// next statement goes out without a request to send; only a host that
// announced it at start-up is given send control for its verdict.
void HostTransfer::CloseRequest(HostRequest &r) {
  Trace("_CloseRequest::Entry");
  r.statementOpen = false;
  r.templatesAvailable = false;
  r.replaceUnclosed = false;
  r.returnCode = TF_RC_OK;
  if (!r.conversationLive) {
    Trace("_CloseRequest::Exit");
    return;
  }
  // The upload records still held go out first. When the host refuses them
  // (or what it got before), its status and message are the result of the
  // close: the member was not replaced.
  WORD refused = TF_RC_OK;
  if (r.kind == kReplace && r.uploadStarted && r.position > kMessageHeader) {
    if (!SendDataBuffer(r)) refused = r.returnCode;
    r.position = 0;
  }
  r.uploadStarted = false;
  if (r.WhatReceived != APPC_WR_SEND) Receive(r, r.ConversationBuffer, kConversationBufferSize);
  r.WhatReceived = APPC_WR_SEND;
  WORD code = router_.SendError(r.window, r.conversation, &r.sendRequestToSend);
  if (code == APPC_PARTNER_ERROR) {
    // The host's ERROR came first: it refused the records just sent. Its
    // report is the result; with send control back the statement is ended.
    if (ReadErrorReport(r)) TakeSendControl(r);
    refused = r.returnCode;
    r.WhatReceived = APPC_WR_SEND;
    code = router_.SendError(r.window, r.conversation, &r.sendRequestToSend);
  }
  // A host that judges the last data of an upload as the statement ends,
  // and said so, gets send control; it hands it straight back once it has
  // stored the records, or first reports (ERROR, then its report) why not.
  if (r.kind == kReplace && r.verdictAtClose && code == APPC_OK) {
    code = PrepareToReceive(r);
    while (code == APPC_OK || code == APPC_NOTHING_YET || code == APPC_PARTNER_ERROR) {
      if (code == APPC_PARTNER_ERROR) {
        ReadErrorReport(r);
        refused = r.returnCode;
      } else if (code == APPC_NOTHING_YET) {
        CallHook(r);
      } else if (r.WhatReceived == APPC_WR_SEND) {
        break;
      }
      code = Receive(r, r.ConversationBuffer, kConversationBufferSize);
    }
    if (code != APPC_OK) refused = ConversationCode(code);
    r.WhatReceived = APPC_WR_SEND;
  }
  r.returnCode = HostEnded(code) ? TF_RC_HOST_ENDED : refused;
  Trace("_CloseRequest::Exit");
}

// Ends the request's conversation. An upload not closed is abandoned: its
// held records and the ERROR that would end its data do not go out, so the
// host leaves the member (and what the statement created) as it was. That
// holds too when its open failed, since a garbled reply leaves unknown
// whether the host holds the statement open. Any other statement is closed
// first. A failing deallocation changes nothing: the request ends all the
// same.
void HostTransfer::EndRequest(HostRequest &r) {
  if (r.replaceUnclosed) {
    r.replaceUnclosed = false;
    r.statementOpen = false;
    r.uploadStarted = false;
  } else {
    CloseRequest(r);
  }
  Deallocate(r);
}

bool HostTransfer::Deallocate(HostRequest &r) {
  Trace("_Deallocate:: Entry");
  if (!r.conversationLive) return true;
  r.conversationLive = false;
  const WORD code = router_.Deallocate(r.window, r.conversation, kDeallocateType);
  if (code != APPC_OK) {
    TraceCode("_Deallocate:: Deallocate Failure: %4.4x", code);
    return false;
  }
  return true;
}

}  // namespace tarn::hostxfr
