// Statements and field descriptions: the kind of a statement, the host's
// open reply, the FieldNode list and the TemplateRecords handed out.
#include <cstring>

#include "host_transfer.h"
#include "wire.h"

namespace tarn::hostxfr {
namespace {

using conversation::kOpenedCatalog;
using conversation::kOpenedData;
using conversation::kOpenedOptions;
using conversation::kOpenedUpload;

constexpr unsigned kDescriptionHeader = 7;
constexpr unsigned kNameSize = sizeof(TemplateRecord{}.name);

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool StartsWithWord(const char *text, const char *word) {
  for (; *word; ++text, ++word)
    if (Upper(*text) != *word) return false;
  return true;
}

}  // namespace

StatementKind DetermineStatementKind(const char *text, WORD length) {
  static const struct {
    const char *word;
    StatementKind kind;
  } kWords[] = {{"SELECT", kSelect}, {"EXTRACT", kExtract}, {"REPLACE", kReplace}, {"OPTIONS", kOptions}};
  if (length <= 8) return kUnrecognised;
  for (unsigned i = 0; i + 8 < length; ++i) {
    if (text[i] == ' ') continue;
    for (const auto &w : kWords)
      if (StartsWithWord(text + i, w.word)) return w.kind;
    return kUnrecognised;
  }
  return kUnrecognised;
}

void HostTransfer::EndStatement(HostRequest &r, WORD code) {
  r.statementOpen = false;
  r.templatesAvailable = false;
  r.uploadStarted = false;
  r.returnCode = code;
}

// The statement is open: its field descriptions start at offset 7 of the
// reply now in the buffer.
void HostTransfer::AcceptStatement(HostRequest &r) {
  r.statementOpen = true;
  r.templatesAvailable = true;
  r.templatesDelivered = 0;
  r.fieldCount = r.end > 6 ? r.ConversationBuffer[6] : 0;
  r.hostRecordLength = HostSendsNullMap(r) ? r.fieldCount : 0;
  r.pcRecordLength = 0;
  r.varyingFields = 0;
  r.workFill = 0;
  r.runState = kRunNone;
  r.runCount = 0;
  FreeFields(r);
  r.position += 3;
  r.returnCode = TF_RC_OK;
}

// A REPLACE reply hands send control back to this side for the upload.
void HostTransfer::AcceptReplace(HostRequest &r) {
  TakeSendControl(r);
  AcceptStatement(r);
}

void HostTransfer::Open(HostRequest &r) {
  // The statement is read from the caller's 4096-byte buffer.
  if (r.call.requestLength > TF_REQUEST_BUFFER_SIZE) {
    r.returnCode = TF_RC_RECORD_TOO_LONG;
    return;
  }
  r.kind = DetermineStatementKind(r.call.buffer, r.call.requestLength);
  r.statementOpen = false;
  r.templatesAvailable = false;
  r.uploadStarted = false;
  if (*r.call.conversationId == 0 && !Connect(r)) return;
  r.replaceUnclosed = r.kind == kReplace;
  if (!SendTransferRequest(r)) return;

  const BYTE *reply = r.ConversationBuffer;
  // Byte 4 tells the success forms; a reply too short to hold a status is
  // refused by the status report.
  const int form = r.end > 5 ? reply[4] : -1;
  switch (r.kind) {
    case kSelect:
    case kExtract:
      if (form == kOpenedData || (r.kind == kExtract && form == kOpenedCatalog)) {
        AcceptStatement(r);
        *r.call.returnLength = r.fieldCount;
      } else {
        StatusReport(r);
      }
      break;
    case kReplace: {
      if (form == kOpenedUpload) {
        AcceptReplace(r);
        *r.call.returnLength = r.fieldCount;
        break;
      }
      StatusReport(r);
      if (r.returnCode != TF_RC_HOST_WARNING) break;
      // Accepted with a warning: the descriptions come in the next reply.
      TakeSendControl(r);
      if (PrepareToReceive(r) != APPC_OK) {
        r.returnCode = TF_RC_CONVERSATION_FAILED;
        break;
      }
      const WORD warningLength = *r.call.returnLength;
      if (!GetNextDataBuffer(r)) {
        if (r.endOfData) r.returnCode = TF_RC_CONVERSATION_FAILED;
        break;
      }
      if (r.end <= 5 || reply[4] != kOpenedUpload) {
        StatusReport(r);
        break;
      }
      AcceptReplace(r);
      r.returnCode = TF_RC_HOST_WARNING;
      *r.call.returnCodeSecond = r.fieldCount;
      *r.call.returnLength = warningLength;
      break;
    }
    case kOptions:
      if (form != kOpenedOptions) {
        StatusReport(r);
        break;
      }
      r.templatesDelivered = r.fieldCount = 0;
      r.hostRecordLength = r.pcRecordLength = 0;
      r.varyingFields = 0;
      r.position += 7;
      FreeFields(r);
      GetNextDataBuffer(r);  // takes send control back; its outcome is not the call's
      *r.call.returnLength = 0;
      *r.call.returnCodeSecond = 0;
      r.returnCode = TF_RC_OK;
      break;
    default:
      if (form == kOpenedData)
        r.returnCode = TF_RC_OK;
      else
        StatusReport(r);
      break;
  }
}

bool HostTransfer::ReadByte(HostRequest &r, BYTE &value) {
  while (r.position >= r.end)
    if (!GetNextDataBuffer(r)) return false;
  value = r.ConversationBuffer[r.position++];
  return true;
}

// Reads stream bytes into the RecordWorkBuffer until it holds target bytes;
// a stream that ends first keeps what was read.
bool HostTransfer::FillWork(HostRequest &r, uint32_t target) {
  while (r.workFill < target) {
    while (r.position >= r.end)
      if (!GetNextDataBuffer(r)) return false;
    uint32_t take = r.end - r.position;
    if (take > target - r.workFill) take = target - r.workFill;
    std::memcpy(r.RecordWorkBuffer + r.workFill, r.ConversationBuffer + r.position, take);
    r.workFill += take;
    r.position = WORD(r.position + take);
  }
  return true;
}

// Reads one FieldDescription into the RecordWorkBuffer. A description too
// short for its fixed part, too long for the buffer, or a variable-length
// field shorter than its length prefix cannot be decoded: the statement ends.
bool HostTransfer::ReadDescription(HostRequest &r) {
  if (!FillWork(r, 2)) return false;
  const BYTE *d = r.RecordWorkBuffer;
  const unsigned length = GetBE16(d);
  if (length < kDescriptionHeader || length > kRecordWorkBufferSize) {
    EndStatement(r, TF_RC_BAD_CONVERSION);
    return false;
  }
  if (!FillWork(r, length)) return false;
  r.workFill = 0;
  if ((d[6] & TF_FLAG_VARYING) && FieldLength(d[2] & 0x7F, d[3], d[4]) < 2) {
    EndStatement(r, TF_RC_BAD_CONVERSION);
    return false;
  }
  return true;
}

// Appends the FieldNode of the description in the RecordWorkBuffer and adds
// the field to the record lengths.
bool HostTransfer::AddField(HostRequest &r, const BYTE *d) {
  auto *f = static_cast<FieldNode *>(platform_.Allocate(sizeof(FieldNode)));
  if (!f) {
    r.returnCode = TF_RC_NO_MEMORY;
    return false;
  }
  f->type = d[2] & 0x7F;
  f->lengthLow = d[4];
  f->lengthHigh = d[3];
  f->digits = d[5];
  f->flags = d[6] & (TF_FLAG_VARYING | TF_FLAG_HOST);
  if (r.fieldsTail)
    r.fieldsTail->next = f;
  else
    r.fieldsHead = f;
  r.fieldsTail = f;

  const unsigned length = FieldLength(*f);
  r.hostRecordLength += length;
  r.pcRecordLength += length;
  if (f->flags & TF_FLAG_VARYING) {
    r.pcRecordLength -= 2;
    ++r.varyingFields;
  }
  return true;
}

void HostTransfer::NextTemplate(HostRequest &r) {
  if (!r.statementOpen) {
    r.returnCode = TF_RC_NO_STATEMENT;
    return;
  }
  if (!r.templatesAvailable) {
    r.returnCode = TF_RC_NO_TEMPLATES;
    return;
  }
  if (r.templatesDelivered >= r.fieldCount) {
    r.returnCode = TF_RC_END_OF_DATA;
    return;
  }
  if (!ReadDescription(r)) return;
  const BYTE *d = r.RecordWorkBuffer;
  if (!AddField(r, d)) return;
  const FieldNode &f = *r.fieldsTail;

  BYTE *t = reinterpret_cast<BYTE *>(r.call.buffer);
  std::memset(t, 0, sizeof(TemplateRecord));
  auto *tr = reinterpret_cast<TemplateRecord *>(t);
  tr->hostType = f.type;
  tr->length[0] = d[4];
  tr->length[1] = d[3];
  if (IsNumericType(f.type)) tr->digits = d[5];
  tr->flags = f.flags;
  if (f.flags & TF_FLAG_VARYING) {
    // The template length leaves out the 2-byte length prefix.
    if (IsNumericType(f.type))
      tr->length[0] = BYTE(tr->length[0] - 2);
    else
      PutLE16(tr->length, FieldLength(f) - 2);
  }
  std::memset(tr->name, 0x40, kNameSize);
  unsigned nameLength = d[6] & 0x3F;
  const unsigned available = GetBE16(d) - kDescriptionHeader;
  if (nameLength > available) nameLength = available;
  if (nameLength > kNameSize) nameLength = kNameSize;
  std::memcpy(tr->name, d + kDescriptionHeader, nameLength);
  BYTE *name = reinterpret_cast<BYTE *>(tr->name);
  WORD converted = 0;
  router_.ConvertTextToPc(r.window, name, name, kNameSize, &converted);

  ++r.templatesDelivered;
  *r.call.returnAddress = r.call.buffer;
  *r.call.returnLength = sizeof(TemplateRecord);
  r.returnCode = TF_RC_OK;
}

// The first record call ends template delivery: the descriptions not yet
// read are taken into the field list.
bool HostTransfer::ConsumeDescriptions(HostRequest &r) {
  r.templatesAvailable = false;
  while (r.templatesDelivered < r.fieldCount) {
    if (!ReadDescription(r) || !AddField(r, r.RecordWorkBuffer)) return false;
    ++r.templatesDelivered;
  }
  return true;
}

}  // namespace tarn::hostxfr
