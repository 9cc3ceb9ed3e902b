// The state of the run in progress, a download or an upload, in one record:
// its field table, counters, output cursors, PC file and call block. A run
// starts with StartRun, which resets the counters, cursors and file state;
// the field table and the call block carry over, since the statement that
// built the table may still be open.
#ifndef TARN_PROGRAM_ENGINE_TRANSFER_RUN_H
#define TARN_PROGRAM_ENGINE_TRANSFER_RUN_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pc_file.h"
#include "pc_readers.h"
#include "program_state.h"
#include "progress_stats.h"
#include "tarn_wintypes.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "workbook_parts.h"

namespace tarn::program {

struct FieldTemplate;
class PcFileFormat;
class PrintOutput;

// Where a run's records go. Print: to the installed printer (Printer).
// None: the PC file is the DOS null device, the records are only received
// and counted.
enum class RunOutput { None, Print, Disk };

// What a PC file format keeps while it writes one file (a workbook's
// archive and strings).
struct PcFileFormatState {
  virtual ~PcFileFormatState() = default;
};

struct TransferRun {
  // A run of `request` with `options`, in the program's buffers and under
  // its cancel mark, with the settings the program started with.
  TransferRun(TransferRequest &request, TransferOptions &options);

  // The request the run carries out and the options it runs with.
  TransferRequest &Request;
  TransferOptions &Options;
  // The settings read at start-up; a trace switch turns off when its box is
  // refused.
  ProgramSettings &Settings;
  // The main window (0 until it exists): the owner of the boxes a run shows
  // outside its dialog.
  HWND &MainWindow;
  // The link of the run's Transfer Function calls: the program's client,
  // which the entry that starts the program sets.
  HostLink *Host = nullptr;

  // The PC file buffer of IoBufferSize bytes (null when it could not be
  // had), and the request buffer of the Transfer Function calls.
  uint8_t *&IoBuffer;
  size_t &IoBufferSize;
  char (&RequestBuffer)[TF_REQUEST_BUFFER_SIZE];
  // The program-wide cancel mark, cleared by every TF_OPEN_TRANSFER, and
  // the close of a complete upload under way, which Cancel no longer stops.
  bool &Cancelled;
  bool &UploadCommitting;

  // The table of the current statement.
  FieldTemplate *Fields = nullptr;
  int FieldCount = 0;
  // Sum of the host lengths, and the most bytes one record takes in the PC file.
  long HostRecordLength = 0;
  long PcRecordLength = 0;
  // PcLength of every entry came from a PC file description (uploads).
  bool LengthsFromDescription = false;

  // The counters are 64-bit so that long runs cannot overflow them.
  int64_t RecordsTransferred = 0;  // records received or sent so far
  int64_t BytesTransferred = 0;    // bytes received (and printed) or read so far
  int64_t BytesSinceUpdate = 0;    // bytes since the statistics were last refreshed
  int64_t RecordCount = -1;        // records announced by the count pass; -1 when not counted
  int64_t EstimatedBytes = -1;     // RecordCount * HostRecordLength; -1 when not counted
  int64_t DataWarnings = 0;        // messages about the data of a record or the PC file

  // The run's output: its device, and the format of the PC file type its
  // records are converted to (ASCII text when printing, no conversion for
  // the null device), chosen by RunDownload.
  RunOutput OutputDevice = RunOutput::Disk;
  const PcFileFormat *Format = nullptr;
  // The format's state from StartFile to EndFile, when it keeps one.
  std::unique_ptr<PcFileFormatState> FormatState;
  // The most rows a downloaded workbook's sheet takes, its heading row
  // among them (tests lower it). A download of more fails before it
  // writes the row beyond.
  unsigned long SheetRowLimit = kSheetRows;
  // The printer of a download to the printer, or nullptr.
  PrintOutput *OutputPrinter = nullptr;
  // The output file, and the DOS error code of the PC file operation
  // (open, write, positioning, close) that failed last; 0 after a
  // successful open.
  PcFileHandle OutputFile = kNoFile;
  int LastFileError = 0;
  int IoStatus = 0;    // -1 after a failed write; else the last write result
  size_t LineEnd = 0;  // ASCII text: where the current record's line is cut
  // IoBuffer use: committed bytes before WritePosition; RecordBytes of the
  // record being built after it.
  size_t WritePosition = 0;
  size_t RecordBytes = 0;

  // The upload's PC file and its read buffer, and its status: the length of
  // the last line or record read, 0 at the end of the data, -1 once the run
  // has failed on the PC file.
  PcReader Reader;
  int ReadStatus = 0;

  // The character table of the run (EBCDIC to the PC file's character set
  // for a download, PC character to EBCDIC for an upload, 0 where there is
  // no translation) and the decimal character, taken once per run.
  BYTE CharTable[256] = {};
  char DecimalChar = '.';
  // Upload: the EBCDIC blank of the table, and whether text 172 (data beyond
  // the last field) was shown, once per run.
  BYTE EbcdicBlank = 0x40;
  bool ExtraDataWarned = false;

  // The figures the progress dialog shows, from StatsStart on.
  TransferStatistics Stats;

  // The call block of the run's Transfer Function calls.
  CallBlock Calls{};
};

// The run of the program, on the program's request and options, which the
// windows that start runs hand on.
extern TransferRun CurrentRun;

// Resets the counters, the output cursors and the file state of `run` for
// a new run.
void StartRun(TransferRun &run);

}  // namespace tarn::program

#endif
