// The DIF header check and the DIF error message.
#include "dif_reader.h"

#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"
#include "transfer_run.h"

namespace tarn::program {

namespace {

// Checks the opening lines of a DIF file and reports format errors to the user. CheckDifHeader
// reads one line after another into the caller's buffer and tests each with DifKeyword, which
// folds case through this function. It leaves the reader just behind the first "-1,0", so the
// record loop goes on from there. ShowDifError turns a code and a position into the message.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool DifKeyword(const char *line, const char *keyword, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Comparing before the end test makes a line shorter than the keyword fail at its own NUL, so
    // nothing behind it is read.
    if (Upper(line[i]) != Upper(keyword[i])) return false;
    if (keyword[i] == '\0') return true;
  }
  return true;
}

int CheckDifHeader(TransferRun &run, PcReader &reader, char *line, size_t maximum, int64_t *tuples) {
  if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
  if (!DifKeyword(line, "TABLE", 5)) return kDifNoTable;
  if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
  if (!DifKeyword(line, "0,1", 3)) return kDifNoVersion;
  if (ReadPcLine(run, reader, line, maximum) < 0) return -1;  // the title

  // Items of three lines (keyword, number, string) up to DATA. The end of
  // the file ends the scan: reading on would only find empty lines.
  bool tuplesSeen = false;
  while (!reader.EndOfFile) {
    if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
    // Both answers are kept now, since the next read overwrites `line`. Six characters take in the
    // NUL of "DATA", so "DATA1" does not match.
    const bool data = DifKeyword(line, "DATA", 6);
    const bool count = DifKeyword(line, "TUPLES", 6);
    // A DATA line that is itself the last line still goes on to the checks below.
    if (reader.EndOfFile && !data) break;
    if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
    if (count) {
      *tuples = line[0] != '\0' && line[1] != '\0' ? std::strtoll(line + 2, nullptr, 10) : 0;
      tuplesSeen = true;
    }
    if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
    if (data) break;
  }
  if (!tuplesSeen) return kDifNoTuples;
  if (ReadPcLine(run, reader, line, maximum) < 0) return -1;
  if (!DifKeyword(line, "-1,0", 4)) return kDifNoDataStart;
  return 0;
}

void ShowDifError(const TransferRun &run, HWND window, int code, int64_t record, const char *field) {
  char text[2 * TARN_TEXT_BUFFER_SIZE + 64];
  // A long may have 32 bits, so record 3,000,000,000 is shown as 2147483647.
  const long shown = record > 0x7FFFFFFF ? 0x7FFFFFFFL : static_cast<long>(record);
  FormatText<IDS_DIF_INVALID>(text, sizeof text, run.Request.PcFile.c_str(), static_cast<unsigned>(code), shown, field);
  ShowMessage(window, text, kProgramTitle, MB_OKCANCEL | MB_ICONINFORMATION);
}

}  // namespace tarn::program
