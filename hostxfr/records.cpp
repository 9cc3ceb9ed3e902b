// Records: decoding the host's run-length coded record stream, the record
// forms handed to the caller, the conversions between host and PC form, and
// the packing of upload records into data messages.
//
// Variable-length fields. The host sends each one as a 2-byte length and
// then its full template length of data. The plain record form (codes
// without 0x80) gives every field its template length and carries no length
// prefix: download drops the prefix, upload adds one holding the template
// length on hosts of level 0x1414 or more, and the conversions step over no
// prefix. The null-map form carries the prefix, little-endian on the PC;
// null-map upload records go up as given, less their 2-byte offset. Answers
// without a null map (EXTRACT) come down with one marking every field as
// having a value.
#include <cstring>

#include "data_transform.h"
#include "host_transfer.h"
#include "wire.h"

namespace tarn::hostxfr {
namespace {

constexpr BYTE kNullMapForm = TF_CONV_NULL_MAP;
constexpr BYTE kNotNull = 0xF0;
constexpr BYTE kEbcdicBlank = 0x40;

bool ConversionAccepted(const HostRequest &r, BYTE conversion) {
  switch (conversion & 0x7F) {
    case TF_CONV_NONE:
    case TF_CONV_TRANSLATE:
    case TF_CONV_TRANSLATE_Q:
    case TF_CONV_DOS_SIGN:
    case TF_CONV_DOS_SIGN_Q:
      return !(conversion & kNullMapForm) || LevelAtLeastNullMap(r);
    default:
      return false;
  }
}

// Codes whose untranslatable characters come down as "?".
bool MarksUntranslatable(BYTE code) { return code == TF_CONV_TRANSLATE_Q || code == TF_CONV_DOS_SIGN_Q; }
// Codes that write the DOS sign 0x70-0x79 and leave packed fields as sent.
bool DosSign(BYTE code) { return code == TF_CONV_DOS_SIGN || code == TF_CONV_DOS_SIGN_Q; }

void Reverse(BYTE *p, unsigned n) {
  for (unsigned i = 0, j = n; i + 1 < j; ++i, --j) {
    const BYTE t = p[i];
    p[i] = p[j - 1];
    p[j - 1] = t;
  }
}

// Length of a field's data within a record. In the null-map form a
// variable-length field starts with its current length, big-endian on the
// host and little-endian on the PC: the two bytes are turned around and
// stepped over. The plain form carries no prefix.
unsigned FieldData(const FieldNode &f, bool nullMapForm, BYTE *record, uint32_t &offset) {
  unsigned length = FieldLength(f);
  if (f.flags & TF_FLAG_VARYING) {
    if (nullMapForm) {
      Reverse(record + offset, 2);
      offset += 2;
    }
    length -= 2;
  }
  return length;
}

}  // namespace

// Decodes runs into the RecordWorkBuffer until it holds one whole host
// record. Runs ignore record boundaries; a run cut off by the end of the
// stream is remembered so that nothing read is lost.
bool HostTransfer::DecodeRecord(HostRequest &r) {
  BYTE *work = r.RecordWorkBuffer;
  const BYTE *stream = r.ConversationBuffer;
  while (r.workFill < r.hostRecordLength) {
    if (r.runState == kRunNone) {
      BYTE control;
      if (!ReadByte(r, control)) return false;
      const BYTE n = control & 0x3F;
      switch (control >> 6) {
        case 0:  // n literal bytes follow
          r.runState = kRunLiteral;
          r.runCount = n;
          break;
        case 2:  // n EBCDIC blanks
          std::memset(work + r.workFill, kEbcdicBlank, n);
          r.workFill += n;
          continue;
        case 3:  // the next byte, n times
          r.runState = kRunRepeat;
          r.runCount = n;
          break;
        default:
          EndStatement(r, TF_RC_BAD_CONVERSION);
          return false;
      }
    }
    if (r.runState == kRunRepeat) {
      BYTE value;
      if (!ReadByte(r, value)) return false;
      std::memset(work + r.workFill, value, r.runCount);
      r.workFill += r.runCount;
    } else {
      while (r.runCount > 0) {
        while (r.position >= r.end)
          if (!GetNextDataBuffer(r)) return false;
        unsigned take = r.end - r.position;
        if (take > r.runCount) take = r.runCount;
        std::memcpy(work + r.workFill, stream + r.position, take);
        r.workFill += take;
        r.position = WORD(r.position + take);
        r.runCount = BYTE(r.runCount - take);
      }
    }
    r.runState = kRunNone;
  }
  return true;
}

void HostTransfer::RetrieveRecords(HostRequest &r) {
  if (!r.statementOpen) {
    r.returnCode = TF_RC_NO_STATEMENT;
    return;
  }
  if (r.kind == kReplace) {
    r.returnCode = TF_RC_GET_ON_REPLACE;
    return;
  }
  if (r.templatesAvailable && !ConsumeDescriptions(r)) return;

  const BYTE conversion = r.call.conversion;
  const bool nullMapForm = conversion & kNullMapForm;
  const bool hostNullMap = HostSendsNullMap(r);
  const uint32_t dataLength = r.hostRecordLength - (hostNullMap ? r.fieldCount : 0);
  const uint32_t recordLength = nullMapForm ? 2 + dataLength + r.fieldCount : r.pcRecordLength;
  // The record must fit the caller's buffer in the form asked for.
  if (r.hostRecordLength > kMaxHostRecord || dataLength > kMaxRecord || recordLength > kMaxRecord) {
    r.returnCode = TF_RC_RECORD_TOO_LONG;
    return;
  }
  if (!ConversionAccepted(r, conversion)) {
    r.returnCode = TF_RC_BAD_CONVERSION;
    return;
  }
  // Records without bytes would be handed out for ever: none are.
  if (r.hostRecordLength == 0 || (r.position >= r.end && r.endOfData && r.workFill == 0 && r.runState == kRunNone)) {
    r.returnCode = TF_RC_END_OF_DATA;
    return;
  }
  if (!DecodeRecord(r)) return;

  BYTE *out = reinterpret_cast<BYTE *>(r.call.buffer);
  const BYTE *host = r.RecordWorkBuffer;
  BYTE *record = out;
  if (nullMapForm) {
    // Null-map offset, the field data as sent, the null map. Answers that
    // carry no null map get one that marks every field as having a value.
    record = out + 2;
    std::memcpy(record, host, dataLength);
    if (hostNullMap)
      std::memcpy(record + dataLength, host + dataLength, r.fieldCount);
    else
      std::memset(record + dataLength, kNotNull, r.fieldCount);
    PutLE16(out, 2 + dataLength);
  } else if (r.varyingFields == 0) {
    std::memcpy(record, host, r.pcRecordLength);
  } else {
    uint32_t from = 0, to = 0;
    for (const FieldNode *f = r.fieldsHead; f; f = f->next) {
      unsigned length = FieldLength(*f);
      if (f->flags & TF_FLAG_VARYING) {
        from += 2;
        length -= 2;
      }
      std::memcpy(record + to, host + from, length);
      from += length;
      to += length;
    }
  }

  const WORD code = ConvertToPc(r, record, host);
  // Bytes decoded beyond this record belong to the next.
  r.workFill -= r.hostRecordLength;
  std::memmove(r.RecordWorkBuffer, r.RecordWorkBuffer + r.hostRecordLength, r.workFill);
  *r.call.returnAddress = r.call.buffer;
  *r.call.returnLength = WORD(recordLength);
  r.returnCode = code;
}

// Converts the fields of a downloaded record in place; hostRecord holds the
// record as the host sent it. Returns 0, 768 (untranslatable characters,
// record still complete) or 20546.
WORD HostTransfer::ConvertToPc(HostRequest &r, BYTE *record, const BYTE *hostRecord) {
  const BYTE conversion = r.call.conversion;
  const bool nullMapForm = conversion & kNullMapForm;
  const BYTE code = conversion & 0x7F;
  WORD result = TF_RC_OK;
  uint32_t offset = 0, hostOffset = 0;
  for (const FieldNode *f = r.fieldsHead; f; f = f->next) {
    const unsigned length = FieldData(*f, nullMapForm, record, offset);
    if (f->flags & TF_FLAG_VARYING) hostOffset += 2;
    BYTE *field = record + offset;
    if (code != TF_CONV_NONE && length > 0) {
      if (f->type == TF_HOST_BINARY) {
        if (length == 2 || length == 4) Reverse(field, length);
      } else if (IsCharacterType(f->type)) {
        // The router names the first untranslatable byte of what it was
        // given; the rest of the field is translated again from the host's
        // bytes so that every such byte is found.
        WORD converted = 0;
        SHORT at = router_.ConvertDataToPc(r.window, field, field, WORD(length), &converted);
        unsigned done = 0;
        while (at != 0) {
          if (at == APPC_CONVERT_NO_ROUTER) return TF_RC_ROUTER_NOT_RUNNING;
          result = TF_RC_UNTRANSLATABLE_IN;
          if (at < 0 || unsigned(at) > length - done || !MarksUntranslatable(code)) break;
          done += unsigned(at);
          field[done - 1] = '?';
          if (done >= length) break;
          at = router_.ConvertDataToPc(r.window, hostRecord + hostOffset + done, field + done, WORD(length - done),
                                       &converted);
        }
      } else if (f->type == TF_HOST_ZONED) {
        EHNDT_ZONEDTODOS(r.window, field, field, SHORT(length));
        BYTE &last = field[length - 1];
        if (DosSign(code) && (last >> 4) == 0xB) last = BYTE(0x70 | (last & 0x0F));
      } else if (f->type == TF_HOST_PACKED) {
        if (!DosSign(code)) EHNDT_PACKEDTODOS(r.window, field, field, SHORT(length));
      }
    }
    offset += length;
    hostOffset += length;
  }
  return result;
}

void HostTransfer::SendRecords(HostRequest &r) {
  if (!r.statementOpen) {
    r.returnCode = TF_RC_NO_STATEMENT;
    return;
  }
  // Only a REPLACE statement takes records; SELECT and EXTRACT send them.
  if (r.kind != kReplace) {
    r.returnCode = TF_RC_SEND_ON_SELECT;
    return;
  }
  if (r.templatesAvailable) {
    if (!ConsumeDescriptions(r)) return;
    r.position = kMessageHeader;
    r.uploadStarted = true;
  }

  const BYTE conversion = r.call.conversion;
  const bool nullMapForm = conversion & kNullMapForm;
  const WORD requestLength = r.call.requestLength;
  // Hosts of level 0x1414 take plain records with length prefixes and a
  // null map, which are added here.
  const bool build = LevelAtLeastNullMap(r) && !nullMapForm;
  const uint32_t dataLength = r.hostRecordLength;
  const uint32_t fieldsLength = nullMapForm ? 2 + dataLength : r.pcRecordLength;
  uint32_t sendLength = requestLength;
  if (build)
    sendLength = dataLength + r.fieldCount;
  else if (nullMapForm)
    sendLength = requestLength >= 2 ? requestLength - 2u : 0u;
  // The record and its fields lie in the caller's buffer, and the record
  // must fit one data message with its header.
  if (requestLength > kMaxRecord || fieldsLength > kMaxRecord || sendLength > kMaxUploadRecord) {
    r.returnCode = TF_RC_RECORD_TOO_LONG;
    return;
  }
  // A record shorter than its fields would send whatever the buffer held
  // after it as the rest.
  if (requestLength < fieldsLength + (nullMapForm && LevelAtLeastNullMap(r) ? r.fieldCount : 0u)) {
    r.returnCode = TF_RC_BAD_BUFFER;
    return;
  }
  if (!ConversionAccepted(r, conversion)) {
    r.returnCode = TF_RC_BAD_CONVERSION;
    return;
  }
  BYTE *record = reinterpret_cast<BYTE *>(r.call.buffer);
  const WORD code = ConvertToHost(r, record);
  if (code != TF_RC_OK) {
    r.returnCode = code;
    return;
  }

  const BYTE *send = record;
  if (build) {
    BYTE *work = r.RecordWorkBuffer;
    uint32_t from = 0, to = 0;
    for (const FieldNode *f = r.fieldsHead; f; f = f->next) {
      unsigned length = FieldLength(*f);
      if (f->flags & TF_FLAG_VARYING) {
        length -= 2;
        PutBE16(work + to, length);
        to += 2;
      }
      std::memcpy(work + to, record + from, length);
      from += length;
      to += length;
    }
    std::memset(work + to, kNotNull, r.fieldCount);
    send = work;
  }

  if (r.position + sendLength >= kDataMessageLimit) {
    if (!SendDataBuffer(r)) {
      EndStatement(r, r.returnCode);
      return;
    }
    r.position = kMessageHeader;
  }
  std::memcpy(r.ConversationBuffer + r.position, send, sendLength);
  r.position = WORD(r.position + sendLength);
  r.returnCode = TF_RC_OK;
}

// Converts an upload record in place into host form. Returns 0, 770
// (untranslatable characters), 8195 (a zoned or packed value that cannot be
// converted; the secondary code tells where) or 20546.
WORD HostTransfer::ConvertToHost(HostRequest &r, BYTE *record) {
  const BYTE conversion = r.call.conversion;
  const bool nullMapForm = conversion & kNullMapForm;
  const BYTE code = conversion & 0x7F;
  const WORD requestLength = r.call.requestLength;
  if (nullMapForm && requestLength >= 2) std::memmove(record, record + 2, requestLength - 2u);
  WORD result = TF_RC_OK;
  uint32_t offset = 0;
  for (const FieldNode *f = r.fieldsHead; f; f = f->next) {
    const unsigned length = FieldData(*f, nullMapForm, record, offset);
    BYTE *field = record + offset;
    if (code != TF_CONV_NONE && length > 0) {
      if (f->type == TF_HOST_BINARY) {
        // Every length: binary fields longer than 4 bytes are turned too.
        Reverse(field, length);
      } else if (IsCharacterType(f->type)) {
        WORD converted = 0;
        const SHORT at = router_.ConvertDataToHost(r.window, field, field, WORD(length), &converted);
        if (at == APPC_CONVERT_NO_ROUTER) return TF_RC_ROUTER_NOT_RUNNING;
        if (at != 0) result = TF_RC_UNTRANSLATABLE_OUT;
      } else if (f->type == TF_HOST_ZONED || f->type == TF_HOST_PACKED) {
        const SHORT bad = f->type == TF_HOST_ZONED ? EHNDT_DOSTOZONED(r.window, field, field, SHORT(length))
                                                   : EHNDT_DOSTOPACKED(r.window, field, field, SHORT(length));
        if (bad != 0) {
          result = TF_RC_BAD_DECIMAL;
          *r.call.returnCodeSecond = WORD(offset + bad);
        }
      }
    }
    offset += length;
  }
  return result;
}

}  // namespace tarn::hostxfr
