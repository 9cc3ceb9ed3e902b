// The upload run: the PC file description, the REPLACE statement, the field
// table from the host's templates, then the PC file read record by record,
// each record converted and handed to the host with TF_SEND_RECORDS.
#ifndef TARN_PROGRAM_ENGINE_UPLOAD_RUN_H
#define TARN_PROGRAM_ENGINE_UPLOAD_RUN_H

#include <cstddef>

#include "record_writer.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

// Runs the current upload request inside the progress dialog. Returns
// kRunCompleted (file sent), kRunNotCompleted (refused, cancelled, or a host
// error the Transfer Function client has reported) or kRunFileError (the PC
// file could not be opened or read, or is not a valid DIF file; the caller
// reports "Error reading file %s:" for PcFile).
long RunUpload(TransferRun &run, HWND dialog);

// After one PC record: sends its host record of `length` bytes in `format`
// (unless `send` is false: a heading row), refreshes the statistics and
// counts the record. Returns the code of the send, 0 when it succeeded.
WORD SendUploadRecord(TransferRun &run, HWND dialog, RecordFormat format, size_t length, bool send);

}  // namespace tarn::program

#endif
