// Reading and parsing PC file description files.
#include "fdf_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "field_table.h"
#include "intl_settings.h"
#include "messages.h"
#include "options_rules.h"
#include "output_sink.h"
#include "pc_charset.h"
#include "pc_file.h"
#include "program_state.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// The text of the last description read (file size + 1 bytes).
char *DescriptionText = nullptr;

// Longest part of an entry line that is examined; an entry's values and a
// field name (at most 29 characters) fit well within it.
constexpr size_t kEntryLineMax = 255;

// The line at `at` up to its CR LF (or the end of the text), at most
// kEntryLineMax characters, NUL-terminated.
void TakeLine(const char *at, char (&line)[kEntryLineMax + 1]) {
  size_t n = 0;
  while (n < kEntryLineMax && at[n] != '\0' && !(at[n] == '\r' && at[n + 1] == '\n')) {
    line[n] = at[n];
    ++n;
  }
  line[n] = '\0';
}

// The next line after a CR LF, from `from` on, that begins with the entry
// keyword given with its CR LF ("\r\nPCFL").
const char *FindEntry(const char *from, const char *pattern) {
  const char *found = std::strstr(from, pattern);
  return found ? found + 2 : nullptr;
}

void TraceField(HWND window, int number, const FieldTemplate &entry, bool &trace) {
  char text[256];
  std::snprintf(text, sizeof text, "Number\t= %d\r\nName\t= %s\r\nType\t= %u\r\nLength\t= %u\r\nScale\t= %d", number,
                entry.Name, static_cast<unsigned>(entry.PcDataType), static_cast<unsigned>(entry.PcLength),
                static_cast<int>(entry.Scale));
  if (ShowMessage(window, text, "Field Attributes", MB_OKCANCEL) == IDCANCEL) trace = false;
}

// One PCFL entry into `entry`: 0, or the message number of its error.
unsigned ReadFieldEntry(const char *at, FieldTemplate &entry) {
  char line[kEntryLineMax + 1];
  TakeLine(at, line);
  char name[kEntryLineMax + 1];
  unsigned type = 0;
  unsigned length = 0;
  int scale = 0;
  const int values = std::sscanf(line, "PCFL %255s %u %u/%d", name, &type, &length, &scale);
  // A name longer than the table's names is refused rather than cut: a cut
  // name would ask the host for another field.
  if (values < 3 || std::strlen(name) >= sizeof entry.Name) return IDS_FDF_PCFL_INVALID;
  std::memcpy(entry.Name, name, std::strlen(name) + 1);
  entry.PcDataType = static_cast<WORD>(type <= 0xFFFF ? type : 0);
  entry.PcLength = static_cast<WORD>(length <= 0xFFFF ? length : 0);
  if (values == 4) entry.Scale = static_cast<SHORT>(scale);
  return 0;
}

