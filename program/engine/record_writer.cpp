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

void PrepareRecordConversion(TransferRun &run) {
  std::memcpy(run.CharTable, EbcdicToAsciiTable, sizeof run.CharTable);
  // Spreadsheet files choose their character set cell by cell.
  const bool table = run.Format && IsTableFileType(run.Format->Code());
  if (run.Options.UseAnsi && !table) OemToAnsiBytes(run.CharTable, sizeof run.CharTable);
  run.DecimalChar = run.Options.DecimalChar;
}

long MaxReceivedRecordLength(TransferRun &run, RecordFormat format) {
  long length = 0;
  for (int i = 0; i < run.FieldCount; ++i) {
    length += run.Fields[i].HostLength;
    if (format == RecordFormat::NullMap && (run.Fields[i].Flags & TF_FLAG_VARYING)) length += 2;
  }
  if (format == RecordFormat::NullMap) length += 2 + run.FieldCount;
  return length;
}

bool ConvertRecord(TransferRun &run, BYTE *record, size_t length, RecordFormat recordFormat) {
  const bool nullMap = recordFormat == RecordFormat::NullMap;
  const PcFileFormat &format = *run.Format;
  const bool printing = run.OutputDevice == RunOutput::Print;
  constexpr size_t kCapacity = TF_REQUEST_BUFFER_SIZE;
  if (length > kCapacity) length = kCapacity;
  run.RecordBytes = 0;
  run.LineEnd = 0;

  if (format.Layout().HostForms && !nullMap) {
    WriteOutput(run, record, length);
  } else {
    format.StartRecord(run);
    // The null map, when the record's offset leaves room for it.
    const BYTE *nulls = nullptr;
    size_t offset = 0;
    if (nullMap) {
      const size_t at = record[0] | (static_cast<size_t>(record[1]) << 8);
      if (at + static_cast<size_t>(run.FieldCount) <= kCapacity) nulls = record + at;
      offset = 2;
    }
    for (int i = 0; i < run.FieldCount; ++i) {
      const FieldTemplate &field = run.Fields[i];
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
      if (i > 0) format.BetweenFields(run);
      if (printing && i > 0 && run.OutputPrinter) run.OutputPrinter->PadToField(i);
      format.WriteField(run, field, value);
      offset += hostLength;
    }
    if (printing) return run.OutputPrinter && run.OutputPrinter->PrintLine();
    format.EndRecord(run);
  }
  if (EndRecord(run, run.RecordBytes) < 0) {
    run.IoStatus = -1;
    return false;
  }
  return true;
}

WORD ReceiveRecords(TransferRun &run, HWND window, RecordFormat format) {
  PrepareRecordConversion(run);
  run.Calls.Conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
  for (;;) {
    if (run.IoStatus == -1) return 0;
    DispatchPendingMessages();
    if (run.Cancelled) return 0;
    const WORD rc = run.Host->Call(window, TF_GET_RECORDS, &run.Calls);
    if (rc != 0) return rc;
    if (run.BytesSinceUpdate >= kStatsRefreshBytes) {
      run.BytesSinceUpdate = 0;
      StatsRefresh(run, window);
    }
    const size_t length = run.Calls.ReturnLength;
    const int64_t received = format == RecordFormat::NullMap ? run.HostRecordLength : static_cast<int64_t>(length);
    run.BytesTransferred += received;
    run.BytesSinceUpdate += received;
    if (run.OutputDevice != RunOutput::None) {
      BYTE *record = reinterpret_cast<BYTE *>(run.Calls.ReturnAddress ? run.Calls.ReturnAddress : run.RequestBuffer);
      const bool committed = ConvertRecord(run, record, length, format);
      ++run.RecordsTransferred;
      if (!committed) return 0;
    } else {
      ++run.RecordsTransferred;
    }
  }
}

}  // namespace tarn::program
