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
#include "pc_readers.h"
#include "program_state.h"
#include "progress_stats.h"
#include "record_builder.h"
#include "replace_statement.h"
#include "resource_ids.h"
#include "run_ui.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace {

// The PC file and its read buffer.
PcReader Reader;

// Run status: the length of the last line or record read, 0 at the end of
// the data, -1 once the run has failed on the PC file.
int RunStatus = 0;

// Ends an open upload that is not to take effect: the conversation ends
// without the close that tells the host the data are complete, so the
// member stays as it was.
void AbandonTransfer(HWND dialog) { CallTransferFunction(dialog, TF_END_CONVERSATION, &RunCallBlock); }

bool FixedLength(char type) {
  return type == kPcFileDosRandom || type == kPcFileBasicRandom || type == kPcFileNoConversion ||
         type == kPcFileDosRandomType2;
}

long ShownNumber(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<long>(value); }

// A record must fit the request buffer, and a line or PC record (with the
// line's NUL) the I/O buffer.
bool RecordFits(HWND dialog, RecordFormat format) {
  char text[2 * TARN_TEXT_BUFFER_SIZE];
  if (MaxReceivedRecordLength(format) > TF_REQUEST_BUFFER_SIZE) {
    std::snprintf(text, sizeof text, "%s", LoadText(kRecordExceedsRequestBufferText));
  } else if (!IoBuffer || static_cast<size_t>(PcRecordLength) + 1 > IoBufferSize) {
    char format[TARN_TEXT_BUFFER_SIZE + 1];
    std::snprintf(format, sizeof format, "%s", LoadText(IDS_RECORD_EXCEEDS_INPUT_BUFFER));
    std::snprintf(text, sizeof text, format, CurrentRequest.PcFile.c_str(), ShownNumber(PcRecordLength + 1),
                  ShownNumber(static_cast<int64_t>(IoBufferSize)));
  } else {
    return true;
  }
  ShowMessage(dialog, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Reads the next PC record into the input. False at the end of the data,
// on a read or format error (RunStatus -1) and when the user stops at a
// short record.
bool ReadRecord(HWND dialog, UploadInput &input) {
  const char type = input.PcFileType;
  if (FixedLength(type)) {
    const size_t length = static_cast<size_t>(PcRecordLength);
    const long n = PcFileRead(Reader.File, input.Line, length);
    if (n < 0) {
      RunStatus = -1;
      return false;
    }
    RunStatus = static_cast<int>(n);
    if (n == 0) return false;
    BytesTransferred += n;
    BytesSinceUpdate += n;
    input.Length = length;
    input.Present = static_cast<size_t>(n);
    if (input.Present < length) {
      // The rest of a short record counts as absent.
      std::memset(input.Line + n, 0, length - input.Present);
      Reader.EndOfFile = true;
      if (ShowRecordWarning(dialog, IDS_FIELD_TOO_SHORT, "?") == IDCANCEL) {
        TransferCancelled = true;
        RunStatus = 0;
        return false;
      }
    }
    return true;
  }
  const int n = ReadPcLine(Reader, input.Line, input.Capacity);
  if (n < 0) {
    RunStatus = -1;
    return false;
  }
  RunStatus = n;
  input.Length = static_cast<size_t>(n);
  input.Present = input.Length;
  if (type == kPcFileDif) {
    if (DifKeyword(input.Line, "EOD", 3)) {
      RunStatus = 0;
      Reader.EndOfFile = true;
      return false;
    }
    if (!DifKeyword(input.Line, "BOT", 3)) {
      ShowDifError(dialog, kDifNoBot, RecordsTransferred + 1, "?");
      RunStatus = -1;
      return false;
    }
    return true;
  }
  return !(n == 0 && Reader.EndOfFile);
}

// The record loop. Returns the code of the last TF_SEND_RECORDS (0 when
// all went well, or when the loop ended without a failing send).
WORD SendRecords(HWND dialog, char type, RecordFormat format, bool fromNul) {
  PrepareUploadConversion();
  UploadInput input;
  input.PcFileType = type;
  input.Format = format;
  input.Reader = &Reader;
  input.Line = reinterpret_cast<char *>(IoBuffer);
  input.Capacity = static_cast<size_t>(PcRecordLength);
  input.HeadingRow = type == kPcFileDif;
  const BYTE conversion = format == RecordFormat::NullMap ? TF_CONV_NULL_MAP : TF_CONV_NONE;
  BYTE *record = reinterpret_cast<BYTE *>(RequestBuffer);

  for (;;) {
    BuiltRecord built;
    if (fromNul) {
      built.Length = BuildDefaultRecord(record, format);
      BytesTransferred += PcRecordLength;
      BytesSinceUpdate += PcRecordLength;
    } else {
      if (!ReadRecord(dialog, input)) return 0;
      built = BuildRecord(dialog, input, record);
      input.HeadingRow = false;
      if (built.DifError != 0) {
        if (built.DifError > 0) ShowDifError(dialog, built.DifError, RecordsTransferred + 1, built.Field);
        RunStatus = -1;
        return 0;
      }
    }
    DispatchPendingMessages();
    if (TransferCancelled) return 0;
    if (built.Send) {
      RunCallBlock.Conversion = conversion;
      RunCallBlock.RequestLength = static_cast<WORD>(built.Length);
      const WORD rc = CallTransferFunction(dialog, TF_SEND_RECORDS, &RunCallBlock);
      if (rc != 0) return rc;
    }
    if (BytesSinceUpdate >= kStatsRefreshBytes) {
      BytesSinceUpdate = 0;
      StatsRefresh(dialog);
    }
    ++RecordsTransferred;
  }
}

}  // namespace

long RunUpload(HWND dialog) {
  const TransferRequest &request = CurrentRequest;
  if (!SendOptions(dialog) || TransferCancelled) return kRunNotCompleted;

  ShowStatusText(dialog, LoadText(IDS_OPENING_HOST_FILE));
  EstimatedBytes = RecordCount = -1;
  BytesTransferred = RecordsTransferred = BytesSinceUpdate = 0;
  RunStatus = 0;
  LengthsFromDescription = false;
  LastOpenError = 0;

  const bool fromNul = IsNullDevice(request.PcFile);
  const bool described = request.UseFdf == kYes;
  if (described && !ReadFdf(dialog)) {
    if (LastOpenError != 0)
      ReportFileError(dialog, IDS_ERROR_READING_FILE, request.FdfFile.c_str(), IDS_DOS_ERROR_BASE + LastOpenError);
    return kRunNotCompleted;
  }
  // From NUL nothing is read: without a description the field table is that
  // of no conversion. The request keeps its PC file type.
  const char type = fromNul && !described ? static_cast<char>(kPcFileNoConversion) : request.PcFileType;

  const std::string statement = BuildReplaceStatement(request, FieldTable, described ? FieldCount : 0, described);
  if (!PlaceStatement(dialog, statement, &RunCallBlock)) return kRunNotCompleted;
  const WORD opened = CallTransferFunction(dialog, TF_OPEN_TRANSFER, &RunCallBlock);
  int hostFields = 0;
  if (opened == TF_RC_OK) {
    hostFields = RunCallBlock.ReturnLength;
  } else if (opened == TF_RC_HOST_WARNING) {
    hostFields = RunCallBlock.ReturnCodeSecond;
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
  if (BuildFieldTable(dialog, &RunCallBlock, type) != 0 || TransferCancelled) {
    AbandonTransfer(dialog);
    return kRunNotCompleted;
  }
  if (!described && !(FieldCount == 1 && FieldTable[0].HostDataType == TF_HOST_CHARACTER)) {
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
    const PcFileHandle file = PcFileOpenRead(request.PcFile.c_str(), &LastOpenError);
    if (file == kNoFile) {
      AbandonTransfer(dialog);
      return kRunFileError;
    }
    StartReading(Reader, file);
    EstimatedBytes = PcFileSize(file);
    if (FixedLength(type) && PcRecordLength > 0 && EstimatedBytes >= 0) RecordCount = EstimatedBytes / PcRecordLength;
    if (type == kPcFileDif) {
      const int rc = CheckDifHeader(Reader, reinterpret_cast<char *>(IoBuffer), static_cast<size_t>(PcRecordLength),
                                    &RecordCount);
      if (rc > 0) ShowDifError(dialog, rc, 1, "?");
      if (rc != 0) RunStatus = -1;
    }
  }
  WORD rc = 0;
  if (RunStatus != -1) {
    ShowStatusText(dialog, LoadText(IDS_SENDING_FILE));
    StatsStart(dialog);
    rc = SendRecords(dialog, type, format, fromNul);
  }
  if (!fromNul) {
    PcFileClose(Reader.File);
    Reader.File = kNoFile;
  }
  // Only an upload that read its whole file (or, from NUL, ran until
  // Cancel) is closed as complete; the close sends the records the
  // provider still holds, and a host that refuses them has not taken the
  // file. Any other end abandons the upload.
  const bool complete = RunStatus != -1 && rc == 0 && (fromNul || !TransferCancelled);
  WORD closed = 0;
  if (complete)
    closed = CallTransferFunction(dialog, TF_CLOSE_TRANSFER, &RunCallBlock);
  else
    AbandonTransfer(dialog);
  StatsEnd(dialog);

  if (RunStatus == -1) return kRunFileError;
  if (!complete || closed != 0) return kRunNotCompleted;
  ShowStatusText(dialog, LoadText(IDS_FILE_SENT));
  PlayCompletionTones();
  LogSummary();
  return kRunCompleted;
}
