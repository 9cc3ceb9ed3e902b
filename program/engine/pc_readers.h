// Reading the PC file of an upload: bytes through a 4096-byte read buffer,
// and text lines (ASCII text, BASIC sequential, DIF) made of them.
#ifndef TARN_PROGRAM_ENGINE_PC_READERS_H
#define TARN_PROGRAM_ENGINE_PC_READERS_H

#include <cstddef>

#include "pc_file.h"
#include "tarn_wintypes.h"

namespace tarn::program {

struct TransferRun;

constexpr size_t kPcReadBufferSize = 4096;

// The PC file being read and its read buffer.
struct PcReader {
  PcFileHandle File = kNoFile;
  BYTE Buffer[kPcReadBufferSize];
  size_t Fill = 0;      // bytes in Buffer
  size_t Position = 0;  // next byte to deliver
  int Previous = -1;    // the byte delivered last; -1 before the first
  bool EndOfFile = false;
};

// Starts reading `file` from its beginning.
void StartReading(PcReader &reader, PcFileHandle file);

// Up to `n` bytes of the file into `bytes`, the buffered ones first: the
// bytes delivered, 0 at the end of the file, -1 on a read error.
long ReadPcBytes(PcReader &reader, BYTE *bytes, size_t n);

// One line into `buffer` (room for maximum + 1 characters), without its CR
// and LF, NUL-terminated after at most `maximum` characters; the rest of a
// longer line is dropped. At the end of the file EndOfFile is set, and a
// final Ctrl-Z is not part of the line. Every byte read counts in
// run.BytesTransferred and run.BytesSinceUpdate. Returns the characters stored, or
// -1 on a read error.
int ReadPcLine(TransferRun &run, PcReader &reader, char *buffer, size_t maximum);

// Hexadecimal text of every PC file type, two digits a byte: the byte of
// the digits `high` and `low`, each one of "0123456789ABCDEF" (upper case
// only, as the host writes them). False for any other pair; the byte is
// then X'00' and the field gets warning 169.
bool HexPairValue(char high, char low, BYTE *value);

}  // namespace tarn::program

#endif
