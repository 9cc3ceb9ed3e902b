// The upload run.
#include "upload_run.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "dif_reader.h"
#include "download_run.h"
#include "fdf_reader.h"
#include "field_table.h"
#include "host_statements.h"
#include "messages.h"
#include "output_sink.h"
#include "pc_file_format.h"
#include "pc_readers.h"
#include "program_state.h"
#include "progress_stats.h"
#include "record_builder.h"
#include "replace_statement.h"
#include "resource_ids.h"
#include "run_ui.h"
#include "table_upload.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Ends an open upload that is not to take effect: the conversation ends
// without the close that tells the host the data are complete, so the
// member stays as it was.
void AbandonTransfer(TransferRun &run, HWND dialog) { run.Host->Call(dialog, TF_END_CONVERSATION, &run.Calls); }

// Records of a fixed length: the PC file types that are not text.
bool FixedLength(char type) { return !PcFileFormatOf(type).Layout().Text; }

// DIF: entries in tuples, a header that counts them.
bool EntryPerField(char type) { return PcFileFormatOf(type).Layout().EntryPerField; }

// A record must fit the request buffer, and a line or PC record (with the
// line's NUL) the I/O buffer.
bool RecordFits(TransferRun &run, HWND dialog, RecordFormat format) {
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  if (MaxReceivedRecordLength(run, format) > TF_REQUEST_BUFFER_SIZE) {
    std::snprintf(text, sizeof text, "%s", LoadText(kRecordExceedsRequestBufferText));
  } else if (!run.IoBuffer || static_cast<size_t>(run.PcRecordLength) + 1 > run.IoBufferSize) {
    FormatText<IDS_RECORD_EXCEEDS_INPUT_BUFFER>(text, sizeof text, run.Request.PcFile.c_str(),
                                                ShownNumber(run.PcRecordLength + 1),
                                                ShownNumber(static_cast<int64_t>(run.IoBufferSize)));
  } else {
    return true;
  }
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Reads the next PC record into the input. False at the end of the data,
// on a read or format error (run.ReadStatus -1) and when the user stops at a
// short record.
bool ReadRecord(TransferRun &run, HWND dialog, UploadInput &input) {
  const char type = input.PcFileType;
  if (FixedLength(type)) {
    const size_t length = static_cast<size_t>(run.PcRecordLength);
    const long n = PcFileRead(run.Reader.File, input.Line, length);
    if (n < 0) {
      run.ReadStatus = -1;
      return false;
    }
    run.ReadStatus = static_cast<int>(n);
    if (n == 0) return false;
    run.BytesTransferred += n;
    run.BytesSinceUpdate += n;
    input.Length = length;
    input.Present = static_cast<size_t>(n);
    if (input.Present < length) {
      // The rest of a short record counts as absent.
      std::memset(input.Line + n, 0, length - input.Present);
      run.Reader.EndOfFile = true;
      if (ShowRecordWarning(run, dialog, IDS_FIELD_TOO_SHORT, "?") == IDCANCEL) {
        run.Cancelled = true;
        run.ReadStatus = 0;
        return false;
      }
    }
    return true;
  }
  const int n = ReadPcLine(run, run.Reader, input.Line, input.Capacity);
  if (n < 0) {
    run.ReadStatus = -1;
    return false;
  }
  run.ReadStatus = n;
  input.Length = static_cast<size_t>(n);
  input.Present = input.Length;
  if (EntryPerField(type)) {
    if (DifKeyword(input.Line, "EOD", 3)) {
      run.ReadStatus = 0;
      run.Reader.EndOfFile = true;
      return false;
    }
    if (!DifKeyword(input.Line, "BOT", 3)) {
      ShowDifError(run, dialog, kDifNoBot, run.RecordsTransferred + 1, "?");
      run.ReadStatus = -1;
      return false;
    }
    return true;
  }
  return !(n == 0 && run.Reader.EndOfFile);
}

// The record loop. Returns the code of the last TF_SEND_RECORDS (0 when
// all went well, or when the loop ended without a failing send).
WORD SendRecords(TransferRun &run, HWND dialog, char type, RecordFormat format, bool fromNul) {
  PrepareUploadConversion(run);
  UploadInput input;
  input.PcFileType = type;
  input.Format = format;
  input.Reader = &run.Reader;
  input.Line = reinterpret_cast<char *>(run.IoBuffer);
  input.Capacity = static_cast<size_t>(run.PcRecordLength);
  input.HeadingRow = EntryPerField(type);
  BYTE *record = reinterpret_cast<BYTE *>(run.RequestBuffer);

  for (;;) {
    BuiltRecord built;
    if (fromNul) {
      built.Length = BuildDefaultRecord(run, record, format);
      run.BytesTransferred += run.PcRecordLength;
      run.BytesSinceUpdate += run.PcRecordLength;
    } else {
      if (!ReadRecord(run, dialog, input)) return 0;
      built = BuildRecord(run, dialog, input, record);
      input.HeadingRow = false;
      if (built.DifError != 0) {
        if (built.DifError > 0) ShowDifError(run, dialog, built.DifError, run.RecordsTransferred + 1, built.Field);
        run.ReadStatus = -1;
        return 0;
      }
    }
    DispatchPendingMessages();
    if (run.Cancelled) return 0;
    if (const WORD rc = SendUploadRecord(run, dialog, format, built.Length, built.Send)) return rc;
  }
}

}  // namespace

