// Program-wide settings and flags of TARNXFR, read by every part of the
// program, in one place; program_state.cpp defines each. Platform-free
// types only; the Win32 handles of the libraries and the menu live in the
// Windows-side files, the state of a run in program/engine/transfer_run.h.
#ifndef TARN_PROGRAM_CORE_PROGRAM_STATE_H
#define TARN_PROGRAM_CORE_PROGRAM_STATE_H

#include <cstddef>
#include <cstdint>

#include <string>

#include "tarn_wintypes.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

constexpr unsigned kDefaultHostTimeout = 300;

// How the program was started and configured: the command line and the
// TARN.INI entries read at start-up. A trace switch turns off when its box
// or file is refused; the options menu sets SaveSettings.
struct ProgramSettings {
  // Started with a request file on the command line: messages go to the log.
  bool BatchMode = false;
  // The request files the command line names: the log's first line.
  std::string CommandLine;
  // 1 the suite's own provider ("Tarnview", "KV/Router"), 2 a PC Support
  // compatible one ("IBMPCSCompatible"); 0 before start-up has read it.
  int RouterMode = 0;
  // "FTS" switches of TARN.INI.
  bool GetRecordCount = true;
  bool TraceRecords = false;
  bool TraceFileIO = false;
  bool TraceTemplates = false;
  bool TraceHOSTXFR = false;
  bool TraceFDF = false;
  bool SaveSettings = true;
  // [FTS] HostTimeout: seconds a Transfer Function call may wait for the host
  // before the program ends the conversation; 0 waits without a limit.
  unsigned HostTimeout = kDefaultHostTimeout;
};
extern ProgramSettings Settings;

// The start-up probe succeeded: the main window's end calls TF_END_ALL.
extern bool EndAllAtExit;

// The PC file buffer of IOBufferSize bytes, zero-filled, for the program's life.
extern uint8_t *IoBuffer;
extern size_t IoBufferSize;

// Translation tables indexed by the source character code, loaded at start-up
// and after every TF_OPEN_TRANSFER.
extern uint8_t EbcdicToAsciiTable[256];
extern uint8_t AsciiToEbcdicTable[256];

// The main window (0 until it exists).
extern HWND MainWindow;

// The release text shown in the About box and the log header ("4.10"),
// and the product name: the caption of the program's messages and its title.
extern const char kReleaseText[];
extern const char kProgramTitle[];  // "Tarnview Transfer"

// The context number that F1 and the Help buttons show; 3 at start. A dialog
// sets it for its lifetime and restores the previous value.
extern DWORD HelpContext;

// The program's one request buffer: statements and records go out in it,
// templates, records and host message texts come back in it.
extern char RequestBuffer[TF_REQUEST_BUFFER_SIZE];

// The conversation the Transfer Function client holds, which the statements
// and the runs read as well.
extern SentOptionsRecord SentOptions;
extern bool OptionsSupported;     // the host accepts OPTIONS; set on every new conversation
extern bool SuppressHostMessage;  // keep the host's message in HostMessage without showing it
extern bool TransferCancelled;    // program-wide cancel mark; cleared by every TF_OPEN_TRANSFER
// The close of a complete upload is under way: the end of its data goes to
// the host, which stores them, so Cancel and interrupts no longer stop the
// run; it waits for the host's verdict.
extern bool UploadCommitting;
extern char HostMessage[512];  // last host message text, at most 511 characters
// The router conversation and the system it was started for.
extern DWORD ConversationId;
extern std::string LastSystemName;

// The current document and the program-wide options (one instance each).
extern TransferRequest CurrentRequest;
extern TransferOptions CurrentOptions;

}  // namespace tarn::program

#endif
