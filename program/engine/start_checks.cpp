// Checks before a transfer starts.
#include "start_checks.h"

#include "messages.h"
#include "resource_ids.h"
#include "transfer_request.h"

namespace {

// Separator codes that stand for a comma.
constexpr int kTimeSeparatorComma = 3;
constexpr int kDateSeparatorComma = 4;
constexpr int kDecimalSeparatorComma = 2;

bool Refuse(HWND owner, unsigned text) {
  ShowMessage(owner, LoadText(text), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace

bool CheckBasicSeparators(HWND owner) {
  const TransferOptions &o = CurrentOptions;
  if (CurrentRequest.PcFileType != kPcFileBasicSequential) return false;
  if (o.TimeSeparator != kTimeSeparatorComma && o.DateSeparator != kDateSeparatorComma &&
      o.DecimalSeparator != kDecimalSeparatorComma)
    return false;
  ShowMessage(owner, LoadText(IDS_BASIC_COMMA_SEPARATORS), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool CheckTransferStart(HWND owner) {
  const TransferRequest &r = CurrentRequest;
  if (r.Direction == Direction::Download) {
    if (r.HostFile.empty()) return Refuse(owner, IDS_NEED_FROM_HOST_FILE);
    if (r.OutputDevice == kOutputDisk && r.PcFile.empty()) return Refuse(owner, IDS_NEED_TO_PC_FILE);
  } else {
    if (r.PcFile.empty()) return Refuse(owner, IDS_NEED_FROM_PC_FILE);
    if (r.HostFile.empty()) return Refuse(owner, IDS_NEED_TO_HOST_FILE);
  }
  return !CheckBasicSeparators(owner);
}
