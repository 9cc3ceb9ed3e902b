// The Windows side of the Transfer Function client: the message pump of the
// wait hook and the record trace file.
#include <windows.h>

#include "core_platform.h"
#include "transfer_client.h"

HFILE RecordTraceFile = HFILE_ERROR;

void DispatchPendingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message belongs to the main loop: leave it for GetMessage.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool AppendRecordTrace(const void *bytes, size_t count) {
  if (RecordTraceFile == HFILE_ERROR) return false;
  return _lwrite(RecordTraceFile, static_cast<LPCCH>(bytes), static_cast<UINT>(count)) == count;
}
