// The state of a download run and its output sink: every byte of a PC file
// passes through IoBuffer, which is written to the file in whole records.
#ifndef TARN_PROGRAM_ENGINE_OUTPUT_SINK_H
#define TARN_PROGRAM_ENGINE_OUTPUT_SINK_H

#include <cstddef>
#include <cstdint>

#include "pc_file.h"
#include "tarn_wintypes.h"
#include "transfer_client.h"

// Where a run's records go. None: the PC file is the DOS null device, the
// records are only received and counted.
enum class RunOutput { None, Printer, Disk };

// Run state, reset at the start of each run. The counters are 64-bit so
// that long runs cannot overflow them.
extern int64_t RecordsTransferred;  // records received so far
extern int64_t BytesTransferred;    // bytes received (and printed) so far
extern int64_t BytesSinceUpdate;    // bytes since the statistics were last refreshed
extern int64_t RecordCount;         // records announced by the count pass; -1 when not counted
extern int64_t EstimatedBytes;      // RecordCount * HostRecordLength; -1 when not counted
extern int IoStatus;                // -1 after a failed write; else the last write result
extern size_t LineEnd;              // ASCII text: where the current record's line is cut

// The run's output: its device, and the PC file type its records are
// converted to (ASCII text when printing, no conversion for the null device).
extern RunOutput RunOutputDevice;
extern char RunPcFileType;
// The output file, and the DOS error code of the last file open (0 after success).
extern PcFileHandle OutputFile;
extern int LastOpenError;
// The call block of the run's Transfer Function calls.
extern CallBlock RunCallBlock;

// IoBuffer use: committed bytes before WritePosition; RecordBytes of the
// record being built after it.
extern size_t WritePosition;
extern size_t RecordBytes;

// Appends count bytes to the current record (bytes == nullptr: blanks). The
// printer takes them into its print line instead.
void WriteOutput(const void *bytes, size_t count);
inline void WriteOutput(const char *text) {
  size_t n = 0;
  while (text[n]) ++n;
  WriteOutput(text, n);
}

// Commits count bytes of the current record; writes the buffer out when
// the next record might not fit. Returns count, or -1 on a write error.
long EndRecord(size_t count);

// Writes the committed part of IoBuffer to the output file in one write and
// rewinds it. Returns the bytes written, or -1 (IoStatus is then -1).
long FlushOutput();

#endif
