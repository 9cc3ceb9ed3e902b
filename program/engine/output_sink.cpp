// The output sink of the download run.
#include "output_sink.h"

#include <cstring>

#include "field_table.h"
#include "print_output.h"
#include "program_state.h"

namespace tarn::program {

PrintOutput *Printer = nullptr;

namespace {

// Writes `count` bytes from the buffer start to the file; false on a short write.
bool WriteBuffer(TransferRun &run, size_t count) {
  const long written = PcFileWrite(run.OutputFile, run.IoBuffer, count, &run.LastFileError);
  run.IoStatus = written == static_cast<long>(count) ? static_cast<int>(written) : -1;
  return run.IoStatus != -1;
}

// A record that does not fit behind the committed bytes: those are written
// first and the record moves to the buffer start. Only a record whose fields
// outgrow their PC lengths gets here; the buffer check before the first
// record keeps normal records within run.PcRecordLength.
void MakeRoom(TransferRun &run) {
  if (run.WritePosition == 0) return;
  WriteBuffer(run, run.WritePosition);
  std::memmove(run.IoBuffer, run.IoBuffer + run.WritePosition, run.RecordBytes);
  run.WritePosition = 0;
}

}  // namespace

void WriteOutput(TransferRun &run, const void *bytes, size_t count) {
  if (run.OutputDevice == RunOutput::Print) {
    if (run.OutputPrinter) run.OutputPrinter->Write(static_cast<const char *>(bytes), count);
    return;
  }
  if (!run.IoBuffer) return;
  if (run.WritePosition + run.RecordBytes + count > run.IoBufferSize) {
    MakeRoom(run);
    // Whatever still does not fit the whole buffer is dropped.
    if (run.RecordBytes + count > run.IoBufferSize) count = run.IoBufferSize - run.RecordBytes;
  }
  uint8_t *at = run.IoBuffer + run.WritePosition + run.RecordBytes;
  if (bytes)
    std::memcpy(at, bytes, count);
  else
    std::memset(at, ' ', count);
  run.RecordBytes += count;
}

long EndRecord(TransferRun &run, size_t count) {
  run.WritePosition += count;
  run.RecordBytes = 0;
  if (run.WritePosition + static_cast<size_t>(run.PcRecordLength) > run.IoBufferSize) {
    if (FlushOutput(run) == -1) return -1;
  }
  return static_cast<long>(count);
}

long FlushOutput(TransferRun &run) {
  if (run.WritePosition == 0) return 0;
  const size_t used = run.WritePosition;
  run.WritePosition = 0;
  return WriteBuffer(run, used) ? static_cast<long>(used) : -1;
}

}  // namespace tarn::program
