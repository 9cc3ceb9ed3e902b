// The upload's PC file reader.
#include "pc_readers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "hex_digits.h"
#include "messages.h"
#include "output_sink.h"
#include "program_state.h"

namespace tarn::program {

namespace {

constexpr BYTE kCr = 13;
constexpr BYTE kLf = 10;
constexpr BYTE kCtrlZ = 26;

// With TraceFileIO on, the line in a box of `owner`; Cancel turns the trace
// off.
void TraceLine(HWND owner, TransferRun &run, const char *line, int length) {
  char caption[80];
  std::snprintf(caption, sizeof caption, "Record Number %" PRId64 ", Record Length %u", run.RecordsTransferred + 1,
                static_cast<unsigned>(length));
  if (ShowMessage(owner, line, caption, MB_OKCANCEL) == IDCANCEL) run.Settings.TraceFileIO = false;
}

}  // namespace

void StartReading(PcReader &reader, PcFileHandle file) {
  reader.File = file;
  reader.Fill = reader.Position = 0;
  reader.Previous = -1;
  reader.EndOfFile = false;
}

long ReadPcBytes(PcReader &reader, BYTE *bytes, size_t n) {
  if (reader.Position >= reader.Fill) {
    const long got = PcFileRead(reader.File, reader.Buffer, sizeof reader.Buffer);
    if (got <= 0) return got < 0 ? -1 : 0;
    reader.Fill = static_cast<size_t>(got);
    reader.Position = 0;
  }
  const size_t available = reader.Fill - reader.Position;
  const size_t taken = n < available ? n : available;
  std::memcpy(bytes, reader.Buffer + reader.Position, taken);
  reader.Position += taken;
  return static_cast<long>(taken);
}

int ReadPcLine(TransferRun &run, PcReader &reader, char *buffer, size_t maximum) {
  size_t stored = 0;
  size_t read = 0;           // bytes taken from the file, CR and LF included
  bool storedCtrlZ = false;  // the last byte stored is the Ctrl-Z last read
  bool ended = false;        // the line's CR was read
  int result = 0;
  while (!ended) {
    if (reader.Position >= reader.Fill) {
      const long n = PcFileRead(reader.File, reader.Buffer, sizeof reader.Buffer);
      if (n < 0) {
        result = -1;
        break;
      }
      if (n == 0) {
        // A final Ctrl-Z ends the file, it is not data. Only a stored one is
        // taken back: when the line was cut, it was never stored.
        if (reader.Previous == kCtrlZ && storedCtrlZ) --stored;
        reader.EndOfFile = true;
        break;
      }
      reader.Fill = static_cast<size_t>(n);
      reader.Position = 0;
    }
    const BYTE *at = reader.Buffer + reader.Position;
    const size_t available = reader.Fill - reader.Position;
    // The LF of a CR LF pair that the previous line's CR ended.
    if (reader.Previous == kCr && at[0] == kLf) {
      reader.Previous = kLf;
      ++reader.Position;
      ++read;
      continue;
    }
    // The data up to the CR, or to the end of the buffer: a lone LF is data.
    const void *cr = std::memchr(at, kCr, available);
    const size_t data = cr ? static_cast<size_t>(static_cast<const BYTE *>(cr) - at) : available;
    if (data > 0) {
      const size_t room = maximum - stored;
      const size_t kept = data < room ? data : room;
      std::memcpy(buffer + stored, at, kept);
      stored += kept;
      storedCtrlZ = kept == data && at[data - 1] == kCtrlZ;
      reader.Previous = at[data - 1];
    }
    const size_t taken = cr ? data + 1 : data;
    if (cr) {
      reader.Previous = kCr;
      ended = true;
    }
    reader.Position += taken;
    read += taken;
  }
  run.BytesTransferred += static_cast<int64_t>(read);
  run.BytesSinceUpdate += static_cast<int64_t>(read);
  buffer[stored] = '\0';
  if (result < 0) return -1;
  const int length = static_cast<int>(stored);
  if (run.Settings.TraceFileIO) TraceLine(run.MainWindow, run, buffer, length);
  return length;
}

bool HexPairValue(char high, char low, BYTE *value) {
  const int h = HexDigitValue(high, HexLetters::Upper), l = HexDigitValue(low, HexLetters::Upper);
  *value = h >= 0 && l >= 0 ? static_cast<BYTE>(h * 16 + l) : 0;
  return h >= 0 && l >= 0;
}

}  // namespace tarn::program
