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

void CloseTransfer(HWND dialog) { CallTransferFunction(dialog, TF_CLOSE_TRANSFER, &CurrentRun.Calls); }

// One piece of the header committed, and written out when asked.
bool HeaderPart(const char *text, bool flush) {
  WriteOutput(text);
  if (EndRecord(CurrentRun.RecordBytes) < 0) return false;
  return !flush || FlushOutput() >= 0;
}

// The count pass: the sum of the count records' first four bytes.
// A count record shorter than four bytes leaves the count unknown.
void CountRecords(HWND dialog) {
  CurrentRun.Calls.Conversion = TF_CONV_NONE;
  int64_t count = 0;
  bool known = true;
  while (CallTransferFunction(dialog, TF_GET_RECORDS, &CurrentRun.Calls) == 0) {
    if (CurrentRun.Calls.ReturnLength < 4) {
      known = false;
      break;
    }
    const BYTE *r =
        reinterpret_cast<const BYTE *>(CurrentRun.Calls.ReturnAddress ? CurrentRun.Calls.ReturnAddress : RequestBuffer);
    const uint32_t u = (static_cast<uint32_t>(r[0]) << 24) | (static_cast<uint32_t>(r[1]) << 16) |
                       (static_cast<uint32_t>(r[2]) << 8) | r[3];
    count += static_cast<int32_t>(u);
  }
  CloseTransfer(dialog);
  CurrentRun.RecordCount = known ? count : -1;
}

