// OPTIONS, data and count statements, and the opening of a download.
#include "host_statements.h"

#include <cstring>

#include "field_table.h"
#include "messages.h"
#include "program_state.h"
#include "resource_ids.h"
#include "run_ui.h"

namespace tarn::program {

namespace {

// Text number of "Transfer request length not valid.".
constexpr unsigned kRequestLengthInvalidText = 8193;

// Indexed by option code minus 1, so the order of the entries must follow the codes; the same
// holds for the date table.
const char *const kTimeSeparatorTexts[6] = {"':'", "'.'", "','", "' '", "NUL", "DFT"};
const char *const kDateSeparatorTexts[7] = {"'/'", "'-'", "'.'", "','", "' '", "NUL", "DFT"};

// A code outside the table gives "", which leaves the keyword's parentheses empty in the
// statement.
const char *Entry(const char *const *table, int count, int code) {
  return code >= 1 && code <= count ? table[code - 1] : "";
}

// The conversation on which the host last accepted OPTIONS. An emptied
// system name cannot tell "the default system" from "sent to none", so the
// options also count as sent only while that conversation lasts.
DWORD OptionsConversation = 0;

// A ConversationId of 0 never matches, so without a conversation the options count as changed.
bool OptionsUnchanged(const TransferRequest &request, const TransferOptions &options) {
  return ConversationId != 0 && ConversationId == OptionsConversation && request.SystemName == SentOptions.SystemName &&
         options.IgnoreDecimalErrors == SentOptions.IgnoreDecimalErrors &&
         options.TimeFormat == SentOptions.TimeFormat && options.TimeSeparator == SentOptions.TimeSeparator &&
         options.DateFormat == SentOptions.DateFormat && options.DateSeparator == SentOptions.DateSeparator;
}

void OptionsNotSupported() {
  OptionsSupported = false;
  Ui().GrayMenuCommand(IDM_OPTIONS_OPTIONS);
}

bool Present(const std::string &text) { return !text.empty(); }

}  // namespace

std::string BuildOptionsStatement(const TransferOptions &options) {
  std::string text = "OPTIONS IGNDECERR(";
  // Any code other than 1 or 2 leaves the parentheses empty.
  text += options.IgnoreDecimalErrors == 1 ? "Y" : options.IgnoreDecimalErrors == 2 ? "N" : "";
  text += ") TIMFMT(";
  text += TimeFormatName(options.TimeFormat);
  text += ") TIMSEP(";
  text += Entry(kTimeSeparatorTexts, 6, options.TimeSeparator);
  text += ") DATFMT(";
  text += DateFormatName(options.DateFormat);
  text += ") DATSEP(";
  text += Entry(kDateSeparatorTexts, 7, options.DateSeparator);
  text += ")";
  return text;
}

// The clauses are joined as typed, without any checking here; an empty clause also drops its
// keyword.
std::string BuildSelectStatement(const TransferRequest &request, StatementKind kind) {
  const bool data = kind == StatementKind::Data;
  std::string text = "SELECT ";
  text += data ? request.Select : "COUNT(*)";
  text += " FROM ";
  text += request.HostFile;
  if (Present(request.JoinBy)) {
    // Written only when there is a join, directly after the file list.
    if (request.MissingFields == kNo) text += " *INNER";
    text += " WHERE ";
    text += request.JoinBy;
    if (Present(request.Where)) {
      // The parentheses hold the user's condition together: join "A=B" with "C=1 OR D=2" gives A=B
      // AND (C=1 OR D=2). Without them the OR would let records past the join condition.
      text += " AND (";
      text += request.Where;
      text += ")";
    }
  } else if (Present(request.Where)) {
    text += " WHERE ";
    text += request.Where;
  }
  // Grouping and order go into the data statement only; the count statement leaves both out.
  if (data && Present(request.GroupBy)) {
    text += " GROUP BY ";
    text += request.GroupBy;
  }
  if (Present(request.Having)) {
    text += " HAVING ";
    text += request.Having;
  }
  if (data && Present(request.OrderBy)) {
    text += " ORDER BY ";
    text += request.OrderBy;
  }
  return text;
}

bool PlaceStatement(TransferRun &run, HWND window, const std::string &text, CallBlock *callBlock) {
  if (text.size() + 1 > sizeof run.RequestBuffer) {
    ShowMessage(window, LoadText(kRequestLengthInvalidText), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::memcpy(run.RequestBuffer, text.c_str(), text.size() + 1);
  callBlock->RequestLength = static_cast<WORD>(text.size());
  return true;
}

bool SendOptions(TransferRun &run, HWND window) {
  const TransferRequest &request = run.Request;
  // A host that refused OPTIONS is not asked again on its conversation; a
  // request for another system starts a new one, which may accept them.
  const bool newConversation = ConversationId == 0 || request.SystemName != LastSystemName;
  if (!OptionsSupported && !newConversation) return true;
  const TransferOptions &options = run.Options;
  if (OptionsUnchanged(request, options)) return true;

  CallBlock callBlock;
  if (!PlaceStatement(run, window, BuildOptionsStatement(options), &callBlock)) return false;
  ShowStatusText(window, LoadText(IDS_SETTING_OPTIONS));
  SuppressHostMessage = true;
  WORD rc = run.Host->Call(window, TF_OPEN_TRANSFER, &callBlock);
  SuppressHostMessage = false;

  if (rc == TF_RC_HOST_ERROR_OFFSET)
    rc = std::strncmp(HostMessage, "IWS2501", 7) == 0 ? TF_RC_OPTIONS_UNSUPPORTED : TF_RC_HOST_WARNING;
  switch (rc) {
    case TF_RC_OK:
      SentOptions.SystemName = request.SystemName;
      SentOptions.IgnoreDecimalErrors = options.IgnoreDecimalErrors;
      SentOptions.TimeFormat = options.TimeFormat;
      SentOptions.TimeSeparator = options.TimeSeparator;
      SentOptions.DateFormat = options.DateFormat;
      SentOptions.DateSeparator = options.DateSeparator;
      OptionsConversation = ConversationId;
      return true;
    case TF_RC_OPTIONS_UNSUPPORTED:
      OptionsNotSupported();
      return true;
    case TF_RC_HOST_WARNING:
    case TF_RC_HOST_ERROR: {
      char caption[TARN_TEXT_BUFFER_SIZE + 1];
      std::strncpy(caption, LoadText(IDS_WARNING), sizeof caption - 1);
      caption[sizeof caption - 1] = '\0';
      ShowMessage(window, HostMessage, caption, MB_OK | MB_ICONEXCLAMATION);
      break;
    }
    default:
      break;
  }
  ShowStatusText(window, LoadText(IDS_OPTIONS_FAILED));
  return false;
}

bool IsHostRefusal(WORD rc) { return rc == TF_RC_HOST_ERROR || rc == TF_RC_HOST_ERROR_OFFSET; }

bool OpenSelect(TransferRun &run, HWND window, char pcFileType, StatementKind kind, CallBlock *callBlock,
                WORD *openCode) {
  if (openCode) *openCode = 0;
  if (!SendOptions(run, window)) return false;
  // Before the open: the client clears TransferCancelled at every open.
  if (run.Cancelled) return false;
  ShowStatusText(window, LoadText(kind == StatementKind::Count ? IDS_GETTING_RECORD_COUNT : IDS_OPENING_HOST_FILE));

  if (!PlaceStatement(run, window, BuildSelectStatement(run.Request, kind), callBlock)) return false;
  // The count only helps the progress display: the host's refusal of it is
  // not shown, and the download goes on without it.
  SuppressHostMessage = kind == StatementKind::Count;
  WORD rc = run.Host->Call(window, TF_OPEN_TRANSFER, callBlock);
  SuppressHostMessage = false;
  if (openCode) *openCode = rc;
  if (rc != 0) {
    run.Host->Call(window, TF_CLOSE_TRANSFER, callBlock);
    return false;
  }
  const int fields = callBlock->ReturnLength;
  DispatchPendingMessages();
  if (run.Cancelled) {
    run.Host->Call(window, TF_CLOSE_TRANSFER, callBlock);
    return false;
  }
  run.LengthsFromDescription = false;
  if (!AllocateFieldTable(run, fields)) {
    run.Host->Call(window, TF_CLOSE_TRANSFER, callBlock);
    return false;
  }
  rc = BuildFieldTable(run, window, callBlock, pcFileType);
  if (rc != 0) run.Host->Call(window, TF_CLOSE_TRANSFER, callBlock);
  return rc == 0;
}

}  // namespace tarn::program
