// The Transfer Function client: every EHNTF_STF call of the program.
#include "transfer_client.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core_platform.h"
#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"
#include "resource_ids.h"
#include "text_format.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// A deallocation type above 2 ends the conversation as abnormal: the host
// drops what the statement was doing (an upload's member stays as it was).
constexpr WORD kDeallocateAbend = 3;

// The client whose call the provider is in: the wait hook takes no argument.
TransferFunctionClient *Calling = nullptr;

}  // namespace

TransferFunctionClient::TransferFunctionClient(ProgramSettings &settings, BoundProvider &provider)
    : Settings(settings),
      Provider(provider),
      Request(CurrentRequest),
      RequestBuffer(program::RequestBuffer),
      MainWindow(program::MainWindow),
      Cancelled(TransferCancelled),
      UploadCommitting(program::UploadCommitting),
      ConversationId(program::ConversationId),
      LastSystemName(program::LastSystemName),
      SentOptions(program::SentOptions),
      OptionsSupported(program::OptionsSupported),
      HostMessage(program::HostMessage),
      SuppressHostMessage(program::SuppressHostMessage),
      EbcdicToAscii(EbcdicToAsciiTable),
      AsciiToEbcdic(AsciiToEbcdicTable) {}

// A call that has waited longer than HostTimeout, or that Cancel (or an
// interrupt) stops before an upload's data are complete, has its
// conversation ended through the router: the provider's next look at it
// fails, and the call returns.
void TransferFunctionClient::WatchTheWait() {
  if (!Watching || Ended != WaitEnd::None || ConversationId == 0 || !Provider.Deallocate) return;
  WaitEnd end = WaitEnd::None;
  if (Cancelled && !UploadCommitting)
    end = WaitEnd::Cancelled;
  else if (Settings.HostTimeout > 0 && Clock::now() - WatchStart >= std::chrono::seconds(Settings.HostTimeout))
    end = WaitEnd::HostSilent;
  if (end == WaitEnd::None) return;
  Ended = end;
  Provider.Deallocate(MainWindow, ConversationId, kDeallocateAbend);
}

// The wait hook handed to the provider: lets the program's windows work while
// the provider waits for the host, and ends a wait that may go on no longer.
extern "C" void WINAPI CALLBACKFUNCTION(void) {
  DispatchPendingMessages();
  if (Calling) Calling->WatchTheWait();
}

namespace {

const char kTraceCaption[] = "Transfer Request Buffer Before Call (OPEN TRANSFER)";
const char kTemplateTraceCaption[] = "Transfer Request Buffer: On Return";
const char kApiFailureCaption[] = "Transfer Function API Failure";

// `digits` is a minimum width, not a cut: Hex(5, 4) gives "0005", but a larger value prints all
// its digits. That is why CallTrace masks the window handle to 16 bits first.
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Pads to at least eight digits; a 64-bit pointer takes up to sixteen, which still fits the
// buffer.
std::string Address(const void *p) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(p));
  return buffer;
}

// A trace box: OK goes on, Cancel switches the trace off.
void TraceBox(HWND window, const std::string &text, const std::string &caption, bool &trace) {
  // `trace` refers to the caller's own flag, so Cancel also silences every later box that tests
  // the same flag.
  if (ShowMessage(window, text.c_str(), caption.c_str(), MB_OKCANCEL) == IDCANCEL) trace = false;
}

// Up to `limit` bytes of text at `data`, ending at a NUL.
std::string BoundedText(const char *data, size_t limit) {
  // strnlen stops at `limit`, so returned data without a NUL is not read past its stated length.
  // Null data gives an empty string.
  if (!data) return std::string();
  return std::string(data, strnlen(data, limit));
}

}  // namespace

