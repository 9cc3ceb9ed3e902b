// Writing PC file description files.
#include "fdf_writer.h"

#include <cstdio>

#include "field_table.h"
#include "output_sink.h"
#include "pc_charset.h"
#include "pc_file.h"
#include "program_state.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

// Turns the field table, options and table settings of a transfer run into a description text and
// writes it to the request's file. WriteFdf builds the whole text through FdfText before it
// creates the file, so the field table must already hold its PC types and lengths. DefaultFdfName
// supplies a file name from the PC file's name and must run before WriteFdf if the request has
// none.
std::string FdfText(TransferRun &run, char pcFileType) {
  std::string text = "PCFDF\r\nPCFT ";
  text += pcFileType;
  text += "\r\n";
  char line[128];
  if (OptionsSupported) {
    const TransferOptions &o = run.Options;
    std::snprintf(line, sizeof line, "PCFO %d,%d,%d,%d,%d\r\n", o.TimeFormat, o.TimeSeparator, o.DateFormat,
                  o.DateSeparator, o.DecimalSeparator);
    text += line;
  }
  if (IsTableFileType(pcFileType)) {
    const TableOptions &t = run.Request.Table;
    std::snprintf(line, sizeof line, "PCFS %c%c%c\r\n", t.HeadingRow, t.Separator, t.Encoding);
    text += line;
  }
  for (int i = 0; i < run.FieldCount; ++i) {
    const FieldTemplate &field = run.Fields[i];
    // Name and type go through the line buffer first because only this part needs the OEM
    // conversion, which works in place on n bytes.
    int n = std::snprintf(line, sizeof line, "PCFL %s %u ", field.Name, static_cast<unsigned>(field.PcDataType));
    AnsiToOemBytes(reinterpret_cast<uint8_t *>(line), static_cast<size_t>(n));
    text.append(line, static_cast<size_t>(n));
    const BYTE type = field.HostDataType;
    const bool numeric = type == TF_HOST_BINARY || type == TF_HOST_ZONED || type == TF_HOST_PACKED;
    // A numeric field of PC length 9 and scale 2 gives "9/2"; with scale 0, or for BASIC random,
    // the length stands alone.
    if (numeric && field.Scale != 0 && pcFileType != kPcFileBasicRandom)
      n = std::snprintf(line, sizeof line, "%u/%d\r\n", static_cast<unsigned>(field.PcLength),
                        static_cast<int>(field.Scale));
    else
      n = std::snprintf(line, sizeof line, "%u\r\n", static_cast<unsigned>(field.PcLength));
    text.append(line, static_cast<size_t>(n));
  }
  text += '\x1A';
  return text;
}

bool WriteFdf(TransferRun &run) {
  const std::string text = FdfText(run, run.Request.PcFileType);
  const PcFileHandle file = PcFileCreate(run.Request.FdfFile.c_str(), &run.LastFileError);
  if (file == kNoFile) return false;
  const bool written =
      PcFileWrite(file, text.data(), text.size(), &run.LastFileError) == static_cast<long>(text.size());
  // Closed even after a failed write, so the handle is released on both paths.
  const bool closed = PcFileClose(file, &run.LastFileError);
  return written && closed;
}

std::string DefaultFdfNameFor(const std::string &pcFile) {
  const size_t component = pcFile.find_last_of("\\/:");
  const size_t point = pcFile.rfind('.');
  std::string name = pcFile;
  // "C:\A.B\DATA" keeps its point, which lies before the last backslash, and becomes
  // "C:\A.B\DATA.FDF".
  if (point != std::string::npos && (component == std::string::npos || point > component)) name.erase(point);
  name += ".FDF";
  return name.size() <= kMaxPathLength ? name : std::string();
}

void DefaultFdfName(TransferRequest &request) {
  if (!request.PcFile.empty() && request.FdfFile.empty()) request.FdfFile = DefaultFdfNameFor(request.PcFile);
}

}  // namespace tarn::program
