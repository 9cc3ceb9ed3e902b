// The POSIX side of the Transfer Function client: interrupts instead of a
// message pump, and the record trace file.
#include <csignal>
#include <cstdio>

#include "core_platform.h"
#include "native_program.h"
#include "program_state.h"
#include "transfer_client.h"

namespace tarn::program {

namespace {

volatile std::sig_atomic_t InterruptSignal = 0;
std::FILE *RecordTraceFile = nullptr;

// The handler stays: a second interrupt must not end the program in the
// middle of removing its temporary files or of an upload's verdict.
extern "C" void OnInterrupt(int signal) { InterruptSignal = signal; }

}  // namespace

void CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return InterruptSignal != 0; }

// Nothing to pump: the one event that can arrive is an interrupt, which
// cancels the transfer as the progress dialog's Cancel does, until an
// upload's data are complete.
void DispatchPendingMessages() {
  if (InterruptSignal != 0 && !UploadCommitting) TransferCancelled = true;
}

bool OpenRecordTrace() {
  RecordTraceFile = std::fopen("rectrace.fts", "wb");
  return RecordTraceFile != nullptr;
}

void CloseRecordTrace() {
  if (RecordTraceFile) std::fclose(RecordTraceFile);
  RecordTraceFile = nullptr;
}

bool AppendRecordTrace(const void *bytes, size_t count) {
  return RecordTraceFile && std::fwrite(bytes, 1, count, RecordTraceFile) == count;
}

}  // namespace tarn::program
