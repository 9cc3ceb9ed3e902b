// Program-wide state of TARNXFR established at start-up and read by every
// part of the program. Platform-free types only; the Win32 handles of the
// libraries and the menu live in the Windows-side files.
#ifndef TARN_PROGRAM_CORE_PROGRAM_STATE_H
#define TARN_PROGRAM_CORE_PROGRAM_STATE_H

#include <cstddef>
#include <cstdint>

#include "tarn_wintypes.h"

// Started with a request file on the command line: messages go to the log.
extern bool BatchMode;
// The router runs and a translation table was obtained; the Transfer Function
// client refuses every call while this is false. Only ever turns on.
extern bool RouterReady;
// The DOS bridge library DOSXFR.DLL is the bound provider.
extern bool BridgeMode;
// 1 the suite's own provider ("Tarnview", "KV/Router"), 2 a PC Support
// compatible one ("IBMPCSCompatible"); 0 before start-up has read it.
extern int RouterMode;
// The start-up probe succeeded: the main window's end calls TF_END_ALL.
extern bool EndAllAtExit;

// "FTS" switches of TARN.INI.
extern bool GetRecordCount;
extern bool TraceRecords;
extern bool TraceFileIO;
extern bool TraceTemplates;
extern bool TraceHOSTXFR;
extern bool TraceFDF;
extern bool SaveSettings;

// The PC file buffer of IOBufferSize bytes, zero-filled, for the program's life.
extern uint8_t *IoBuffer;
extern size_t IoBufferSize;

// Translation tables indexed by the source character code, loaded at start-up
// and after every TF_OPEN_TRANSFER.
extern uint8_t EbcdicToAsciiTable[256];
extern uint8_t AsciiToEbcdicTable[256];

// The main window (0 until it exists).
extern HWND MainWindow;

// The release text shown in the About box and the log header ("4.10").
extern const char kReleaseText[];

#endif
