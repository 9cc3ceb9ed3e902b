// The download record loop: each received record taken apart into its
// fields, which the run's PC file format writes.
#include "record_writer.h"

#include <cstring>

#include "output_sink.h"
#include "pc_file_format.h"
#include "pc_charset.h"
#include "print_output.h"
#include "program_state.h"
#include "progress_stats.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

void PrepareRecordConversion() {
  std::memcpy(CurrentRun.CharTable, EbcdicToAsciiTable, sizeof CurrentRun.CharTable);
  // Spreadsheet files choose their character set cell by cell.
  const bool table = CurrentRun.Format && IsTableFileType(CurrentRun.Format->Code());
  if (CurrentOptions.UseAnsi && !table) OemToAnsiBytes(CurrentRun.CharTable, sizeof CurrentRun.CharTable);
  CurrentRun.DecimalChar = CurrentOptions.DecimalChar;
}

long MaxReceivedRecordLength(RecordFormat format) {
  long length = 0;
  for (int i = 0; i < CurrentRun.FieldCount; ++i) {
    length += CurrentRun.Fields[i].HostLength;
    if (format == RecordFormat::NullMap && (CurrentRun.Fields[i].Flags & TF_FLAG_VARYING)) length += 2;
  }
  if (format == RecordFormat::NullMap) length += 2 + CurrentRun.FieldCount;
  return length;
}

bool ConvertRecord(BYTE *record, size_t length, RecordFormat recordFormat) {
  const bool nullMap = recordFormat == RecordFormat::NullMap;
  const PcFileFormat &format = *CurrentRun.Format;
  const bool printing = CurrentRun.OutputDevice == RunOutput::Print;
  constexpr size_t kCapacity = TF_REQUEST_BUFFER_SIZE;
  if (length > kCapacity) length = kCapacity;
  CurrentRun.RecordBytes = 0;
  CurrentRun.LineEnd = 0;

  if (format.Layout().HostForms && !nullMap) {
    WriteOutput(record, length);
  } else {
    format.StartRecord();
    // The null map, when the record's offset leaves room for it.
    const BYTE *nulls = nullptr;
    size_t offset = 0;
    if (nullMap) {
      const size_t at = record[0] | (static_cast<size_t>(record[1]) << 8);
      if (at + static_cast<size_t>(CurrentRun.FieldCount) <= kCapacity) nulls = record + at;
      offset = 2;
    }
    for (int i = 0; i < CurrentRun.FieldCount; ++i) {
      const FieldTemplate &field = CurrentRun.Fields[i];
      const size_t hostLength = field.HostLength;
      ReceivedField value{nullptr, hostLength, false, false, nullMap};
      if (nullMap) {
        if (field.Flags & TF_FLAG_VARYING) {
          if (offset + 2 > kCapacity) break;
          value.Used = record[offset] | (static_cast<size_t>(record[offset + 1]) << 8);
          if (value.Used > hostLength) value.Used = hostLength;  // never beyond the field's own bytes
          offset += 2;
          value.Varying = true;
        }
        if (nulls && nulls[i] == kNullIndicator) {
          value.IsNull = true;
          value.Used = 0;
        }
      }
      if (offset + hostLength > kCapacity) break;
      value.Data = record + offset;
      if (i > 0) format.BetweenFields();
      if (printing && i > 0 && Printer) Printer->PadToField(i);
      format.WriteField(field, value);
      offset += hostLength;
    }
    if (printing) return Printer && Printer->PrintLine();
    format.EndRecord();
  }
  if (EndRecord(CurrentRun.RecordBytes) < 0) {
    CurrentRun.IoStatus = -1;
    return false;
  }
  return true;
}

WORD ReceiveRecords(HWND window, RecordFormat format) {
  PrepareRecordConversion();
  CurrentRun.Calls.Conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
  for (;;) {
    if (CurrentRun.IoStatus == -1) return 0;
    DispatchPendingMessages();
    if (TransferCancelled) return 0;
    const WORD rc = CallTransferFunction(window, TF_GET_RECORDS, &CurrentRun.Calls);
    if (rc != 0) return rc;
    if (CurrentRun.BytesSinceUpdate >= kStatsRefreshBytes) {
      CurrentRun.BytesSinceUpdate = 0;
      StatsRefresh(window);
    }
    const size_t length = CurrentRun.Calls.ReturnLength;
    const int64_t received =
        format == RecordFormat::NullMap ? CurrentRun.HostRecordLength : static_cast<int64_t>(length);
    CurrentRun.BytesTransferred += received;
    CurrentRun.BytesSinceUpdate += received;
    if (CurrentRun.OutputDevice != RunOutput::None) {
      BYTE *record =
          reinterpret_cast<BYTE *>(CurrentRun.Calls.ReturnAddress ? CurrentRun.Calls.ReturnAddress : RequestBuffer);
      const bool committed = ConvertRecord(record, length, format);
      ++CurrentRun.RecordsTransferred;
      if (!committed) return 0;
    } else {
      ++CurrentRun.RecordsTransferred;
    }
  }
}

}  // namespace tarn::program
