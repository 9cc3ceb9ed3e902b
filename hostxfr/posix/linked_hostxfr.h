// HOSTXFR's engine linked into a native program: what the program sets.
#ifndef TARN_HOSTXFR_POSIX_LINKED_HOSTXFR_H
#define TARN_HOSTXFR_POSIX_LINKED_HOSTXFR_H

namespace tarn::hostxfr {

// The step traces go to standard error, a line each, while on ([FTS]
// TraceSteps=Yes, as HOSTXFR.DLL writes them to the debug output); off at
// start.
void WriteStepTraces(bool on);

}  // namespace tarn::hostxfr

#endif
