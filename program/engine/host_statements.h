// Host statements: the OPTIONS statement with the transfer options, the data
// statement of a download (SELECT ... FROM ... and the clauses) and its count
// statement (SELECT COUNT(*) ...), and their placing in the request buffer.
#ifndef TARN_PROGRAM_ENGINE_HOST_STATEMENTS_H
#define TARN_PROGRAM_ENGINE_HOST_STATEMENTS_H

#include <string>

#include "tarn_wintypes.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

struct TransferRun;

enum class StatementKind { Data, Count };

// The statement text of a download request, clauses as the user typed them.
std::string BuildSelectStatement(const TransferRequest &request, StatementKind kind);

// The OPTIONS statement of the transfer options.
std::string BuildOptionsStatement(const TransferOptions &options);

// Places a statement in the request buffer of `run` with its NUL and sets the request
// length. A statement that does not fit is refused with "Transfer request
// length not valid." and false.
bool PlaceStatement(TransferRun &run, HWND window, const std::string &text, CallBlock *callBlock);

// Sends OPTIONS when the system or the options changed since the host last
// accepted them. True: the request may proceed; false: it must be abandoned.
// `window` shows the status texts (control 810).
bool SendOptions(TransferRun &run, HWND window);

// SendOptions, then opens the count or data statement and builds the field
// table for `pcFileType`. True leaves the transfer open with the table
// ready; false means it is closed (or never opened) and the run must end.
// openCode, when given, receives the open's return code (0 when the open
// was not called or succeeded).
bool OpenSelect(TransferRun &run, HWND window, char pcFileType, StatementKind kind, CallBlock *callBlock,
                WORD *openCode = nullptr);
// A status report of the host (its message), as opposed to a failure of the
// conversation or of the provider.
bool IsHostRefusal(WORD rc);

}  // namespace tarn::program

#endif
