// The one road to the Transfer Function provider. Every EHNTF_STF call of the
// program goes through CallTransferFunction, which prepares the call by
// function, keeps calls from overlapping, lets window messages run while the
// provider waits, traces the call when asked and reports every failing
// return code once, in the program's own words. Callers do not report the
// return code again.
#ifndef TARN_PROGRAM_CORE_TRANSFER_CLIENT_H
#define TARN_PROGRAM_CORE_TRANSFER_CLIENT_H

#include <string>

#include "tarn_wintypes.h"
#include "transfer_function.h"

namespace tarn::program {

// The caller's record of one call. The three out members are set to zero at
// the start of every call that is made.
struct CallBlock {
  WORD RequestLength = 0;         // bytes of RequestBuffer that hold the request
  BYTE Conversion = 0;            // TF_CONV_* code
  char *ReturnAddress = nullptr;  // out: where the returned data starts
  WORD ReturnLength = 0;          // out
  WORD ReturnCodeSecond = 0;      // out: secondary return code
};

// Calls EHNTF_STF with `function` (TF_*) and returns its return code, or
// 20546 (TF_RC_ROUTER_NOT_RUNNING) without a call while the router is not
// ready. `window` owns the messages of the call (0 before the main window
// exists). A TF_OPEN_TRANSFER statement must leave room for its NUL, a
// TF_SEND_RECORDS record must fit RequestBuffer: a longer request length is
// refused with a message and 8193 ("Transfer request length not valid.")
// before any call.
WORD CallTransferFunction(HWND window, BYTE function, CallBlock *callBlock);

// Dispatches every pending window message of the program and returns; what
// the provider's wait hook does, and what long loops call between records.
void DispatchPendingMessages();

// The options of the last OPTIONS statement the host accepted. The client
// empties SystemName whenever the conversation ends or breaks, so that the
// next request sends OPTIONS again.
struct SentOptionsRecord {
  std::string SystemName;
  int IgnoreDecimalErrors = 0;
  int TimeFormat = 0;
  int TimeSeparator = 0;
  int DateFormat = 0;
  int DateSeparator = 0;
};

}  // namespace tarn::program

#endif
