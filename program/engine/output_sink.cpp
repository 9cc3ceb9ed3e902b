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
bool WriteBuffer(size_t count) {
  const long written = PcFileWrite(CurrentRun.OutputFile, IoBuffer, count, &CurrentRun.LastFileError);
  CurrentRun.IoStatus = written == static_cast<long>(count) ? static_cast<int>(written) : -1;
  return CurrentRun.IoStatus != -1;
}

// A record that does not fit behind the committed bytes: those are written
// first and the record moves to the buffer start. Only a record whose fields
// outgrow their PC lengths gets here; the buffer check before the first
// record keeps normal records within CurrentRun.PcRecordLength.
void MakeRoom() {
  if (CurrentRun.WritePosition == 0) return;
  WriteBuffer(CurrentRun.WritePosition);
  std::memmove(IoBuffer, IoBuffer + CurrentRun.WritePosition, CurrentRun.RecordBytes);
  CurrentRun.WritePosition = 0;
}

}  // namespace

void WriteOutput(const void *bytes, size_t count) {
  if (CurrentRun.OutputDevice == RunOutput::Print) {
    if (Printer) Printer->Write(static_cast<const char *>(bytes), count);
    return;
  }
  if (!IoBuffer) return;
  if (CurrentRun.WritePosition + CurrentRun.RecordBytes + count > IoBufferSize) {
    MakeRoom();
    // Whatever still does not fit the whole buffer is dropped.
    if (CurrentRun.RecordBytes + count > IoBufferSize) count = IoBufferSize - CurrentRun.RecordBytes;
  }
  uint8_t *at = IoBuffer + CurrentRun.WritePosition + CurrentRun.RecordBytes;
  if (bytes)
    std::memcpy(at, bytes, count);
  else
    std::memset(at, ' ', count);
  CurrentRun.RecordBytes += count;
}

long EndRecord(size_t count) {
  CurrentRun.WritePosition += count;
  CurrentRun.RecordBytes = 0;
  if (CurrentRun.WritePosition + static_cast<size_t>(CurrentRun.PcRecordLength) > IoBufferSize) {
    if (FlushOutput() == -1) return -1;
  }
  return static_cast<long>(count);
}

long FlushOutput() {
  if (CurrentRun.WritePosition == 0) return 0;
  const size_t used = CurrentRun.WritePosition;
  CurrentRun.WritePosition = 0;
  return WriteBuffer(used) ? static_cast<long>(used) : -1;
}

}  // namespace tarn::program
