// Definitions of the program-wide settings and flags shared by the core,
// the dialogs and the transfer engine.
#include "program_state.h"

namespace tarn::program {

ProgramSettings Settings;

bool EndAllAtExit = false;

uint8_t *IoBuffer = nullptr;
size_t IoBufferSize = 0;

// All zero until LoadTranslationTable fills them, with selector 9 for this table and 8 for the
// next.
uint8_t EbcdicToAsciiTable[256];
uint8_t AsciiToEbcdicTable[256];

HWND MainWindow = nullptr;

// The header's extern declarations give these constants external linkage; a const defined without
// one would be local to this file.
const char kReleaseText[] = "4.10";
const char kProgramTitle[] = "Tarnview Transfer";

DWORD HelpContext = 3;

char RequestBuffer[TF_REQUEST_BUFFER_SIZE];
SentOptionsRecord SentOptions;
bool OptionsSupported = true;
bool SuppressHostMessage = false;
bool TransferCancelled = false;
bool UploadCommitting = false;
char HostMessage[512];
DWORD ConversationId = 0;
std::string LastSystemName;

TransferRequest CurrentRequest;
TransferOptions CurrentOptions;

}  // namespace tarn::program
