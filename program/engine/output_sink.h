// The output sink of a download run: every byte of a PC file passes through
// IoBuffer, which is written to the file in whole records.
#ifndef TARN_PROGRAM_ENGINE_OUTPUT_SINK_H
#define TARN_PROGRAM_ENGINE_OUTPUT_SINK_H

#include <cstddef>
#include <cstdint>

#include "tarn_wintypes.h"
#include "transfer_run.h"

namespace tarn::program {

// Appends count bytes to the current record (bytes == nullptr: blanks). The
// printer takes them into its print line instead.
void WriteOutput(TransferRun &run, const void *bytes, size_t count);
inline void WriteOutput(TransferRun &run, const char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  WriteOutput(run, text, n);
}

// Commits count bytes of the current record; writes the buffer out when
// the next record might not fit. Returns count, or -1 on a write error.
long EndRecord(TransferRun &run, size_t count);

// Writes the committed part of IoBuffer to the output file in one write and
// rewinds it. Returns the bytes written, or -1 (run.IoStatus is then -1).
long FlushOutput(TransferRun &run);

}  // namespace tarn::program

#endif
