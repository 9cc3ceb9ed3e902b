// The tracing build of HOSTXFR: every Transfer Function call is recorded
// before and after in the trace file of the Windows directory and passed
// unchanged to the real library. What it needs from the system (files, the
// router's table, the real library, the clock, pointer checks) comes
// through TraceSystem; the Windows build answers with the Win32 calls.
#ifndef TARN_PROVIDERS_HOSTXFR_TRACE_CALL_TRACER_H
#define TARN_PROVIDERS_HOSTXFR_TRACE_CALL_TRACER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "trace_format.h"
#include "transfer_function.h"

namespace tarn::trace {

// An open trace file; kNoFile when it could not be opened.
using TraceFileHandle = int;
constexpr TraceFileHandle kNoFile = -1;

struct TraceTime {
  uint32_t seconds = 0;
  uint16_t milliseconds = 0;
  int16_t minutesWest = 0;
  int16_t daylightSaving = 0;
};

class TraceSystem {
 public:
  virtual ~TraceSystem() = default;

  virtual std::string WindowsDirectory() = 0;
  // Opens the file for this program and keeps its open-file record for
  // ReopenTraceFile. The first program to call while the library is loaded
  // anywhere creates it (an old one is truncated) and writes `start()` at
  // its beginning before any other program can write; later programs, and
  // programs that load the library while another has it, open the file as
  // it is, to add to it.
  virtual TraceFileHandle OpenTraceFile(const std::string &path,
                                        const std::function<std::vector<uint8_t>()> &start) = 0;
  // Opens the file again by its open-file record, for writing.
  virtual TraceFileHandle ReopenTraceFile() = 0;
  // Writes at the end of the file in one piece: what programs running at
  // once append never interleaves.
  virtual void Append(TraceFileHandle file, const uint8_t *bytes, size_t length) = 0;
  virtual void Close(TraceFileHandle file) = 0;
  // The router library's EBCDIC-to-ASCII table, when it can be had: the
  // library is loaded for the look-up and released afterwards.
  virtual bool TranslationTable(HWND window, uint8_t table[kTranslationTableSize]) = 0;
  // The EHNTF_STF of the real library, or NULL when the library or its
  // entry is missing.
  virtual PFN_EHNTF_STF LoadRealLibrary() = 0;
  virtual void ReleaseRealLibrary() = 0;
  virtual TraceTime Now() = 0;
  virtual bool CanRead(const void *address, size_t length) = 0;
};

// The 12 parameters of one call, as the caller passed them.
struct TransferCall {
  HWND window;
  TF_WAIT_HOOK callback;
  DWORD *conversation;
  BYTE function;
  char *buffer;
  WORD bufferLength;
  WORD requestLength;
  const char *system;
  BYTE conversion;
  char **returnAddress;
  WORD *returnLength;
  WORD *secondCode;
};

// The trace file path: the Windows directory, a "\" added when its name is
// longer than 3 characters ("C:\" has one), and the file name.
std::string TraceFilePath(const std::string &windowsDirectory);

class CallTracer {
 public:
  explicit CallTracer(TraceSystem &system) : system_(system) {}

  // Traces the call and forwards it; the result is the real library's, or
  // 0 when there is none.
  WORD Call(const TransferCall &call);
  // Gives the real library back (at unload).
  void Release();

 private:
  void FirstCall(HWND window);
  void WriteRecord(TraceFileHandle file, const TransferCall &call, uint8_t marker, WORD result);
  TraceRecord Capture(const TransferCall &call, uint8_t marker, WORD result);
  template <typename T>
  T ValueBehind(const T *address);

  TraceSystem &system_;
  bool initialised_ = false;
  bool traceFileOpened_ = false;
  PFN_EHNTF_STF realEntry_ = nullptr;
  std::vector<uint8_t> record_;
};

}  // namespace tarn::trace

#endif
