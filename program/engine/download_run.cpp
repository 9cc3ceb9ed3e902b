// The download run.
#include "download_run.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "fdf_writer.h"
#include "field_table.h"
#include "host_statements.h"
#include "messages.h"
#include "output_sink.h"
#include "pc_file.h"
#include "print_output.h"
#include "program_state.h"
#include "progress_stats.h"
#include "record_writer.h"
#include "resource_ids.h"
#include "run_ui.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

bool IsNullDevice(const std::string &path) {
  auto equals = [&path](const char *name) {
    const size_t n = std::strlen(name);
    if (path.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      const char c = path[i] >= 'a' && path[i] <= 'z' ? static_cast<char>(path[i] - 'a' + 'A') : path[i];
      if (c != name[i]) return false;
    }
    return true;
  };
  return equals("NUL") || equals("NUL:");
}

namespace {

void Caption(char *out, size_t size, unsigned number) { std::snprintf(out, size, "%s", LoadText(number)); }

void CloseTransfer(TransferRun &run, HWND dialog) { run.Host->Call(dialog, TF_CLOSE_TRANSFER, &run.Calls); }

// One piece of the header committed, and written out when asked.
bool HeaderPart(TransferRun &run, const char *text, bool flush) {
  WriteOutput(run, text);
  if (EndRecord(run, run.RecordBytes) < 0) return false;
  return !flush || FlushOutput(run) >= 0;
}

// The count pass: the sum of the count records' first four bytes.
// A count record shorter than four bytes leaves the count unknown.
void CountRecords(TransferRun &run, HWND dialog) {
  run.Calls.Conversion = TF_CONV_NONE;
  int64_t count = 0;
  bool known = true;
  while (run.Host->Call(dialog, TF_GET_RECORDS, &run.Calls) == 0) {
    if (run.Calls.ReturnLength < 4) {
      known = false;
      break;
    }
    const BYTE *r =
        reinterpret_cast<const BYTE *>(run.Calls.ReturnAddress ? run.Calls.ReturnAddress : run.RequestBuffer);
    const uint32_t u = (static_cast<uint32_t>(r[0]) << 24) | (static_cast<uint32_t>(r[1]) << 16) |
                       (static_cast<uint32_t>(r[2]) << 8) | r[3];
    count += static_cast<int32_t>(u);
  }
  CloseTransfer(run, dialog);
  run.RecordCount = known ? count : -1;
}

// A record that does not fit the buffers is refused before the first record.
bool RecordFits(TransferRun &run, HWND dialog, RecordFormat format) {
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  if (MaxReceivedRecordLength(run, format) > TF_REQUEST_BUFFER_SIZE) {
    std::snprintf(text, sizeof text, "%s", LoadText(kRecordExceedsRequestBufferText));
  } else if (run.OutputDevice == RunOutput::Disk &&
             (!run.IoBuffer || run.PcRecordLength > static_cast<long>(run.IoBufferSize))) {
    FormatText<IDS_RECORD_EXCEEDS_BUFFER>(text, sizeof text, run.Request.PcFile.c_str(),
                                          ShownNumber(run.PcRecordLength),
                                          ShownNumber(static_cast<int64_t>(run.IoBufferSize)));
  } else {
    return true;
  }
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// The questions about the output file, asked before anything is written:
// replace the existing file, go on with little disk space. False when the
// user refused.
bool ConfirmOutputFile(const TransferRun &run, HWND dialog, int64_t required) {
  const TransferRequest &request = run.Request;
  if (request.ReplaceFile == kNo && PcFileExists(request.PcFile.c_str())) {
    char text[2 * TARN_TEXT_BUFFER_SIZE];
    char caption[TARN_TEXT_BUFFER_SIZE + 1];
    FormatText<IDS_REPLACE_OUTPUT_FILE>(text, sizeof text, request.PcFile.c_str());
    Caption(caption, sizeof caption, IDS_WARNING);
    if (ShowMessage(dialog, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) return false;
  }
  return CheckDiskSpace(run, dialog, FreeDiskBytes(request.PcFile.c_str()), required);
}

// The trailer: end-of-file byte, or the DIF tuple count and end of data.
void WriteTrailer(TransferRun &run, long tupleCountPosition) {
  const PcFileLayout &layout = run.Format->Layout();
  if (layout.LinePerRecord) {
    WriteOutput(run, "\x1A", 1);
  } else if (layout.EntryPerField) {
    const long end = PcFileTell(run.OutputFile);
    char count[24];
    std::snprintf(count, sizeof count, "%-10" PRId64, run.RecordsTransferred + 1);
    int *error = &run.LastFileError;
    if (end < 0 || tupleCountPosition < 0 || PcFileSeek(run.OutputFile, tupleCountPosition, error) < 0 ||
        PcFileWrite(run.OutputFile, count, 10, error) != 10 || PcFileSeek(run.OutputFile, end, error) < 0) {
      run.IoStatus = -1;
      return;
    }
    WriteOutput(run, "-1,0\r\nEOD\r\n");
  }
  if (EndRecord(run, run.RecordBytes) >= 0) FlushOutput(run);
}

}  // namespace

bool CheckDiskSpace(const TransferRun &run, HWND window, uint64_t available, int64_t required) {
  if (required <= 0 || static_cast<uint64_t>(required) <= available || run.Settings.BatchMode) return true;
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  char caption[TARN_TEXT_BUFFER_SIZE + 1];
  FormatText<IDS_DISK_SPACE_LOW>(text, sizeof text, run.Request.PcFile.c_str(), ShownNumber(required),
                                 ShownNumber(static_cast<int64_t>(available > INT64_MAX ? INT64_MAX : available)));
  Caption(caption, sizeof caption, IDS_WARNING);
  return ShowMessage(window, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

long WriteDifHeader(TransferRun &run) {
  char text[64];
  if (!HeaderPart(run, "TABLE\r\n0,1\r\n\"\"\r\n", false)) return -1;
  std::snprintf(text, sizeof text, "VECTORS\r\n0,%-8d\r\n\"\"\r\n", run.FieldCount);
  if (!HeaderPart(run, text, false) || !HeaderPart(run, "TUPLES\r\n0,", true)) return -1;
  const long position = PcFileTell(run.OutputFile);
  if (position < 0) {
    run.IoStatus = -1;
    return -1;
  }
  if (!HeaderPart(run, "          \r\n\"\"\r\n", false) || !HeaderPart(run, "DATA\r\n0,0\r\n\"\"\r\n", false) ||
      !HeaderPart(run, "-1,0\r\nBOT\r\n", true))
    return -1;
  for (int i = 0; i < run.FieldCount; ++i) {
    std::snprintf(text, sizeof text, "1,0\r\n\"%s\"\r\n", run.Fields[i].Name);
    if (!HeaderPart(run, text, true)) return -1;
  }
  return position;
}

namespace {

// The run up to the closed output file: kRunCompleted when every record
// arrived and was written.
long ReceiveDownload(TransferRun &run, HWND dialog, PrintOutput *printer) {
  const TransferRequest &request = run.Request;
  StartRun(run);
  run.OutputPrinter = printer;

  // The run's own output device and PC file format; the request keeps its type.
  if (request.OutputDevice == kOutputPrinter) {
    run.OutputDevice = RunOutput::Print;
    run.Format = &PcFileFormatOf(kPcFileAsciiText);
  } else if (IsNullDevice(request.PcFile)) {
    run.OutputDevice = RunOutput::None;
    run.Format = &PcFileFormatOf(kPcFileNoConversion);
  } else {
    run.OutputDevice = RunOutput::Disk;
    run.Format = &PcFileFormatOf(request.PcFileType);
  }
  const bool disk = run.OutputDevice == RunOutput::Disk;

  // With GROUP BY the count statement would count the rows before grouping,
  // not the rows the data statement returns: the count stays unknown, as it
  // does when the host refuses the count statement. Any other failure of it
  // (the conversation, Cancel) ends the run, reported once.
  if (run.Settings.GetRecordCount && request.GroupBy.empty()) {
    WORD countCode = 0;
    if (OpenSelect(run, dialog, run.Format->Code(), StatementKind::Count, &run.Calls, &countCode))
      CountRecords(run, dialog);
    else if (!IsHostRefusal(countCode))
      return kRunNotCompleted;
  }
  if (!OpenSelect(run, dialog, run.Format->Code(), StatementKind::Data, &run.Calls)) return kRunNotCompleted;
  const RecordFormat format = OptionsSupported ? RecordFormat::NullMap : RecordFormat::Plain;
  if (!RecordFits(run, dialog, format)) {
    CloseTransfer(run, dialog);
    return kRunNotCompleted;
  }

  int64_t required = 0;
  if (run.RecordCount >= 0) {
    run.EstimatedBytes = run.HostRecordLength * run.RecordCount;
    required = run.PcRecordLength * run.RecordCount;
  }
  run.WritePosition = 0;

  if (disk && !ConfirmOutputFile(run, dialog, required)) {
    CloseTransfer(run, dialog);
    return kRunNotCompleted;
  }
  if (disk && request.SaveFdf == kYes && !WriteFdf(run)) {
    CloseTransfer(run, dialog);
    ReportFileError(dialog, IDS_ERROR_WRITING_FILE, request.FdfFile.c_str(), IDS_DOS_ERROR_BASE + run.LastFileError);
    return kRunNotCompleted;
  }
  if (run.OutputDevice == RunOutput::Print && (!run.OutputPrinter || !run.OutputPrinter->StartPrinting(dialog, run))) {
    CloseTransfer(run, dialog);
    return kRunNotCompleted;
  }
  if (disk && (run.OutputFile = PcFileCreate(request.PcFile.c_str(), &run.LastFileError)) == kNoFile) {
    CloseTransfer(run, dialog);
    return kRunFileError;
  }
  long tupleCountPosition = -1;
  if (disk && run.Format->Layout().EntryPerField) tupleCountPosition = WriteDifHeader(run);
  if (disk && !run.Format->StartFile(run)) run.IoStatus = -1;

  ShowStatusText(dialog, LoadText(IDS_RECEIVING_FILE));
  run.BytesSinceUpdate = 0;
  StatsStart(run, dialog);
  const WORD rc = ReceiveRecords(run, dialog, format);

  if (disk) {
    if (run.IoStatus != -1) FlushOutput(run);
    run.Format->EndFile(run);
    if (run.IoStatus != -1) WriteTrailer(run, tupleCountPosition);
  }
  CloseTransfer(run, dialog);
  StatsEnd(run, dialog);

  long result = run.IoStatus == -1 ? kRunFileError : kRunNotCompleted;
  if (run.OutputDevice == RunOutput::Print) run.OutputPrinter->EndPrinting();
  if (disk) {
    if (!PcFileClose(run.OutputFile, &run.LastFileError)) result = kRunFileError;
    run.OutputFile = kNoFile;
  }
  if (!run.Cancelled && rc == TF_RC_END_OF_DATA && result >= 0) result = kRunCompleted;
  return result;
}

// The files of a completed run take their names, the data file first: one
// that cannot be replaced leaves the earlier description with it.
long KeepOutputFiles(TransferRun &run, HWND dialog) {
  const TransferRequest &request = run.Request;
  if (run.OutputDevice != RunOutput::Disk) return kRunCompleted;
  if (!CommitStagedPcFile(request.PcFile.c_str(), &run.LastFileError)) return kRunFileError;
  if (request.SaveFdf == kYes && !CommitStagedPcFile(request.FdfFile.c_str(), &run.LastFileError)) {
    ReportFileError(dialog, IDS_ERROR_WRITING_FILE, request.FdfFile.c_str(), IDS_DOS_ERROR_BASE + run.LastFileError);
    return kRunNotCompleted;
  }
  return kRunCompleted;
}

}  // namespace

// What a run that fails or is cancelled wrote is removed: the user's
// earlier files stay as they were.
long RunDownload(TransferRun &run, HWND dialog, PrintOutput *printer) {
  long result = ReceiveDownload(run, dialog, printer);
  if (result == kRunCompleted) result = KeepOutputFiles(run, dialog);
  DiscardStagedPcFiles();
  if (result == kRunCompleted) {
    ShowStatusText(dialog, LoadText(IDS_FILE_RECEIVED));
    PlayCompletionTones();
    LogSummary(run);
    if (run.RecordsTransferred == 0)
      ShowMessage(dialog, LoadText(IDS_NO_RECORDS), kProgramTitle, MB_OK | MB_ICONINFORMATION);
  }
  return result;
}

}  // namespace tarn::program
