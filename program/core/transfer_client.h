// The one road to the Transfer Function provider. Every EHNTF_STF call of the
// program goes through its TransferFunctionClient, which prepares the call by
// function, keeps calls from overlapping, lets window messages run while the
// provider waits, traces the call when asked and reports every failing
// return code once, in the program's own words. Callers do not report the
// return code again.
#ifndef TARN_PROGRAM_CORE_TRANSFER_CLIENT_H
#define TARN_PROGRAM_CORE_TRANSFER_CLIENT_H

#include <chrono>
#include <cstdint>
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

// What the engine and the dialogs call the host through: one Transfer
// Function call. The program's is the TransferFunctionClient below; the
// engine's tests put a scripted host in its place.
class HostLink {
 public:
  // Calls the Transfer Function with `function` (TF_*) and returns its return
  // code. `window` owns the messages of the call (0 before the main window
  // exists).
  virtual WORD Call(HWND window, BYTE function, CallBlock *callBlock) = 0;

 protected:
  ~HostLink() = default;
};

struct BoundProvider;
struct ProgramSettings;
struct TransferRequest;

// The program's client of the bound provider, made where the program starts.
// It keeps the state of the call in progress and reads the settings it is
// given (the trace switches, HostTimeout, RouterMode); the conversation it
// holds is the program's (ConversationId, LastSystemName and the host message
// of program_state.h), bound when it is made.
class TransferFunctionClient final : public HostLink {
 public:
  TransferFunctionClient(ProgramSettings &settings, BoundProvider &provider);
  TransferFunctionClient(const TransferFunctionClient &) = delete;
  TransferFunctionClient &operator=(const TransferFunctionClient &) = delete;

  // Calls EHNTF_STF, or returns 20546 (TF_RC_ROUTER_NOT_RUNNING) without a
  // call while the router is not ready. A TF_OPEN_TRANSFER statement must
  // leave room for its NUL, a TF_SEND_RECORDS record must fit RequestBuffer:
  // a longer request length is refused with a message and 8193 ("Transfer
  // request length not valid.") before any call.
  WORD Call(HWND window, BYTE function, CallBlock *callBlock) override;

  // A call is in progress.
  bool Busy() const { return CallInProgress; }

  // The provider calls the wait hook again and again while it waits for the
  // host: what the hook does for the call in progress.
  void WatchTheWait();

  // The settings it reads; a trace switch turns off when its box or file is
  // refused.
  ProgramSettings &Settings;
  // The entry points of the bound provider.
  BoundProvider &Provider;

 private:
  using Clock = std::chrono::steady_clock;
  // Why the program ended the conversation of the call in progress.
  enum class WaitEnd { None, Cancelled, HostSilent };

  void PrepareOpen(HWND window, CallBlock &block);
  void Prepare(HWND window, BYTE function, CallBlock &block);
  void FollowUp(HWND window, BYTE function);
  void ReportReturnCode(HWND window, BYTE function, WORD rc, const CallBlock &block);
  void HostMessageReport(HWND window, const CallBlock &block);
  std::string CallTrace(HWND window, TF_WAIT_HOOK callback, BYTE function, const CallBlock &block) const;

  // The program's state the client works on (program_state.h).
  TransferRequest &Request;  // the system of the conversation, the direction
  char (&RequestBuffer)[TF_REQUEST_BUFFER_SIZE];
  HWND &MainWindow;  // the window every provider call names
  bool &Cancelled;
  bool &UploadCommitting;
  DWORD &ConversationId;
  std::string &LastSystemName;
  SentOptionsRecord &SentOptions;
  bool &OptionsSupported;
  char (&HostMessage)[512];
  bool &SuppressHostMessage;
  uint8_t (&EbcdicToAscii)[256];
  uint8_t (&AsciiToEbcdic)[256];

  bool CallInProgress = false;
  // The call in progress, as its waits see it.
  bool Watching = false;
  Clock::time_point WatchStart;
  WaitEnd Ended = WaitEnd::None;
  // "SYSTEM(%-8s)" for the system of the conversation, or no parameter.
  char SystemParameterText[32] = {};
  const char *SystemParameter = nullptr;
};

// Dispatches every pending window message of the program and returns; what
// the provider's wait hook does, and what long loops call between records.
void DispatchPendingMessages();

}  // namespace tarn::program

#endif