void ShowInvalid(const TransferRun &run, HWND window, unsigned code) {
  char text[3 * TARN_TEXT_BUFFER_SIZE];
  int n = FormatText<IDS_FDF_INVALID>(text, sizeof text, run.Request.FdfFile.c_str());
  if (code != 0 && n >= 0 && static_cast<size_t>(n) < sizeof text) {
    // The errors of a field definition name the field.
    const unsigned reason = code & 0xFF;
    if (reason == IDS_FDF_PCFL_INVALID || reason == IDS_FDF_PCFL_BAD_TYPE || reason == IDS_FDF_PCFL_BAD_LENGTH)
      FormatTextOf<IDS_FDF_PCFL_INVALID, IDS_FDF_PCFL_BAD_TYPE, IDS_FDF_PCFL_BAD_LENGTH>(
          reason, text + n, sizeof text - n, static_cast<int>(code >> 8));
    else
      std::snprintf(text + n, sizeof text - n, "%s", LoadText(reason));
  }
  ShowMessage(window, text, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

unsigned ParseFdfText(TransferRun &run, HWND window, const char *text, char intlDecimal) {
  if (std::strncmp(text, "PCFDF", 5) != 0) return FdfError(IDS_FDF_NO_PCFDF);
  const char *lineEnd = std::strstr(text, "\r\n");
  if (!lineEnd) return FdfError(IDS_FDF_NO_PCFT);
  const char *at = lineEnd + 2;
  if (std::strncmp(at, "PCFT", 4) != 0) return FdfError(IDS_FDF_NO_PCFT);
  char line[kEntryLineMax + 1];
  TakeLine(at, line);
  int fileType = 0;
  char letter = '\0';
  if (std::sscanf(line, "PCFT %c", &letter) == 1 && IsTableFileType(letter)) {
    run.Request.PcFileType = letter;
    // The spreadsheet options: heading row, separator and encoding codes.
    if (const char *table = FindEntry(at, "\r\nPCFS")) {
      char codes[4] = "";
      TakeLine(table, line);
      if (std::sscanf(line, "PCFS %3s", codes) == 1 && std::strlen(codes) == 3)
        run.Request.Table = {codes[0], codes[1], codes[2]};
    }
  } else {
    if (std::sscanf(line, "PCFT %d", &fileType) != 1) return FdfError(IDS_FDF_PCFT_NOT_NUMERIC);
    if (fileType < 1 || fileType > 8 || fileType == 7) return FdfError(IDS_FDF_PCFT_INVALID);
    run.Request.PcFileType = static_cast<char>('0' + fileType);
  }

  if (const char *options = FindEntry(at, "\r\nPCFO")) {
    at = options;
    TakeLine(at, line);
    TransferOptions &o = run.Options;
    int v[5];
    if (std::sscanf(line, "PCFO %d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
      return FdfError(IDS_FDF_PCFO_INVALID);
    o.TimeFormat = v[0];
    o.TimeSeparator = v[1];
    o.DateFormat = v[2];
    o.DateSeparator = v[3];
    o.DecimalSeparator = v[4];
    RecomputeDecimalChar(o, intlDecimal);
  }

  at = FindEntry(at, "\r\nPCFL");
  if (!at) return FdfError(IDS_FDF_NO_PCFL);
  int count = 0;
  for (; at && count < kFdfMaxFields; at = FindEntry(at, "\r\nPCFL")) {
    FieldTemplate &entry = run.Fields[count++];
    if (ReadFieldEntry(at, entry) != 0) return FdfError(IDS_FDF_PCFL_INVALID, count);
    if (run.Settings.TraceFDF) TraceField(window, count, entry, run.Settings.TraceFDF);
    if (entry.PcDataType < kPcText || entry.PcDataType > kPcHostPacked) return FdfError(IDS_FDF_PCFL_BAD_TYPE, count);
    if (entry.PcLength == 0) return FdfError(IDS_FDF_PCFL_BAD_LENGTH, count);
  }
  run.FieldCount = count;
  run.LengthsFromDescription = true;
  return 0;
}

unsigned ParseFdf(TransferRun &run, HWND window) {
  if (!DescriptionText || !run.Fields) return FdfError(IDS_FDF_NO_PCFDF);
  return ParseFdfText(run, window, DescriptionText, IntlDecimalChar());
}

bool ReadFdf(TransferRun &run, HWND window) {
  const TransferRequest &request = run.Request;
  run.LastFileError = 0;
  const PcFileHandle file = PcFileOpenRead(request.FdfFile.c_str(), &run.LastFileError);
  if (file == kNoFile) return false;
  const int64_t size = PcFileSize(file);
  if (size < 0 || size >= kFdfSizeLimit) {
    PcFileClose(file);
    if (size >= 0) ShowInvalid(run, window, 0);
    return false;
  }
  std::free(DescriptionText);
  DescriptionText = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
  if (!DescriptionText) {
    PcFileClose(file);
    ShowMessage(window, LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const long read = PcFileRead(file, DescriptionText, static_cast<size_t>(size));
  PcFileClose(file);
  if (read != static_cast<long>(size)) return false;
  DescriptionText[size] = '\0';
  OemToAnsiBytes(reinterpret_cast<uint8_t *>(DescriptionText), static_cast<size_t>(size));

  // Entries that are not read stay empty (the table is zero-filled).
  if (!AllocateFieldTable(run, kFdfMaxFields)) {
    ShowMessage(window, LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  run.FieldCount = 0;
  const unsigned code = ParseFdf(run, window);
  if (code != 0) {
    run.FieldCount = 0;
    ShowInvalid(run, window, code);
    return false;
  }
  return true;
}

}  // namespace tarn::program
