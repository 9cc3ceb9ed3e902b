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

extern "C" void OnInterrupt(int signal) {
  InterruptSignal = signal;
  std::signal(signal, SIG_DFL);
}

}  // namespace

void CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return InterruptSignal != 0; }

// Nothing to pump: the one event that can arrive is an interrupt, which
// cancels the transfer as the progress dialog's Cancel does.
void DispatchPendingMessages() {
  if (InterruptSignal != 0) TransferCancelled = true;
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
