// Stand-ins for the program around the engine: a Transfer Function that
// plays scripted templates and records and takes uploaded records, and
// message, text and log routines
// that record what they were asked to show.
#ifndef TARN_PROGRAM_ENGINE_TESTS_FAKE_PROGRAM_H
#define TARN_PROGRAM_ENGINE_TESTS_FAKE_PROGRAM_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages.h"
#include "transfer_client.h"
#include "transfer_function.h"

namespace tarn::program {

// One field description as the host sends it.
TemplateRecord MakeTemplate(BYTE hostType, const char *name, WORD length, BYTE scale = 0, BYTE flags = 0);

struct FakeHost {
  // OPTIONS: return code and host message.
  WORD OptionsRc = 0;
  std::string OptionsMessage;
  // SELECT: the open's return code, templates, records and the code after them.
  WORD OpenRc = 0;
  std::vector<TemplateRecord> Templates;
  int TemplateFailAt = -1;  // index of the template call that fails
  WORD TemplateRc = TF_RC_CONVERSATION_FAILED;
  std::vector<std::string> Records;
  WORD EndRc = TF_RC_END_OF_DATA;
  // SELECT COUNT(*): the open's return code, its records.
  WORD CountOpenRc = 0;
  std::vector<std::string> CountRecords;
  // Called before record i is handed out (0-based).
  std::function<void(size_t)> BeforeRecord;
  // Repeats record 0 this many times instead of playing Records (benchmarks).
  size_t RepeatFirstRecord = 0;
  // REPLACE: with OpenRc 1024 the field count comes back as the secondary
  // return code. TF_SEND_RECORDS: the call (0-based) that fails, and its code.
  int SendFailAt = -1;
  WORD SendRc = TF_RC_HOST_ERROR;
  // TF_CLOSE_TRANSFER: its code (an upload's last records refused), and
  // what happens while the close waits for the host.
  WORD CloseRc = 0;
  std::function<void()> DuringClose;

  // What the program did.
  std::vector<std::string> Statements;  // every TF_OPEN_TRANSFER text
  std::vector<BYTE> Functions;          // every function code
  std::vector<BYTE> RecordConversions;  // conversion code of every TF_GET_RECORDS
  std::vector<std::string> Sent;        // every TF_SEND_RECORDS record
  std::vector<BYTE> SendConversions;    // and its conversion code
  int Closes = 0;
  int OpenStatements = 0;  // opened and not closed
  int Abandoned = 0;       // conversations ended with a statement open

  // Internal: what is being played.
  const std::vector<std::string> *Playing = nullptr;
  size_t Position = 0;
  size_t TemplatePosition = 0;
};

// The host the fake Transfer Function plays; reset by ResetFakeProgram.
FakeHost &Host();

struct ShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Type;
};

struct ReportedFileError {
  unsigned Number;
  std::string Path;
  unsigned Code;
};

struct FakeProgram {
  std::vector<ShownMessage> Messages;
  // Answers of ShowMessage, in order; IDOK once they are used up.
  std::vector<int> Answers;
  std::vector<ReportedFileError> FileErrors;
  std::string Log;
  DWORD FreeBytes = 0x7FFFFFFF;
  std::function<void()> OnDispatch;
  int Dispatches = 0;
};

FakeProgram &Program();

// Fresh host, messages, request, options, program state and an IoBuffer of `ioBufferSize` bytes.
void ResetFakeProgram(size_t ioBufferSize = 32768);

// The texts of the language library that the engine uses.
const char *FakeText(unsigned number);

}  // namespace tarn::program

#endif
