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
void AbandonTransfer(HWND dialog) { CallTransferFunction(dialog, TF_END_CONVERSATION, &CurrentRun.Calls); }

// Records of a fixed length: the PC file types that are not text.
bool FixedLength(char type) { return !PcFileFormatOf(type).Layout().Text; }

// DIF: entries in tuples, a header that counts them.
bool EntryPerField(char type) { return PcFileFormatOf(type).Layout().EntryPerField; }

// A record must fit the request buffer, and a line or PC record (with the
// line's NUL) the I/O buffer.
bool RecordFits(HWND dialog, RecordFormat format) {
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  if (MaxReceivedRecordLength(format) > TF_REQUEST_BUFFER_SIZE) {
    std::snprintf(text, sizeof text, "%s", LoadText(kRecordExceedsRequestBufferText));
  } else if (!IoBuffer || static_cast<size_t>(CurrentRun.PcRecordLength) + 1 > IoBufferSize) {
    FormatText<IDS_RECORD_EXCEEDS_INPUT_BUFFER>(text, sizeof text, CurrentRequest.PcFile.c_str(),
                                                ShownNumber(CurrentRun.PcRecordLength + 1),
                                                ShownNumber(static_cast<int64_t>(IoBufferSize)));
  } else {
    return true;
  }
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Reads the next PC record into the input. False at the end of the data,
// on a read or format error (CurrentRun.ReadStatus -1) and when the user stops at a
// short record.
bool ReadRecord(HWND dialog, UploadInput &input) {
  const char type = input.PcFileType;
  if (FixedLength(type)) {
    const size_t length = static_cast<size_t>(CurrentRun.PcRecordLength);
    const long n = PcFileRead(CurrentRun.Reader.File, input.Line, length);
    if (n < 0) {
      CurrentRun.ReadStatus = -1;
      return false;
    }
    CurrentRun.ReadStatus = static_cast<int>(n);
    if (n == 0) return false;
    CurrentRun.BytesTransferred += n;
    CurrentRun.BytesSinceUpdate += n;
    input.Length = length;
    input.Present = static_cast<size_t>(n);
    if (input.Present < length) {
      // The rest of a short record counts as absent.
      std::memset(input.Line + n, 0, length - input.Present);
      CurrentRun.Reader.EndOfFile = true;
      if (ShowRecordWarning(dialog, IDS_FIELD_TOO_SHORT, "?") == IDCANCEL) {
        TransferCancelled = true;
        CurrentRun.ReadStatus = 0;
        return false;
      }
    }
    return true;
  }
  const int n = ReadPcLine(CurrentRun.Reader, input.Line, input.Capacity);
  if (n < 0) {
    CurrentRun.ReadStatus = -1;
    return false;
  }
  CurrentRun.ReadStatus = n;
  input.Length = static_cast<size_t>(n);
  input.Present = input.Length;
  if (EntryPerField(type)) {
    if (DifKeyword(input.Line, "EOD", 3)) {
      CurrentRun.ReadStatus = 0;
      CurrentRun.Reader.EndOfFile = true;
      return false;
    }
    if (!DifKeyword(input.Line, "BOT", 3)) {
      ShowDifError(dialog, kDifNoBot, CurrentRun.RecordsTransferred + 1, "?");
      CurrentRun.ReadStatus = -1;
      return false;
    }
    return true;
  }
  return !(n == 0 && CurrentRun.Reader.EndOfFile);
}

// The record loop. Returns the code of the last TF_SEND_RECORDS (0 when
// all went well, or when the loop ended without a failing send).
WORD SendRecords(HWND dialog, char type, RecordFormat format, bool fromNul) {
  PrepareUploadConversion();
  UploadInput input;
  input.PcFileType = type;
  input.Format = format;
  input.Reader = &CurrentRun.Reader;
  input.Line = reinterpret_cast<char *>(IoBuffer);
  input.Capacity = static_cast<size_t>(CurrentRun.PcRecordLength);
  input.HeadingRow = EntryPerField(type);
  BYTE *record = reinterpret_cast<BYTE *>(RequestBuffer);

  for (;;) {
    BuiltRecord built;
    if (fromNul) {
      built.Length = BuildDefaultRecord(record, format);
      CurrentRun.BytesTransferred += CurrentRun.PcRecordLength;
      CurrentRun.BytesSinceUpdate += CurrentRun.PcRecordLength;
    } else {
      if (!ReadRecord(dialog, input)) return 0;
      built = BuildRecord(dialog, input, record);
      input.HeadingRow = false;
      if (built.DifError != 0) {
        if (built.DifError > 0) ShowDifError(dialog, built.DifError, CurrentRun.RecordsTransferred + 1, built.Field);
        CurrentRun.ReadStatus = -1;
        return 0;
      }
    }
    DispatchPendingMessages();
    if (TransferCancelled) return 0;
    if (const WORD rc = SendUploadRecord(dialog, format, built.Length, built.Send)) return rc;
  }
}

}  // namespace

WORD SendUploadRecord(HWND dialog, RecordFormat format, size_t length, bool send) {
  if (send) {
    CurrentRun.Calls.Conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
    CurrentRun.Calls.RequestLength = static_cast<WORD>(length);
    const WORD rc = CallTransferFunction(dialog, TF_SEND_RECORDS, &CurrentRun.Calls);
    if (rc != 0) return rc;
  }
  if (CurrentRun.BytesSinceUpdate >= kStatsRefreshBytes) {
    CurrentRun.BytesSinceUpdate = 0;
    StatsRefresh(dialog);
  }
  ++CurrentRun.RecordsTransferred;
  return 0;
}

