#include "call_tracer.h"

#include <algorithm>
#include <cstring>

namespace tarn::trace {
namespace {

uint32_t PointerValue(const void *address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

uint32_t CodePointerValue(TF_WAIT_HOOK hook) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hook)); }

}  // namespace

std::string TraceFilePath(const std::string &windowsDirectory) {
  std::string path = windowsDirectory;
  if (path.size() > 3) path += '\\';
  return path + kTraceFileName;
}

WORD CallTracer::Call(const TransferCall &call) {
  if (!initialised_) FirstCall(call.window);
  const TraceFileHandle file = traceFileOpened_ ? system_.ReopenTraceFile() : kNoFile;
  if (file != kNoFile) WriteRecord(file, call, kBeforeCall, 0);
  const WORD result = realEntry_ ? realEntry_(call.window, call.callback, call.conversation, call.function, call.buffer,
                                              call.bufferLength, call.requestLength, call.system, call.conversion,
                                              call.returnAddress, call.returnLength, call.secondCode)
                                 : 0;
  if (file != kNoFile) {
    WriteRecord(file, call, kAfterCall, result);
    system_.Close(file);
  }
  return result;
}

void CallTracer::Release() {
  if (realEntry_) system_.ReleaseRealLibrary();
  realEntry_ = nullptr;
}

// The trace file is started with the router's table when there is one, or
// joined when another program started it, and the real library is bound.
// Whatever fails, the library counts as initialised: a missing file means
// no trace, a missing real library means calls that do nothing.
void CallTracer::FirstCall(HWND window) {
  const TraceFileHandle file = system_.OpenTraceFile(TraceFilePath(system_.WindowsDirectory()), [&] {
    std::vector<uint8_t> table(kTranslationTableSize);
    if (!system_.TranslationTable(window, table.data())) table.clear();
    return table;
  });
  if (file != kNoFile) {
    traceFileOpened_ = true;
    system_.Close(file);
  }
  realEntry_ = system_.LoadRealLibrary();
  initialised_ = true;
}

// Before the call the data are the request in the caller's buffer, after it
// what the call returned there, both at most the buffer's length: a call
// that leaves *lpnReturnLength as it was must not copy what lies beyond the
// buffer. Data that cannot be read are left out. The record's length then
// says how many bytes it holds, beside the length the call named.
void CallTracer::WriteRecord(TraceFileHandle file, const TransferCall &call, uint8_t marker, WORD result) {
  const TraceRecord fields = Capture(call, marker, result);
  size_t dataLength = marker == kBeforeCall ? fields.requestLength : fields.returnLength;
  dataLength = std::min({dataLength, static_cast<size_t>(call.bufferLength), kMaxDataLength});
  if (dataLength && !system_.CanRead(call.buffer, dataLength)) dataLength = 0;
  record_.resize(kRecordOverhead + dataLength);
  EncodeHeader(fields, dataLength, record_.data());
  if (dataLength) std::memcpy(record_.data() + kHeaderSize, call.buffer, dataLength);
  EncodeLength(static_cast<uint16_t>(record_.size()), record_.data() + kHeaderSize + dataLength);
  system_.Append(file, record_.data(), record_.size());
}

// The parameters as passed, and the values behind the pointers as they are
// now: 0 behind a pointer that is null or cannot be read, so that tracing
// never faults where the real library would answer with a return code.
TraceRecord CallTracer::Capture(const TransferCall &call, uint8_t marker, WORD result) {
  TraceRecord record;
  const TraceTime now = system_.Now();
  record.seconds = now.seconds;
  record.milliseconds = now.milliseconds;
  record.minutesWest = now.minutesWest;
  record.daylightSaving = now.daylightSaving;
  record.marker = marker;
  record.window = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(call.window));
  record.callback = CodePointerValue(call.callback);
  record.conversationAddress = PointerValue(call.conversation);
  record.conversation = ValueBehind(call.conversation);
  record.function = call.function;
  record.bufferAddress = PointerValue(call.buffer);
  record.bufferLength = call.bufferLength;
  record.requestLength = call.requestLength;
  record.systemAddress = PointerValue(call.system);
  for (size_t i = 0; i < kSystemTextSize && call.system && system_.CanRead(call.system + i, 1); ++i) {
    if (!call.system[i]) break;
    record.systemText[i] = call.system[i];
  }
  record.conversion = call.conversion;
  record.returnAddressAddress = PointerValue(call.returnAddress);
  record.returnAddress = PointerValue(ValueBehind(call.returnAddress));
  record.returnLengthAddress = PointerValue(call.returnLength);
  record.returnLength = ValueBehind(call.returnLength);
  record.secondCodeAddress = PointerValue(call.secondCode);
  record.secondCode = ValueBehind(call.secondCode);
  record.returnCode = marker == kBeforeCall ? 0 : result;
  return record;
}

template <typename T>
T CallTracer::ValueBehind(const T *address) {
  return address && system_.CanRead(address, sizeof *address) ? *address : T{};
}

}  // namespace tarn::trace
