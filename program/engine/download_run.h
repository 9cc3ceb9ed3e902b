// The download run: count pass, data statement, output file with its
// questions, DIF header, record loop, trailer, close and completion.
#ifndef TARN_PROGRAM_ENGINE_DOWNLOAD_RUN_H
#define TARN_PROGRAM_ENGINE_DOWNLOAD_RUN_H

#include <cstdint>
#include <string>

#include "tarn_wintypes.h"

namespace tarn::program {

class PrintOutput;
struct TransferRun;

// Results of a run.
constexpr long kRunCompleted = 1;
constexpr long kRunNotCompleted = 0;
constexpr long kRunFileError = -1;  // the caller reports "Error writing file %s:" for PcFile

// Text number of "Total length of record exceeds 4096 bytes.".
constexpr unsigned kRecordExceedsRequestBufferText = 8200;

// Runs the current download request inside the progress dialog, in `run`;
// a download to the printer prints on `printer` (none: the run ends quietly).
long RunDownload(TransferRun &run, HWND dialog, PrintOutput *printer);

// True for the DOS null device ("NUL" or "NUL:", any case).
bool IsNullDevice(const std::string &path);

// Asks whether to go on when the required bytes exceed the available ones
// for the PC file of `run` (never in batch mode). False when the user cancels.
bool CheckDiskSpace(const TransferRun &run, HWND window, uint64_t available, int64_t required);

// The DIF header of the current field table, through IoBuffer. The tuple
// count is left as ten blanks at the returned file position (-1 on a write error).
long WriteDifHeader(TransferRun &run);

}  // namespace tarn::program

#endif