long RunUpload(HWND dialog) {
  const TransferRequest &request = CurrentRequest;
  if (!SendOptions(dialog) || TransferCancelled) return kRunNotCompleted;

  ShowStatusText(dialog, LoadText(IDS_OPENING_HOST_FILE));
  StartRun();
  CurrentRun.LengthsFromDescription = false;

  const bool fromNul = IsNullDevice(request.PcFile);
  const bool described = request.UseFdf == kYes;
  if (described && !ReadFdf(dialog)) {
    if (CurrentRun.LastFileError != 0)
      ReportFileError(dialog, IDS_ERROR_READING_FILE, request.FdfFile.c_str(),
                      IDS_DOS_ERROR_BASE + CurrentRun.LastFileError);
    return kRunNotCompleted;
  }
  // From NUL nothing is read: without a description the field table is that
  // of no conversion. The request keeps its PC file type.
  const char type = fromNul && !described ? static_cast<char>(kPcFileNoConversion) : request.PcFileType;

  const std::string statement =
      BuildReplaceStatement(request, CurrentRun.Fields, described ? CurrentRun.FieldCount : 0, described);
  if (!PlaceStatement(dialog, statement, &CurrentRun.Calls)) return kRunNotCompleted;
  const WORD opened = CallTransferFunction(dialog, TF_OPEN_TRANSFER, &CurrentRun.Calls);
  int hostFields = 0;
  if (opened == TF_RC_OK) {
    hostFields = CurrentRun.Calls.ReturnLength;
  } else if (opened == TF_RC_HOST_WARNING) {
    hostFields = CurrentRun.Calls.ReturnCodeSecond;
  } else {
    // Whether the host holds the statement open after a failed open is not
    // known here (a garbled reply): the upload is abandoned, never closed.
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }
  DispatchPendingMessages();
  if (TransferCancelled || (!described && !AllocateFieldTable(hostFields))) {
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }
  if (BuildFieldTable(dialog, &CurrentRun.Calls, type) != 0 || TransferCancelled) {
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }
  // A spreadsheet file names its fields in its heading row.
  const bool table = IsTableFileType(type);
  if (!described && !table && !(CurrentRun.FieldCount == 1 && CurrentRun.Fields[0].HostDataType == TF_HOST_CHARACTER)) {
    ShowMessage(dialog, LoadText(IDS_FDF_REQUIRED), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }
  const RecordFormat format = OptionsSupported ? RecordFormat::NullMap : RecordFormat::Plain;
  if (!RecordFits(dialog, format)) {
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }

  if (!fromNul) {
    const PcFileHandle file = PcFileOpenRead(request.PcFile.c_str(), &CurrentRun.LastFileError);
    if (file == kNoFile) {
      AbandonTransfer(dialog);
      return kRunFileError;
    }
    StartReading(CurrentRun.Reader, file);
    CurrentRun.EstimatedBytes = PcFileSize(file);
    if (FixedLength(type) && CurrentRun.PcRecordLength > 0 && CurrentRun.EstimatedBytes >= 0)
      CurrentRun.RecordCount = CurrentRun.EstimatedBytes / CurrentRun.PcRecordLength;
    if (EntryPerField(type)) {
      const int rc = CheckDifHeader(CurrentRun.Reader, reinterpret_cast<char *>(IoBuffer),
                                    static_cast<size_t>(CurrentRun.PcRecordLength), &CurrentRun.RecordCount);
      if (rc > 0) ShowDifError(dialog, rc, 1, "?");
      if (rc != 0) CurrentRun.ReadStatus = -1;
    }
  }
  WORD rc = 0;
  if (CurrentRun.ReadStatus != -1) {
    ShowStatusText(dialog, LoadText(IDS_SENDING_FILE));
    StatsStart(dialog);
    rc = table && !fromNul ? SendTableRecords(dialog, format) : SendRecords(dialog, type, format, fromNul);
  }
  if (!fromNul) {
    PcFileClose(CurrentRun.Reader.File);
    CurrentRun.Reader.File = kNoFile;
  }
  // Only an upload that read its whole file (or, from NUL, ran until
  // Cancel) is closed as complete; the close sends the records the
  // provider still holds, and a host that refuses them has not taken the
  // file. Any other end abandons the upload.
  // Cancel counts up to here: the close sends the end of the data, after
  // which the host stores them and the run waits for its verdict.
  DispatchPendingMessages();
  const bool complete = CurrentRun.ReadStatus != -1 && rc == 0 && (fromNul || !TransferCancelled);
  WORD closed = 0;
  if (complete) {
    UploadCommitting = true;
    Ui().EnableItem(dialog, IDC_ST_BUTTON, false);
    closed = CallTransferFunction(dialog, TF_CLOSE_TRANSFER, &CurrentRun.Calls);
    UploadCommitting = false;
  } else {
    AbandonTransfer(dialog);
  }
  StatsEnd(dialog);

  if (CurrentRun.ReadStatus == -1) return kRunFileError;
  if (!complete || closed != 0) return kRunNotCompleted;
  ShowStatusText(dialog, LoadText(IDS_FILE_SENT));
  PlayCompletionTones();
  LogSummary();
  return kRunCompleted;
}

}  // namespace tarn::program