WORD SendUploadRecord(TransferRun &run, HWND dialog, RecordFormat format, size_t length, bool send) {
  if (send) {
    run.Calls.Conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
    run.Calls.RequestLength = static_cast<WORD>(length);
    const WORD rc = run.Host->Call(dialog, TF_SEND_RECORDS, &run.Calls);
    if (rc != 0) return rc;
  }
  if (run.BytesSinceUpdate >= kStatsRefreshBytes) {
    run.BytesSinceUpdate = 0;
    StatsRefresh(run, dialog);
  }
  ++run.RecordsTransferred;
  return 0;
}

long RunUpload(TransferRun &run, HWND dialog) {
  const TransferRequest &request = run.Request;
  if (!SendOptions(run, dialog) || run.Cancelled) return kRunNotCompleted;

  ShowStatusText(dialog, LoadText(IDS_OPENING_HOST_FILE));
  StartRun(run);
  run.LengthsFromDescription = false;

  const bool fromNul = IsNullDevice(request.PcFile);
  const bool described = request.UseFdf == kYes;
  if (described && !ReadFdf(run, dialog)) {
    if (run.LastFileError != 0)
      ReportFileError(dialog, IDS_ERROR_READING_FILE, request.FdfFile.c_str(), IDS_DOS_ERROR_BASE + run.LastFileError);
    return kRunNotCompleted;
  }
  // From NUL nothing is read: without a description the field table is that
  // of no conversion. The request keeps its PC file type.
  const char type = fromNul && !described ? static_cast<char>(kPcFileNoConversion) : request.PcFileType;

  const std::string statement = BuildReplaceStatement(request, run.Fields, described ? run.FieldCount : 0, described);
  if (!PlaceStatement(run, dialog, statement, &run.Calls)) return kRunNotCompleted;
  const WORD opened = run.Host->Call(dialog, TF_OPEN_TRANSFER, &run.Calls);
  int hostFields = 0;
  if (opened == TF_RC_OK) {
    hostFields = run.Calls.ReturnLength;
  } else if (opened == TF_RC_HOST_WARNING) {
    hostFields = run.Calls.ReturnCodeSecond;
  } else {
    // Whether the host holds the statement open after a failed open is not
    // known here (a garbled reply): the upload is abandoned, never closed.
    AbandonTransfer(run, dialog);
    return kRunNotCompleted;
  }
  DispatchPendingMessages();
  if (run.Cancelled || (!described && !AllocateFieldTable(run, hostFields))) {
    AbandonTransfer(run, dialog);
    return kRunNotCompleted;
  }
  if (BuildFieldTable(run, dialog, &run.Calls, type) != 0 || run.Cancelled) {
    AbandonTransfer(run, dialog);
    return kRunNotCompleted;
  }
  // A spreadsheet file names its fields in its heading row.
  const bool table = IsTableFileType(type);
  if (!described && !table && !(run.FieldCount == 1 && run.Fields[0].HostDataType == TF_HOST_CHARACTER)) {
    ShowMessage(dialog, LoadText(IDS_FDF_REQUIRED), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    AbandonTransfer(run, dialog);
    return kRunNotCompleted;
  }
  const RecordFormat format = OptionsSupported ? RecordFormat::NullMap : RecordFormat::Plain;
  if (!RecordFits(run, dialog, format)) {
    AbandonTransfer(run, dialog);
    return kRunNotCompleted;
  }

  if (!fromNul) {
    const PcFileHandle file = PcFileOpenRead(request.PcFile.c_str(), &run.LastFileError);
    if (file == kNoFile) {
      AbandonTransfer(run, dialog);
      return kRunFileError;
    }
    StartReading(run.Reader, file);
    run.EstimatedBytes = PcFileSize(file);
    if (FixedLength(type) && run.PcRecordLength > 0 && run.EstimatedBytes >= 0)
      run.RecordCount = run.EstimatedBytes / run.PcRecordLength;
    if (EntryPerField(type)) {
      const int rc = CheckDifHeader(run, run.Reader, reinterpret_cast<char *>(run.IoBuffer),
                                    static_cast<size_t>(run.PcRecordLength), &run.RecordCount);
      if (rc > 0) ShowDifError(run, dialog, rc, 1, "?");
      if (rc != 0) run.ReadStatus = -1;
    }
  }
  WORD rc = 0;
  if (run.ReadStatus != -1) {
    ShowStatusText(dialog, LoadText(IDS_SENDING_FILE));
    StatsStart(run, dialog);
    rc = table && !fromNul ? SendTableRecords(run, dialog, format) : SendRecords(run, dialog, type, format, fromNul);
  }
  if (!fromNul) {
    PcFileClose(run.Reader.File);
    run.Reader.File = kNoFile;
  }
  // Only an upload that read its whole file (or, from NUL, ran until
  // Cancel) is closed as complete; the close sends the records the
  // provider still holds, and a host that refuses them has not taken the
  // file. Any other end abandons the upload.
  // Cancel counts up to here: the close sends the end of the data, after
  // which the host stores them and the run waits for its verdict.
  DispatchPendingMessages();
  const bool complete = run.ReadStatus != -1 && rc == 0 && (fromNul || !run.Cancelled);
  WORD closed = 0;
  if (complete) {
    run.UploadCommitting = true;
    Ui().EnableItem(dialog, IDC_ST_BUTTON, false);
    closed = run.Host->Call(dialog, TF_CLOSE_TRANSFER, &run.Calls);
    run.UploadCommitting = false;
  } else {
    AbandonTransfer(run, dialog);
  }
  StatsEnd(run, dialog);

  if (run.ReadStatus == -1) return kRunFileError;
  if (!complete || closed != 0) return kRunNotCompleted;
  ShowStatusText(dialog, LoadText(IDS_FILE_SENT));
  PlayCompletionTones();
  LogSummary(run);
  return kRunCompleted;
}

}  // namespace tarn::program
