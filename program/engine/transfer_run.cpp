// The run in progress.
#include "transfer_run.h"

#include "program_state.h"

namespace tarn::program {

// Binds a run record by reference to the program-wide settings, buffers and cancel marks, so that
// a change made through the run reaches the whole program. StartRun then resets the per-run
// counters, cursors and file state, but leaves the field table and Cancelled as they were.
TransferRun::TransferRun(TransferRequest &request, TransferOptions &options)
    : Request(request),
      Options(options),
      Settings(program::Settings),
      MainWindow(program::MainWindow),
      IoBuffer(program::IoBuffer),
      IoBufferSize(program::IoBufferSize),
      RequestBuffer(program::RequestBuffer),
      Cancelled(TransferCancelled),
      UploadCommitting(program::UploadCommitting) {}

TransferRun CurrentRun(CurrentRequest, CurrentOptions);

void StartRun(TransferRun &run) {
  run.RecordsTransferred = run.BytesTransferred = run.BytesSinceUpdate = 0;
  run.RecordCount = run.EstimatedBytes = -1;
  run.DataWarnings = 0;
  run.OutputFile = kNoFile;
  run.LastFileError = 0;
  run.IoStatus = 0;
  run.LineEnd = run.WritePosition = run.RecordBytes = 0;
  run.ReadStatus = 0;
}

}  // namespace tarn::program
