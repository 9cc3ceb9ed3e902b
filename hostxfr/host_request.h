// One open request of HOSTXFR: the conversation with the host transfer
// server, its buffers, and the state of the statement now open on it.
#ifndef TARN_HOSTXFR_HOST_REQUEST_H
#define TARN_HOSTXFR_HOST_REQUEST_H

#include <cstdint>

#include "appc_router.h"
#include "conversation_facts.h"
#include "transfer_function.h"

namespace tarn::hostxfr {

// Every send and receive of a conversation goes through this buffer.
constexpr unsigned kConversationBufferSize = 32767;
// Longest record the caller's RequestBuffer holds.
constexpr unsigned kMaxRecord = TF_REQUEST_BUFFER_SIZE;
// Longest run of the host's record stream.
constexpr unsigned kMaxRun = 63;
// Longest record as the host sends it: 4096 data bytes and a null map of up
// to 255 fields (a SELECT on a level 0x1414 host, null map dropped for the
// caller). Longer records are refused with 8200.
constexpr unsigned kMaxHostRecord = kMaxRecord + 255;
// The work buffer reassembles one host record; the run that completes it
// may reach 62 bytes beyond, which stay there for the next record.
constexpr unsigned kRecordWorkBufferSize = kMaxHostRecord + kMaxRun;
// Upload data messages, header included, stay below this length, so the
// longest record that fits one is 4096 - 4 - 1 bytes.
constexpr unsigned kDataMessageLimit = 4096;
constexpr unsigned kMessageHeader = 4;
constexpr unsigned kMaxUploadRecord = kDataMessageLimit - kMessageHeader - 1;

constexpr DWORD kNoConversation = 0xFFFFFFFF;
// A host that does not mark its start-up reply (kHostMark) keeps send
// control with the PC after the ERROR that ends an upload's data, and is
// not waited for.
using conversation::kHostMark;
using conversation::kHostMarkOffset;
using conversation::kHostVerdictAtClose;
using conversation::kLevelNullMap;

enum StatementKind : uint16_t {
  kUnrecognised = 0,
  kSelect = 1,
  kExtract = 2,
  kReplace = 3,
  kOptions = 4,
};

// One field of the open statement, in host order.
struct FieldNode {
  BYTE type;        // host data type, bit 7 cleared
  BYTE lengthLow;   // types 1, 3, 4: byte length; else the length's low byte
  BYTE lengthHigh;  // types 1, 3, 4: decimal positions; else the length's high byte
  BYTE digits;
  BYTE flags;  // TF_FLAG_VARYING, TF_FLAG_HOST
  BYTE spare;
  FieldNode *next;
};

// The parameters of the call now being carried out, so that every step
// reads them here.
struct CallParameters {
  TF_WAIT_HOOK hook;
  DWORD *conversationId;
  BYTE function;
  char *buffer;
  WORD bufferLength;  // kept, never read
  WORD requestLength;
  const char *system;
  BYTE conversion;
  char **returnAddress;
  WORD *returnLength;
  WORD *returnCodeSecond;
};

// Where a run of the record stream stopped when the stream ran out inside it.
enum RunState : uint8_t { kRunNone = 0, kRunLiteral = 1, kRunRepeat = 2 };

struct HostRequest {
  HWND window;
  CallParameters call;
  bool busy;
  bool endOfData;  // the host passed send control back: no more data
  bool statementOpen;
  bool templatesAvailable;
  bool uploadStarted;     // a data message is being filled from offset 4
  bool replaceUnclosed;   // a REPLACE went out and was neither closed nor abandoned
  bool conversationLive;  // allocated and not yet deallocated
  bool verdictAtClose;    // the host announced its verdict on uploads at the close
  BYTE WhatReceived;
  BYTE sendRequestToSend;
  BYTE receiveRequestToSend;
  WORD HostLevel;
  BYTE *ConversationBuffer;
  BYTE *RecordWorkBuffer;
  char systemName[APPC_SYSTEM_NAME_SIZE];
  FieldNode *fieldsHead;
  FieldNode *fieldsTail;
  WORD position;  // next byte to read (download) or to fill (upload)
  WORD end;       // length of the message in the ConversationBuffer
  StatementKind kind;
  WORD fieldCount;
  WORD templatesDelivered;
  uint32_t hostRecordLength;
  uint32_t pcRecordLength;
  WORD varyingFields;
  uint32_t workFill;
  RunState runState;
  BYTE runCount;
  WORD returnCode;
  WORD receivedLength;
  DWORD conversation;
  HostRequest *next;
};

}  // namespace tarn::hostxfr

#endif