std::string TransferFunctionClient::CallTrace(HWND window, TF_WAIT_HOOK callback, BYTE function,
                                              const CallBlock &block) const {
  std::string t;
  t += "hWindowHandle\t\t= " + Hex(static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)) & 0xFFFFu, 4);
  t += "\r\nlpProcCallBack\t\t= " + Address(reinterpret_cast<const void *>(callback));
  t += "\r\nlpdwRtrConvId\t\t= " + Address(&ConversationId);
  t += "\r\n*lpdwRtrConvId\t\t= " + Hex(ConversationId, 8);
  t += "\r\nbFunction\t\t= " + Hex(function, 2);
  t += "\r\nlpachBufferAddress\t= " + Address(RequestBuffer);
  t += "\r\nnBufferLength\t\t= " + std::to_string(TF_REQUEST_BUFFER_SIZE);
  t += "\r\nnRequestLength\t\t= " + std::to_string(block.RequestLength);
  t += "\r\nlpachSystemAddress\t= " + Address(SystemParameter);
  t += "\r\n*lpachSystemAddress\t= " + std::string(SystemParameter ? SystemParameter : "");
  t += "\r\nbConversion\t\t= " + Hex(block.Conversion, 2);
  t += "\r\nlplpachReturnAddress\t= " + Address(&block.ReturnAddress);
  t += "\r\n*lplpachReturnAddress\t= " + Address(block.ReturnAddress);
  t += "\r\nlpnReturnLength\t\t= " + Address(&block.ReturnLength);
  t += "\r\n*lpnReturnLength\t\t= " + std::to_string(block.ReturnLength);
  t += "\r\nlpnReturnCodeSecond\t= " + Address(&block.ReturnCodeSecond);
  t += "\r\n*lpnReturnCodeSecond\t= " + Hex(block.ReturnCodeSecond, 4);
  return t;
}

namespace {

// The return code doubles as the id of its message text, so a code without a text of its own still
// shows its numbers in the head.
void GeneralReport(HWND window, BYTE function, WORD rc, const CallBlock &block) {
  char head[200];
  std::snprintf(head, sizeof head,
                "Function\t\t= %02X\r\nReturn Code\t= %04X\r\nReturn Length\t= %u\r\n"
                "Return Code 2\t= %u\r\n\r\n",
                function, rc, block.ReturnLength, block.ReturnCodeSecond);
  std::string text = head;
  text += LoadText(rc);
  text += "\r\n\r\n";
  // Returned text is added only for a failing code and a length from 1 to 4095. A refused call has
  // its length set to zero beforehand, so it shows the head and the message alone.
  if (rc != 0 && block.ReturnLength >= 1 && block.ReturnLength <= 4095)
    text += "\r\n" + BoundedText(block.ReturnAddress, block.ReturnLength);
  ShowMessage(window, text.c_str(), kProgramTitle, MB_ICONEXCLAMATION);
}

}  // namespace

void TransferFunctionClient::HostMessageReport(HWND window, const CallBlock &block) {
  if (block.ReturnLength == 0) return;
  if (block.ReturnLength > TF_REQUEST_BUFFER_SIZE) {
    char text[64];
    std::snprintf(text, sizeof text, "lpnReturnLength = x'%04X'", block.ReturnLength);
    ShowMessage(window, text, kApiFailureCaption, MB_ICONEXCLAMATION);
    return;
  }
  // The text is copied, not ended in place: the returned data may fill the
  // whole request buffer.
  const std::string message = BoundedText(block.ReturnAddress, block.ReturnLength);
  const size_t length = std::min(message.size(), sizeof HostMessage - 1);
  std::memcpy(HostMessage, message.data(), length);
  HostMessage[length] = '\0';
  if (SuppressHostMessage || Cancelled) return;
  const std::string caption = LoadText(IDS_WARNING);
  if (ShowMessage(window, HostMessage, caption.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) == IDCANCEL) Cancelled = true;
}

