// The field table of the open statement and the mapping of host fields to
// PC data types and lengths.
#include "field_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"

namespace tarn::program {

// Manages the memory of a run's field table and fills it from the templates the host sends.
// AllocateFieldTable must come first, since its FieldCount decides how many templates
// BuildFieldTable requests. Each template passes through TakeTemplate, which splits length and
// scale, and then MapField, which picks the PC type and length for the file type. BuildFieldTable
// adds these lengths up in the run's record lengths, and keeps PC lengths already in the table
// when they came from a description.
bool AllocateFieldTable(TransferRun &run, int count) {
  ReleaseFieldTable(run);
  // One entry at least, so that an answer without fields still has a table.
  const size_t entries = count > 0 ? static_cast<size_t>(count) : 1;
  run.Fields = static_cast<FieldTemplate *>(std::calloc(entries, sizeof(FieldTemplate)));
  if (!run.Fields) return false;
  run.FieldCount = count > 0 ? count : 0;
  return true;
}

void ReleaseFieldTable(TransferRun &run) {
  std::free(run.Fields);
  // Clearing the pointer lets a second release, or a new allocation, run without freeing the same
  // block twice.
  run.Fields = nullptr;
  run.FieldCount = 0;
}

FieldMapping MapField(BYTE hostDataType, WORD hostLength, SHORT scale, char pcFileType) {
  return PcFileFormatOf(pcFileType).Map(hostDataType, hostLength, scale);
}

void WidenPcLengthsToNames(TransferRun &run) {
  for (int i = 0; i < run.FieldCount; ++i) {
    FieldTemplate &field = run.Fields[i];
    const size_t name = std::strlen(field.Name);
    if (name >= field.PcLength) field.PcLength = static_cast<WORD>(name);
  }
}

int RecordExtra(char pcFileType) { return PcFileFormatOf(pcFileType).Layout().RecordExtra; }

void TakeTemplate(FieldTemplate &entry, const void *templateRecord) {
  // Copies only the 40 template bytes, so the PcLength a description put in the entry survives.
  std::memcpy(&entry, templateRecord, sizeof(TemplateRecord));
  entry.Name[29] = '\0';
  // Stops at index 1, so a name of blanks only keeps one blank instead of becoming empty.
  for (int i = 28; i >= 1 && entry.Name[i] == ' '; --i) entry.Name[i] = '\0';
  entry.Scale = 0;
  const BYTE type = entry.HostDataType;
  if (type == TF_HOST_BINARY || type == TF_HOST_ZONED || type == TF_HOST_PACKED) {
    const WORD length = entry.HostLength;
    // The high byte is the scale and the low byte the length: 0x0207 gives scale 2 and length 7.
    entry.Scale = static_cast<SHORT>(length >> 8);
    entry.HostLength = static_cast<WORD>(length & 0xFF);
  }
}

namespace {

// Asks whether to go on with the description's length; false on Cancel.
bool ConfirmDescriptionLength(HWND window, const FieldTemplate &entry, int textNumber) {
  char text[TARN_TEXT_BUFFER_SIZE + 64];
  FormatTextOf<IDS_FIELD_TOO_LONG, IDS_FIELD_TOO_SHORT>(static_cast<unsigned>(textNumber), text, sizeof text, 0L,
                                                        entry.Name);
  return ShowMessage(window, text, kProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL;
}

void TraceTemplate(HWND window, int number, const FieldTemplate &entry, bool &trace) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Number\t\t= %d\r\nHost Data Type\t= %02X\r\nHost Length\t= %u\r\nName\t\t= %s\r\n"
                "Digits\t\t= %u\r\nFlags\t\t= %02X\r\nScale\t\t= %d\r\nPC Data Type\t= %u\r\n"
                "PC Length\t= %u",
                number, entry.HostDataType, static_cast<unsigned>(entry.HostLength), entry.Name,
                static_cast<unsigned>(entry.Digits), entry.Flags, static_cast<int>(entry.Scale),
                static_cast<unsigned>(entry.PcDataType), static_cast<unsigned>(entry.PcLength));
  // The flag is the run's own TraceTemplates setting, so Cancel ends the boxes for later fields
  // while the transfer goes on.
  if (ShowMessage(window, text, "Field Attributes", MB_OKCANCEL) == IDCANCEL) trace = false;
}

}  // namespace

WORD BuildFieldTable(TransferRun &run, HWND window, CallBlock *callBlock, char pcFileType) {
  run.HostRecordLength = 0;
  run.PcRecordLength = 0;
  for (int n = 0; n < run.FieldCount; ++n) {
    const WORD rc = run.Host->Call(window, TF_GET_TEMPLATE, callBlock);
    if (rc != 0) return rc;
    FieldTemplate &entry = run.Fields[n];
    const WORD described = entry.PcLength;
    // Without a return address the record is taken from the run's request buffer.
    const char *record = callBlock->ReturnAddress ? callBlock->ReturnAddress : run.RequestBuffer;
    TakeTemplate(entry, record);
    run.HostRecordLength += entry.HostLength;

    const FieldMapping mapping = MapField(entry.HostDataType, entry.HostLength, entry.Scale, pcFileType);
    entry.PcDataType = mapping.PcDataType;
    // Extra counts towards the record only; it is not part of the field's PcLength.
    run.PcRecordLength += mapping.Extra;
    if (run.LengthsFromDescription) {
      entry.PcLength = described;
      // With a mapped length of 10, a described 12 asks about a field too long and 8 about one too
      // short; equal lengths ask nothing. After OK the described length stays in force.
      if (described != mapping.PcLength) {
        const int textNumber = described > mapping.PcLength ? IDS_FIELD_TOO_LONG : IDS_FIELD_TOO_SHORT;
        if (!ConfirmDescriptionLength(window, entry, textNumber)) {
          // The record lengths are incomplete here, so Cancelled must be checked before they are
          // used.
          run.Cancelled = true;
          return 0;
        }
      }
    } else {
      entry.PcLength = mapping.PcLength;
    }
    run.PcRecordLength += entry.PcLength;
    if (run.Settings.TraceTemplates) TraceTemplate(window, n + 1, entry, run.Settings.TraceTemplates);
  }
  // Added once after the loop because it belongs to the record, not to a field.
  run.PcRecordLength += RecordExtra(pcFileType);
  return 0;
}

}  // namespace tarn::program
