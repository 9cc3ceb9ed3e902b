// The run in progress.
#include "transfer_run.h"

namespace tarn::program {

TransferRun CurrentRun;

void StartRun() {
  CurrentRun.RecordsTransferred = CurrentRun.BytesTransferred = CurrentRun.BytesSinceUpdate = 0;
  CurrentRun.RecordCount = CurrentRun.EstimatedBytes = -1;
  CurrentRun.DataWarnings = 0;
  CurrentRun.OutputFile = kNoFile;
  CurrentRun.LastFileError = 0;
  CurrentRun.IoStatus = 0;
  CurrentRun.LineEnd = CurrentRun.WritePosition = CurrentRun.RecordBytes = 0;
  CurrentRun.ReadStatus = 0;
}

}  // namespace tarn::program