void TransferFunctionClient::ReportReturnCode(HWND window, BYTE function, WORD rc, const CallBlock &block) {
  switch (rc) {
    case TF_RC_OK:
    case TF_RC_END_OF_DATA:
      return;
    case TF_RC_STF_NOT_LOADED: {
      const std::string caption = LoadText(IDS_WARNING);
      PlainMessageBox(window, LoadText(IDS_STF_NOT_STARTED), caption.c_str(), MB_ICONSTOP);
      return;
    }
    case TF_RC_ROUTER_NOT_RUNNING:
      if (Settings.RouterMode == 1)
        PlainMessageBox(window, LoadText(IDS_ROUTER_NOT_STARTED), nullptr, MB_ICONSTOP);
      else
        PlainMessageBox(window, LoadText(TF_RC_ROUTER_NOT_RUNNING), kProgramTitle, MB_ICONSTOP);
      return;
    case TF_RC_CONNECT_FAILED: {
      std::string text = LoadText(TF_RC_CONNECT_FAILED);
      const std::string &system = Request.SystemName;
      if (!system.empty() && system.size() <= 8) text += " " + system;
      text += ".";
      ShowMessage(window, text.c_str(), kProgramTitle, MB_ICONEXCLAMATION);
      return;
    }
    case TF_RC_UNKNOWN_REQUEST:
    case TF_RC_NO_STATEMENT:
    case TF_RC_HOST_ENDED:
    case TF_RC_CONVERSATION_FAILED:
      if (function == TF_END_CONVERSATION || function == TF_END_ALL) return;
      // The conversation is gone: the next open starts a new one.
      LastSystemName.clear();
      SentOptions.SystemName.clear();
      // A download's close after its data is no news; an upload's close
      // that fails means its records were not stored, and the user is told.
      if (function == TF_CLOSE_TRANSFER && Request.Direction != Direction::Upload) return;
      GeneralReport(window, function, rc, block);
      return;
    case TF_RC_HOST_WARNING:
    case TF_RC_OPTIONS_UNSUPPORTED:
    case TF_RC_HOST_ERROR_OFFSET:
    case TF_RC_HOST_ERROR:
      HostMessageReport(window, block);
      return;
    default:
      GeneralReport(window, function, rc, block);
  }
}

namespace {

// A request that does not fit RequestBuffer: a statement needs room for its
// NUL, a record must fit the buffer.
bool RequestTooLong(BYTE function, WORD length) {
  if (function == TF_OPEN_TRANSFER) return length >= TF_REQUEST_BUFFER_SIZE;
  if (function == TF_SEND_RECORDS) return length > TF_REQUEST_BUFFER_SIZE;
  // Other functions pass unchecked; for the get, close and end calls Prepare sets the length to 0
  // before the provider sees it.
  return false;
}

}  // namespace

void TransferFunctionClient::PrepareOpen(HWND window, CallBlock &block) {
  HostMessage[0] = '\0';
  Cancelled = false;
  const std::string &system = Request.SystemName;
  if (ConversationId == 0 || system != LastSystemName) {
    if (ConversationId != 0) {
      CallBlock end;
      Call(window, TF_END_CONVERSATION, &end);
    }
    LastSystemName = system;
    if (!system.empty() && system.size() <= 8) {
      std::snprintf(SystemParameterText, sizeof SystemParameterText, "SYSTEM(%-8s)", system.c_str());
      SystemParameter = SystemParameterText;
    } else {
      SystemParameter = nullptr;
    }
    OptionsSupported = true;
  }
  block.Conversion = 0;
  if (Settings.TraceHOSTXFR)
    TraceBox(window, BoundedText(RequestBuffer, block.RequestLength), kTraceCaption, Settings.TraceHOSTXFR);
}

void TransferFunctionClient::Prepare(HWND window, BYTE function, CallBlock &block) {
  switch (function) {
    case TF_OPEN_TRANSFER:
      PrepareOpen(window, block);
      break;
    case TF_GET_TEMPLATE:
    case TF_CLOSE_TRANSFER:
    case TF_END_ALL:
    case TF_END_CONVERSATION:
      block.Conversion = 0;
      block.RequestLength = 0;
      break;
    case TF_GET_RECORDS:
      block.RequestLength = 0;
      break;
    case TF_SEND_RECORDS:
      if (Settings.TraceRecords && !AppendRecordTrace(RequestBuffer, block.RequestLength))
        Settings.TraceRecords = false;
      break;
    default:
      break;
  }
}

