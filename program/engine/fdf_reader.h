// Reading PC file description files (.FDF) for uploads: the PC file type,
// the options entry and the field entries, which go into the field table
// with their names and PC lengths.
#ifndef TARN_PROGRAM_ENGINE_FDF_READER_H
#define TARN_PROGRAM_ENGINE_FDF_READER_H

#include <cstdint>

#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// Field entries read at most; further ones are ignored.
constexpr int kFdfMaxFields = 256;
// A description file must be smaller than this.
constexpr int64_t kFdfSizeLimit = 65535;

// Error code of a description text: the message number (101-109) in the
// low byte, and for 107-109 the field number (the first PCFL entry is 1)
// from bit 8 up.
constexpr unsigned FdfError(unsigned message, int field = 0) { return message | (static_cast<unsigned>(field) << 8); }

// Parses a NUL-terminated description text (ANSI) into the current request's
// PcFileType, the transfer options and the field table, which must have room
// for kFdfMaxFields entries. `intlDecimal` is the first character of the
// Windows decimal setting (0 when it has none), used by decimal separator
// code 3. Returns 0, or the error code. With the TraceFDF switch on, each
// field entry is shown in a box owned by `window`.
unsigned ParseFdfText(TransferRun &run, HWND window, const char *text, char intlDecimal);

// Parses the text of the last description read.
unsigned ParseFdf(TransferRun &run, HWND window);

// Reads and parses the request's FdfFile. False when it is not a valid
// description; the reason has been shown, except when the file could not
// be opened (run.LastFileError then holds the DOS error code; it is 0 in every
// other case) or not be read in full (no message).
bool ReadFdf(TransferRun &run, HWND window);

}  // namespace tarn::program

#endif
