// Checks before a transfer starts.
#include "start_checks.h"

#include <cstdio>

#include "download_run.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_run.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Separator codes that stand for a comma.
constexpr int kTimeSeparatorComma = 3;
constexpr int kDateSeparatorComma = 4;
constexpr int kDecimalSeparatorComma = 2;

// Returns false in every case, so a caller can show the reason and refuse the start in one return
// statement.
bool Refuse(HWND owner, unsigned text) {
  ShowMessage(owner, LoadText(text), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool KnownPcFileType(char type) {
  switch (type) {
    case kPcFileAsciiText:
    case kPcFileDosRandom:
    case kPcFileBasicSequential:
    case kPcFileBasicRandom:
    case kPcFileDif:
    case kPcFileNoConversion:
    case kPcFileDosRandomType2:
    case kPcFileCsv:
    case kPcFileWorkbook:
      return true;
    default:
      return false;
  }
}

// The PC file type counts where a PC file is read or written by it: a
// download to disk, an upload without a description (which names its own).
bool UsesRequestFileType(const TransferRequest &r) {
  // Tested before the direction: with the null device as PC file, the type code is ignored for
  // downloads and uploads alike.
  if (IsNullDevice(r.PcFile)) return false;
  // A download to another output device passes even with an unknown type code.
  if (r.Direction == Direction::Download) return r.OutputDevice == kOutputDisk;
  return r.UseFdf != kYes;
}

}  // namespace

bool CheckPcFileType(const TransferRun &run, HWND owner) {
  const TransferRequest &r = run.Request;
  if (!UsesRequestFileType(r) || KnownPcFileType(r.PcFileType)) return true;
  char text[TARN_TEXT_BUFFER_SIZE + 8];
  FormatText<IDS_BAD_PC_FILE_TYPE>(text, sizeof text, r.PcFileType);
  ShowMessage(owner, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool CheckBasicSeparators(const TransferRun &run, HWND owner) {
  const TransferOptions &o = run.Options;
  if (run.Request.PcFileType != kPcFileBasicSequential) return false;
  // The comma has a different code in each option, so the three constants can't be swapped: 3 is a
  // comma as TimeSeparator, but DateSeparator 3 passes and only 4 is refused there.
  if (o.TimeSeparator != kTimeSeparatorComma && o.DateSeparator != kDateSeparatorComma &&
      o.DecimalSeparator != kDecimalSeparatorComma)
    return false;
  ShowMessage(owner, LoadText(IDS_BASIC_COMMA_SEPARATORS), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool CheckTransferStart(const TransferRun &run, HWND owner) {
  const TransferRequest &r = run.Request;
  // The source is checked before the target, and the first name missing ends the check, so a
  // request lacking both gets one message.
  if (r.Direction == Direction::Download) {
    if (r.HostFile.empty()) return Refuse(owner, IDS_NEED_FROM_HOST_FILE);
    if (r.OutputDevice == kOutputDisk && r.PcFile.empty()) return Refuse(owner, IDS_NEED_TO_PC_FILE);
  } else {
    if (r.PcFile.empty()) return Refuse(owner, IDS_NEED_FROM_PC_FILE);
    if (r.HostFile.empty()) return Refuse(owner, IDS_NEED_TO_HOST_FILE);
  }
  // The two checks report in opposite senses: true lets the run go on in the first and stops it in
  // the second, hence the negation. The && skips the separator check once the type has been
  // refused, so one message at most appears.
  return CheckPcFileType(run, owner) && !CheckBasicSeparators(run, owner);
}

}  // namespace tarn::program