void TransferFunctionClient::FollowUp(HWND window, BYTE function) {
  switch (function) {
    case TF_OPEN_TRANSFER:
      LoadTranslationTable(Provider, 9, EbcdicToAscii);
      LoadTranslationTable(Provider, 8, AsciiToEbcdic);
      break;
    case TF_GET_TEMPLATE:
      if (Settings.TraceHOSTXFR)
        TraceBox(window, BoundedText(RequestBuffer, sizeof RequestBuffer), kTemplateTraceCaption,
                 Settings.TraceHOSTXFR);
      break;
    case TF_GET_RECORDS:
      if (Settings.TraceRecords && !AppendRecordTrace(RequestBuffer, sizeof RequestBuffer))
        Settings.TraceRecords = false;
      break;
    case TF_END_ALL:
    case TF_END_CONVERSATION:
      SentOptions.SystemName.clear();
      ConversationId = 0;
      break;
    default:
      break;
  }
}

WORD TransferFunctionClient::Call(HWND window, BYTE function, CallBlock *callBlock) {
  if (!Provider.Ready || !Provider.TransferFunction) return TF_RC_ROUTER_NOT_RUNNING;
  CallBlock &block = *callBlock;
  block.ReturnAddress = nullptr;
  block.ReturnLength = 0;
  block.ReturnCodeSecond = 0;

  // Calls come from one thread; a call while another is in progress can only
  // come from a window procedure run by the wait hook, and waiting for the
  // outer call would never end. It is refused with the provider's own code.
  if (CallInProgress || RequestTooLong(function, block.RequestLength)) {
    const WORD rc = CallInProgress ? TF_RC_BUSY : 8193;
    GeneralReport(window, function, rc, block);
    return rc;
  }

  Prepare(window, function, block);
  CallInProgress = true;

  TF_WAIT_HOOK callback = CALLBACKFUNCTION;
  const std::string traceCaption = Settings.TraceHOSTXFR ? LoadText(IDS_TRACE_CAPTION) : std::string();
  if (Settings.TraceHOSTXFR)
    TraceBox(window, CallTrace(window, callback, function, block), traceCaption, Settings.TraceHOSTXFR);
  Watching = true;
  WatchStart = Clock::now();
  Ended = WaitEnd::None;
  Calling = this;
  WORD rc = Provider.TransferFunction(MainWindow, callback, &ConversationId, function, RequestBuffer,
                                      TF_REQUEST_BUFFER_SIZE, block.RequestLength, SystemParameter, block.Conversion,
                                      &block.ReturnAddress, &block.ReturnLength, &block.ReturnCodeSecond);
  const WaitEnd ended = Ended;
  Watching = false;
  Calling = nullptr;
  if (Settings.TraceHOSTXFR) {
    const std::string text = CallTrace(window, callback, function, block) + "\r\n\r\nReturn Code\t\t= " + Hex(rc, 4);
    TraceBox(window, text, traceCaption, Settings.TraceHOSTXFR);
  }

  if (ended == WaitEnd::None) {
    ReportReturnCode(window, function, rc, block);
  } else {
    // The program ended the conversation: the call failed whatever it says,
    // the next open starts anew, and only the host's silence is news.
    if (rc == TF_RC_OK || rc == TF_RC_END_OF_DATA) rc = TF_RC_CONVERSATION_FAILED;
    LastSystemName.clear();
    SentOptions.SystemName.clear();
    if (ended == WaitEnd::HostSilent) {
      char text[2 * TARN_TEXT_BUFFER_SIZE + 16];
      FormatText<IDS_HOST_SILENT>(text, sizeof text, Settings.HostTimeout);
      // An upload's data had gone out: the host may have stored them.
      if (UploadCommitting) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, "\r\n%s", LoadText(IDS_UPLOAD_OUTCOME_UNKNOWN));
      }
      ShowMessage(window, text, kProgramTitle, MB_ICONEXCLAMATION);
    }
  }
  FollowUp(window, function);
  CallInProgress = false;
  return rc;
}

}  // namespace tarn::program
