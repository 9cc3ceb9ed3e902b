// The upload's PC file reader.
#include "pc_readers.h"

#include <cinttypes>
#include <cstdio>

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

int ReadPcByte(PcReader &reader, BYTE *byte) {
  if (reader.Position >= reader.Fill) {
    const long n = PcFileRead(reader.File, reader.Buffer, sizeof reader.Buffer);
    if (n <= 0) return n < 0 ? -1 : 0;
    reader.Fill = static_cast<size_t>(n);
    reader.Position = 0;
  }
  *byte = reader.Buffer[reader.Position++];
  return 1;
}

int ReadPcLine(TransferRun &run, PcReader &reader, char *buffer, size_t maximum) {
  size_t stored = 0;
  bool storedCtrlZ = false;  // the last byte stored is the Ctrl-Z last read
  for (;;) {
    BYTE b;
    const int got = ReadPcByte(reader, &b);
    if (got < 0) {
      buffer[stored] = '\0';
      return -1;
    }
    if (got == 0) {
      // A final Ctrl-Z ends the file, it is not data. Only a stored one is
      // taken back: when the line was cut, it was never stored.
      if (reader.Previous == kCtrlZ && storedCtrlZ) --stored;
      reader.EndOfFile = true;
      break;
    }
    ++run.BytesTransferred;
    ++run.BytesSinceUpdate;
    const int previous = reader.Previous;
    reader.Previous = b;
    if (b == kCr) break;
    if (b == kLf && previous == kCr) continue;
    storedCtrlZ = false;
    if (stored < maximum) {
      buffer[stored++] = static_cast<char>(b);
      storedCtrlZ = b == kCtrlZ;
    }
  }
  buffer[stored] = '\0';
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
