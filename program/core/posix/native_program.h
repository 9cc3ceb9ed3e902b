// What the native front end adds to the POSIX platform services of the
// program: where messages go, interrupts, the record trace file.
#ifndef TARN_PROGRAM_CORE_POSIX_NATIVE_PROGRAM_H
#define TARN_PROGRAM_CORE_POSIX_NATIVE_PROGRAM_H

namespace tarn::program {

// Every message is answered OK: it goes to the log when the log is open, and
// to standard error (lines ending in "\n") unless the caller turns that off.
void EchoMessages(bool on);
// Called before each message goes to standard error (a progress line on the
// terminal makes room); nullptr for none.
void BeforeEachEcho(void (*prepare)());

// SIGINT and SIGTERM mark the run as interrupted; the next look at pending
// messages cancels the transfer in progress. A second signal ends the
// program at once.
void CatchInterrupts();
bool Interrupted();

// The record trace file "rectrace.fts" in the current folder; false with
// errno set when it cannot be created.
bool OpenRecordTrace();
void CloseRecordTrace();

}  // namespace tarn::program

#endif
