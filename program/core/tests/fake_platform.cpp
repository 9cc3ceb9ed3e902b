/*
 * Answers the core's calls for texts, message boxes, help, tracing and disk space from the global
 * Fake, without touching a real system. A test calls ResetFakePlatform, sets answers or failures
 * in Fake, runs the core code and then reads what was recorded there. Resetting comes first,
 * because it discards anything set before it.
 */
#include "fake_platform.h"

#include <cstdio>
#include <map>

#include "core_platform.h"
#include "log_text.h"
#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"
#include "transfer_client.h"
#include "transfer_request.h"

namespace tarn::program {

FakePlatform Fake;

namespace {

// Texts by number, as LoadText returns them. Placeholders such as %s and %u stay in the text for
// the caller to fill.
const std::map<unsigned, std::string> kTexts = {
    {0, "System was out of memory, executable file was corrupt, or relocations were invalid."},
    {2, "File was not found."},
    {11,
     "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE image."},
    {36, "Release"},
    {64, "Unable to locate entry \"%s\" in %s."},
    {65, "Invalid value for entry \"%s\" in %s: \"%s\"."},
    {66, "DLL format is invalid."},
    {67, "DLL is incompatible with KV/Router."},
    {68, "Unable to load Transfer Function API DLL."},
    {69, "Unable to load %s."},
    {86, "Warning"},
    {87, "PC Support/400 Transfer Function Windows API Trace"},
    {96, "Error reading file %s:"},
    {97, "Error writing file %s:"},
    {98, "Insufficient disk space."},
    {129, "Unable to list host systems.\r\nReturn code = %u."},
    {130, "KV/Router has not been started."},
    {131, "PC Support/400 Transfer Function API (STF.EXE) is not started."},
    {132, "Unable to access IBM PC Support/400 router."},
    {133, "\r\nInsufficient memory to perform function."},
    {134, "\r\nDPMI error."},
    {181, "Started   "},
    {182, "Completed"},
    {8193, "Transfer request length not valid."},
    {8201, "A previous request to the DLL has not finished transferring data."},
    {8208, "Transfer request not opened."},
    {20546, "PC Support router has not been started."},
    {20552, "Connection failed to system"},
    {20560, "System name is incorrect or inactive."},
    {4098, "File not found."},
    {4101, "Access denied."},
    {167, "Path %s is too long.  A path may have at most 259 characters."},
    {4127, "General failure."},
    {250, "The AS/400 system sent nothing for %u seconds.  The conversation was ended."},
    {251, "The AS/400 system had all the data of the upload.  Whether it replaced the member is not known."},
};

// Shared by all LoadText calls: a returned text lasts only until the next call, and longer ones
// are cut to 254 characters.
char TextBuffer[255];

}  // namespace

void ResetFakePlatform() {
  Fake = FakePlatform();
  Settings.BatchMode = false;
  Settings.RouterMode = 1;
  Settings.TraceRecords = Settings.TraceHOSTXFR = false;
  // Nonnull but no real window; the functions here ignore their window argument.
  MainWindow = reinterpret_cast<HWND>(0x1234);
  ConversationId = 0;
  LastSystemName.clear();
  SentOptions = SentOptionsRecord();
  OptionsSupported = true;
  SuppressHostMessage = TransferCancelled = UploadCommitting = false;
  Settings.HostTimeout = kDefaultHostTimeout;
  HostMessage[0] = '\0';
  CurrentRequest = TransferRequest();
  Provider = BoundProvider();
  // Must come after the whole record is replaced, which would overwrite it.
  Provider.Ready = true;
  Language = "US";
  HelpFile = "TARNXFRH.US";
}

// A text set by the test wins over the US one. A number in neither table comes back as four hex
// digits, so 300 gives "012C" and a missing text shows up in the recorded message.
const char *LoadText(unsigned number) {
  const auto own = Fake.Texts.find(number);
  const auto us = kTexts.find(number);
  if (own != Fake.Texts.end())
    std::snprintf(TextBuffer, sizeof TextBuffer, "%s", own->second.c_str());
  else if (us != kTexts.end())
    std::snprintf(TextBuffer, sizeof TextBuffer, "%s", us->second.c_str());
  else
    std::snprintf(TextBuffer, sizeof TextBuffer, "%04X", number);
  return TextBuffer;
}

int ShowMessage(HWND, const char *text, const char *caption, unsigned type) {
  // Recorded before the answer is chosen, so a message is seen whatever the test answers.
  Fake.Messages.push_back({text, caption ? caption : "(default)", type, false});
  if (Fake.Answers.empty()) return IDOK;
  const int answer = Fake.Answers.front();
  // Each answer serves one message.
  Fake.Answers.erase(Fake.Answers.begin());
  return answer;
}

std::string SystemErrorText(unsigned code) {
  auto found = Fake.SystemErrors.find(code);
  return found == Fake.SystemErrors.end() ? std::string() : found->second;
}

// Leaves Fake.Answers alone, so queued answers stay for ShowMessage.
int PlainMessageBox(HWND, const char *text, const char *caption, unsigned type) {
  Fake.Messages.push_back({text, caption ? caption : "(default)", type, true});
  return IDOK;
}

bool AppendRecordTrace(const void *bytes, size_t count) {
  // A failing write adds nothing to the trace.
  if (Fake.RecordTraceFails) return false;
  Fake.RecordTrace.append(static_cast<const char *>(bytes), count);
  return true;
}

bool CallWinHelp(HWND, const char *helpFile, unsigned command, DWORD data) {
  // Failed attempts are recorded too, which lets a test follow the order in which help files are
  // tried.
  Fake.HelpCalls.push_back(std::string(helpFile) + " " + std::to_string(command) + " " + std::to_string(data));
  for (const std::string &file : Fake.HelpFilesThatWork)
    if (file == helpFile) return true;
  return false;
}

DWORD FreeDiskBytes(const char *) { return Fake.FreeBytes; }

void DispatchPendingMessages() {
  // Counted before the hook runs, so the hook sees its own call included.
  ++Fake.Dispatches;
  if (Fake.OnDispatch) Fake.OnDispatch();
}

}  // namespace tarn::program