// A record that does not fit the buffers is refused before the first record.
bool RecordFits(HWND dialog, RecordFormat format) {
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  if (MaxReceivedRecordLength(format) > TF_REQUEST_BUFFER_SIZE) {
    std::snprintf(text, sizeof text, "%s", LoadText(kRecordExceedsRequestBufferText));
  } else if (CurrentRun.OutputDevice == RunOutput::Disk &&
             (!IoBuffer || CurrentRun.PcRecordLength > static_cast<long>(IoBufferSize))) {
    FormatText<IDS_RECORD_EXCEEDS_BUFFER>(text, sizeof text, CurrentRequest.PcFile.c_str(),
                                          ShownNumber(CurrentRun.PcRecordLength),
                                          ShownNumber(static_cast<int64_t>(IoBufferSize)));
  } else {
    return true;
  }
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// The questions about the output file, asked before anything is written:
// replace the existing file, go on with little disk space. False when the
// user refused.
bool ConfirmOutputFile(HWND dialog, int64_t required) {
  const TransferRequest &request = CurrentRequest;
  if (request.ReplaceFile == kNo && PcFileExists(request.PcFile.c_str())) {
    char text[2 * TARN_TEXT_BUFFER_SIZE];
    char caption[TARN_TEXT_BUFFER_SIZE + 1];
    FormatText<IDS_REPLACE_OUTPUT_FILE>(text, sizeof text, request.PcFile.c_str());
    Caption(caption, sizeof caption, IDS_WARNING);
    if (ShowMessage(dialog, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) return false;
  }
  return CheckDiskSpace(dialog, FreeDiskBytes(request.PcFile.c_str()), required);
}

// The trailer: end-of-file byte, or the DIF tuple count and end of data.
void WriteTrailer(long tupleCountPosition) {
  const PcFileLayout &layout = CurrentRun.Format->Layout();
  if (layout.LinePerRecord) {
    WriteOutput("\x1A", 1);
  } else if (layout.EntryPerField) {
    const long end = PcFileTell(CurrentRun.OutputFile);
    char count[24];
    std::snprintf(count, sizeof count, "%-10" PRId64, CurrentRun.RecordsTransferred + 1);
    int *error = &CurrentRun.LastFileError;
    if (end < 0 || tupleCountPosition < 0 || PcFileSeek(CurrentRun.OutputFile, tupleCountPosition, error) < 0 ||
        PcFileWrite(CurrentRun.OutputFile, count, 10, error) != 10 ||
        PcFileSeek(CurrentRun.OutputFile, end, error) < 0) {
      CurrentRun.IoStatus = -1;
      return;
    }
    WriteOutput("-1,0\r\nEOD\r\n");
  }
  if (EndRecord(CurrentRun.RecordBytes) >= 0) FlushOutput();
}

}  // namespace

bool CheckDiskSpace(HWND window, uint64_t available, int64_t required) {
  if (required <= 0 || static_cast<uint64_t>(required) <= available || BatchMode) return true;
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  char caption[TARN_TEXT_BUFFER_SIZE + 1];
  FormatText<IDS_DISK_SPACE_LOW>(text, sizeof text, CurrentRequest.PcFile.c_str(), ShownNumber(required),
                                 ShownNumber(static_cast<int64_t>(available > INT64_MAX ? INT64_MAX : available)));
  Caption(caption, sizeof caption, IDS_WARNING);
  return ShowMessage(window, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

long WriteDifHeader() {
  char text[64];
  if (!HeaderPart("TABLE\r\n0,1\r\n\"\"\r\n", false)) return -1;
  std::snprintf(text, sizeof text, "VECTORS\r\n0,%-8d\r\n\"\"\r\n", CurrentRun.FieldCount);
  if (!HeaderPart(text, false) || !HeaderPart("TUPLES\r\n0,", true)) return -1;
  const long position = PcFileTell(CurrentRun.OutputFile);
  if (position < 0) {
    CurrentRun.IoStatus = -1;
    return -1;
  }
  if (!HeaderPart("          \r\n\"\"\r\n", false) || !HeaderPart("DATA\r\n0,0\r\n\"\"\r\n", false) ||
      !HeaderPart("-1,0\r\nBOT\r\n", true))
    return -1;
  for (int i = 0; i < CurrentRun.FieldCount; ++i) {
    std::snprintf(text, sizeof text, "1,0\r\n\"%s\"\r\n", CurrentRun.Fields[i].Name);
    if (!HeaderPart(text, true)) return -1;
  }
  return position;
}

namespace {

// The run up to the closed output file: kRunCompleted when every record
// arrived and was written.
long ReceiveDownload(HWND dialog) {
  const TransferRequest &request = CurrentRequest;
  StartRun();

  // The run's own output device and PC file format; the request keeps its type.
  if (request.OutputDevice == kOutputPrinter) {
    CurrentRun.OutputDevice = RunOutput::Print;
    CurrentRun.Format = &PcFileFormatOf(kPcFileAsciiText);
  } else if (IsNullDevice(request.PcFile)) {
    CurrentRun.OutputDevice = RunOutput::None;
    CurrentRun.Format = &PcFileFormatOf(kPcFileNoConversion);
  } else {
    CurrentRun.OutputDevice = RunOutput::Disk;
    CurrentRun.Format = &PcFileFormatOf(request.PcFileType);
  }
  const bool disk = CurrentRun.OutputDevice == RunOutput::Disk;

  // With GROUP BY the count statement would count the rows before grouping,
  // not the rows the data statement returns: the count stays unknown, as it
  // does when the host refuses the count statement. Any other failure of it
  // (the conversation, Cancel) ends the run, reported once.
  if (GetRecordCount && request.GroupBy.empty()) {
    WORD countCode = 0;
    if (OpenSelect(dialog, CurrentRun.Format->Code(), StatementKind::Count, &CurrentRun.Calls, &countCode))
      CountRecords(dialog);
    else if (!IsHostRefusal(countCode))
      return kRunNotCompleted;
  }
  if (!OpenSelect(dialog, CurrentRun.Format->Code(), StatementKind::Data, &CurrentRun.Calls)) return kRunNotCompleted;
  const RecordFormat format = OptionsSupported ? RecordFormat::NullMap : RecordFormat::Plain;
  if (!RecordFits(dialog, format)) {
    CloseTransfer(dialog);
    return kRunNotCompleted;
  }

  int64_t required = 0;
  if (CurrentRun.RecordCount >= 0) {
    CurrentRun.EstimatedBytes = CurrentRun.HostRecordLength * CurrentRun.RecordCount;
    required = CurrentRun.PcRecordLength * CurrentRun.RecordCount;
  }
  CurrentRun.WritePosition = 0;

  if (disk && !ConfirmOutputFile(dialog, required)) {
    CloseTransfer(dialog);
    return kRunNotCompleted;
  }
  if (disk && request.SaveFdf == kYes && !WriteFdf()) {
    CloseTransfer(dialog);
    ReportFileError(dialog, IDS_ERROR_WRITING_FILE, request.FdfFile.c_str(),
                    IDS_DOS_ERROR_BASE + CurrentRun.LastFileError);
    return kRunNotCompleted;
  }
  if (CurrentRun.OutputDevice == RunOutput::Print && (!Printer || !Printer->StartPrinting(dialog))) {
    CloseTransfer(dialog);
    return kRunNotCompleted;
  }
  if (disk && (CurrentRun.OutputFile = PcFileCreate(request.PcFile.c_str(), &CurrentRun.LastFileError)) == kNoFile) {
    CloseTransfer(dialog);
    return kRunFileError;
  }
  long tupleCountPosition = -1;
  if (disk && CurrentRun.Format->Layout().EntryPerField) tupleCountPosition = WriteDifHeader();
  if (disk && !CurrentRun.Format->StartFile()) CurrentRun.IoStatus = -1;

  ShowStatusText(dialog, LoadText(IDS_RECEIVING_FILE));
  CurrentRun.BytesSinceUpdate = 0;
  StatsStart(dialog);
  const WORD rc = ReceiveRecords(dialog, format);

  if (disk) {
    if (CurrentRun.IoStatus != -1) FlushOutput();
    CurrentRun.Format->EndFile();
    if (CurrentRun.IoStatus != -1) WriteTrailer(tupleCountPosition);
  }
  CloseTransfer(dialog);
  StatsEnd(dialog);

  long result = CurrentRun.IoStatus == -1 ? kRunFileError : kRunNotCompleted;
  if (CurrentRun.OutputDevice == RunOutput::Print) Printer->EndPrinting();
  if (disk) {
    if (!PcFileClose(CurrentRun.OutputFile, &CurrentRun.LastFileError)) result = kRunFileError;
    CurrentRun.OutputFile = kNoFile;
  }
  if (!TransferCancelled && rc == TF_RC_END_OF_DATA && result >= 0) result = kRunCompleted;
  return result;
}

// The files of a completed run take their names, the data file first: one
// that cannot be replaced leaves the earlier description with it.
long KeepOutputFiles(HWND dialog) {
  const TransferRequest &request = CurrentRequest;
  if (CurrentRun.OutputDevice != RunOutput::Disk) return kRunCompleted;
  if (!CommitStagedPcFile(request.PcFile.c_str(), &CurrentRun.LastFileError)) return kRunFileError;
  if (request.SaveFdf == kYes && !CommitStagedPcFile(request.FdfFile.c_str(), &CurrentRun.LastFileError)) {
    ReportFileError(dialog, IDS_ERROR_WRITING_FILE, request.FdfFile.c_str(),
                    IDS_DOS_ERROR_BASE + CurrentRun.LastFileError);
    return kRunNotCompleted;
  }
  return kRunCompleted;
}

}  // namespace

// What a run that fails or is cancelled wrote is removed: the user's
// earlier files stay as they were.
long RunDownload(HWND dialog) {
  long result = ReceiveDownload(dialog);
  if (result == kRunCompleted) result = KeepOutputFiles(dialog);
  DiscardStagedPcFiles();
  if (result == kRunCompleted) {
    ShowStatusText(dialog, LoadText(IDS_FILE_RECEIVED));
    PlayCompletionTones();
    LogSummary();
    if (CurrentRun.RecordsTransferred == 0)
      ShowMessage(dialog, LoadText(IDS_NO_RECORDS), kProgramTitle, MB_OK | MB_ICONINFORMATION);
  }
  return result;
}

}  // namespace tarn::program
