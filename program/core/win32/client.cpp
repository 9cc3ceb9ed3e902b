// The Windows side of the Transfer Function client: the message pump of the
// wait hook and the record trace file.
#include <windows.h>

#include "core_platform.h"
#include "transfer_client.h"

namespace tarn::program {

HFILE RecordTraceFile = HFILE_ERROR;

// Record loops call this once per record. Looking at the queue is a round
// trip to the window system, which would cost more than the record itself,
// so the queue is looked at most once a tick (about 16 ms): input still
// answers at once to the eye, and Cancel within a few records.
void DispatchPendingMessages() {
  static DWORD lastLook = 0;
  const DWORD now = GetTickCount();
  if (now == lastLook) return;
  lastLook = now;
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

}  // namespace tarn::program
