// The field table: one FieldTemplate per field of the open statement, in
// record order, with the PC data type and PC length each field takes in the
// PC file of the request.
#ifndef TARN_PROGRAM_ENGINE_FIELD_TABLE_H
#define TARN_PROGRAM_ENGINE_FIELD_TABLE_H

#include <cstddef>
#include <cstdint>

#include "tarn_wintypes.h"
#include "transfer_client.h"
#include "conversation_facts.h"
#include "pc_file_format.h"
#include "transfer_function.h"
#include "transfer_run.h"

namespace tarn::program {

// PC data types: how a field is written to (and read from) the PC file.
enum PcDataTypeCode : WORD {
  kPcText = 1,          // translated characters, or hex digits for hex data
  kPcDecimalText = 2,   // decimal number text
  kPcBytes = 3,         // bytes copied unchanged
  kPcBinary = 4,        // binary integer, little-endian
  kPcZoned = 5,         // zoned decimal, PC form
  kPcPacked = 6,        // packed decimal, PC form
  kPcBasicInteger = 7,  // 2 bytes
  kPcBasicSingle = 8,   // 4 bytes, Microsoft Binary Format
  kPcBasicDouble = 9,   // 8 bytes, Microsoft Binary Format
  kPcEbcdic = 10,       // character data left in EBCDIC
  kPcHostZoned = 11,    // zoned decimal left in host form
  kPcHostPacked = 12,   // packed decimal left in host form
};

// Marks of the upload run's data warnings in WarnedMarks.
enum WarnedMark : BYTE {
  kWarnedTooLong = 0x80,         // text 170
  kWarnedMissing = 0x10,         // text 168
  kWarnedUntranslatable = 0x08,  // text 169
  kWarnedTooManyDigits = 0x04,   // text 171
};

#pragma pack(push, 1)
// The first 40 bytes are the TemplateRecord as the Transfer Function sent it.
struct FieldTemplate {
  BYTE HostDataType;  // TF_HOST_*
  WORD HostLength;    // bytes; for binary, zoned and packed the low byte only
  char Name[30];      // at most 29 characters, NUL-terminated, trailing blanks removed
  BYTE Digits;        // total digits as the host sent them
  BYTE Flags;         // TF_FLAG_VARYING, TF_FLAG_HOST
  BYTE Reserved[5];
  SHORT Scale;       // decimal positions; 0 for non-numeric fields
  WORD PcDataType;   // PcDataTypeCode
  WORD PcLength;     // bytes or characters the field takes in the PC record
  BYTE WarnedMarks;  // upload only
};
#pragma pack(pop)

static_assert(sizeof(TemplateRecord) == 40, "TemplateRecord is 40 bytes");
static_assert(offsetof(FieldTemplate, Scale) == sizeof(TemplateRecord), "a field entry starts with the TemplateRecord");

using conversation::IsCharacterType;

// Releases the table and allocates `count` zero-filled entries; false when
// no memory was obtained (the table is then empty).
bool AllocateFieldTable(TransferRun &run, int count);
void ReleaseFieldTable(TransferRun &run);

// The mapping of one field (HostLength and Scale already split) for a PC file type.
FieldMapping MapField(BYTE hostDataType, WORD hostLength, SHORT scale, char pcFileType);

// Bytes added to run.PcRecordLength per record: CR LF for ASCII text and BASIC
// sequential, the tuple header for DIF.
int RecordExtra(char pcFileType);

// Fills an entry from a received TemplateRecord: name cut and trimmed,
// scale split off the length of binary, zoned and packed fields.
void TakeTemplate(FieldTemplate &entry, const void *templateRecord);

// Reads one template per field with TF_GET_TEMPLATE into run.Fields and
// computes the PC data types and lengths for `pcFileType`. Returns 0, or the
// return code of the failing call (the caller ends the transfer). A 0
// result with run.Cancelled set: the user stopped at a length warning.
WORD BuildFieldTable(TransferRun &run, HWND window, CallBlock *callBlock, char pcFileType);

// Widens the PC length of every field whose name is as long or longer to
// the name's length, for the columns of the printer and the display.
void WidenPcLengthsToNames(TransferRun &run);

// Binary, zoned and packed fields: right-aligned numbers under right-aligned names.
inline bool IsNumericType(BYTE hostDataType) {
  return hostDataType == TF_HOST_BINARY || hostDataType == TF_HOST_ZONED || hostDataType == TF_HOST_PACKED;
}

}  // namespace tarn::program

#endif
