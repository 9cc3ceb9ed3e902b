// The output sink of the download run.
#include "output_sink.h"

#include <cstring>

#include "field_table.h"
#include "print_output.h"
#include "program_state.h"

int64_t RecordsTransferred = 0;
int64_t BytesTransferred = 0;
int64_t BytesSinceUpdate = 0;
int64_t RecordCount = -1;
int64_t EstimatedBytes = -1;
int IoStatus = 0;
size_t LineEnd = 0;

RunOutput RunOutputDevice = RunOutput::Disk;
char RunPcFileType = '1';
PcFileHandle OutputFile = kNoFile;
int LastOpenError = 0;
CallBlock RunCallBlock;

size_t WritePosition = 0;
size_t RecordBytes = 0;

PrintOutput *Printer = nullptr;

namespace {

// Writes `count` bytes from the buffer start to the file; false on a short write.
bool WriteBuffer(size_t count) {
  const long written = PcFileWrite(OutputFile, IoBuffer, count);
  IoStatus = written == static_cast<long>(count) ? static_cast<int>(written) : -1;
  return IoStatus != -1;
}

// A record that does not fit behind the committed bytes: those are written
// first and the record moves to the buffer start. Only a record whose fields
// outgrow their PC lengths gets here; the buffer check before the first
// record keeps normal records within PcRecordLength.
void MakeRoom() {
  if (WritePosition == 0) return;
  WriteBuffer(WritePosition);
  std::memmove(IoBuffer, IoBuffer + WritePosition, RecordBytes);
  WritePosition = 0;
}

}  // namespace

void WriteOutput(const void *bytes, size_t count) {
  if (RunOutputDevice == RunOutput::Printer) {
    if (Printer) Printer->Write(static_cast<const char *>(bytes), count);
    return;
  }
  if (!IoBuffer) return;
  if (WritePosition + RecordBytes + count > IoBufferSize) {
    MakeRoom();
    // Whatever still does not fit the whole buffer is dropped.
    if (RecordBytes + count > IoBufferSize) count = IoBufferSize - RecordBytes;
  }
  uint8_t *at = IoBuffer + WritePosition + RecordBytes;
  if (bytes)
    std::memcpy(at, bytes, count);
  else
    std::memset(at, ' ', count);
  RecordBytes += count;
}

long EndRecord(size_t count) {
  WritePosition += count;
  RecordBytes = 0;
  if (WritePosition + static_cast<size_t>(PcRecordLength) > IoBufferSize) {
    if (FlushOutput() == -1) return -1;
  }
  return static_cast<long>(count);
}

long FlushOutput() {
  if (WritePosition == 0) return 0;
  const size_t used = WritePosition;
  WritePosition = 0;
  return WriteBuffer(used) ? static_cast<long>(used) : -1;
}
