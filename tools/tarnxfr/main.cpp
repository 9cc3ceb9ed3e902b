// tarnxfr: TARNXFR's batch mode on POSIX. The request files, the program's
// engine, HOSTXFR's engine and the router are those of the Windows program;
// what differs is the platform layer: files through the drive table, texts
// from the built-in string table, messages on standard error, interrupts in
// place of the message pump, progress on a terminal.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "core_platform.h"
#include "dos_drives.h"
#include "download_run.h"
#include "ini_file.h"
#include "intl_settings.h"
#include "linked_hostxfr.h"
#include "linked_provider.h"
#include "messages.h"
#include "native_program.h"
#include "net.h"
#include "path_parts.h"
#include "pc_charset.h"
#include "posix/pc_file_failures.h"
#include "program_settings.h"
#include "program_state.h"
#include "progress_stats.h"
#include "provider_binding.h"
#include "request_text.h"
#include "resource_ids.h"
#include "run_progress.h"
#include "settings_file.h"
#include "sign_on.h"
#include "sign_on_prompt.h"
#include "start_checks.h"
#include "system_ini.h"
#include "tarn_version.h"
#include "text_format.h"
#include "transfer_client.h"
#include "transfer_request.h"
#include "transfer_run.h"
#include "upload_run.h"

namespace tarn::tarnxfr {

namespace {

using namespace program;

const char kSettingsName[] = "TARN.INI";
const char kSystemsName[] = "EHNAPPC.INI";

SettingsFile Settings;
std::vector<uint8_t> IoBufferBlock;

// The conversation of each system the run has talked to, kept while the
// requests of other systems run: one conversation per system. The Transfer
// Function client holds one conversation at a time; the others wait here
// with the options their host accepted.
struct ParkedConversation {
  DWORD Id;
  SentOptionsRecord Options;
  bool OptionsSupported;
};
std::map<std::string, ParkedConversation> Parked;  // by system name as the requests give it

// Makes the conversation of `system` (if the run has one) the client's.
void TakeConversationOf(HostLink &client, const std::string &system) {
  static std::string handed;  // the system of the conversation the client holds
  // The client forgets the system of a conversation that broke.
  const bool intact = LastSystemName == handed;
  if (ConversationId != 0 && intact && handed == system) return;
  if (ConversationId != 0 && intact) {
    Parked[handed] = {ConversationId, SentOptions, OptionsSupported};
  } else if (ConversationId != 0) {
    CallBlock end;
    client.Call(nullptr, TF_END_CONVERSATION, &end);
  }
  ConversationId = 0;
  LastSystemName.clear();
  SentOptions = SentOptionsRecord();
  handed = system;
  const auto parked = Parked.find(system);
  if (parked == Parked.end()) return;
  ConversationId = parked->second.Id;
  LastSystemName = system;
  SentOptions = parked->second.Options;
  OptionsSupported = parked->second.OptionsSupported;
  Parked.erase(parked);
}

int Usage(const std::string &error) {
  std::fprintf(stderr, "tarnxfr: %s\nTry \"tarnxfr --help\".\n", error.c_str());
  return kExitUsage;
}

// The file named by the option, else the one beside the first request file,
// its name in any case.
std::string SettingsPath(const std::string &option, const Arguments &line, const char *name) {
  if (!option.empty()) return option;
  const std::string folder = DirectoryPart(line.RequestFiles.front(), PathStyle::Posix);
  return PathIn(folder, EntryName(folder.empty() ? "." : folder, name));
}

// The system table: EHNAPPC.INI, then the command line's systems and user
// id. The file is needed only when the command line names no system; the
// entries of it that cannot be used are reported, unless the command line
// gives the system.
bool InstallSystems(const Arguments &line) {
  const std::string path = SettingsPath(line.SystemsFile, line, kSystemsName);
  ini::IniFile file;
  const bool needed = !line.SystemsFile.empty() || line.Systems.empty();
  if (!ini::read_ini_file(path, &file) && needed) {
    ReportFileError(nullptr, IDS_ERROR_READING_FILE, path.c_str(), IDS_DOS_ERROR_BASE + 2);
    return false;
  }
  router::SystemTable table = router::system_table_of(file, path);
  for (const auto &[name, address] : line.Systems) {
    router::SystemEntry entry;
    entry.name = name;
    if (!router::parse_system_address(address, &entry)) {
      Usage("--system " + name + "=" + address + ": not HOST:PORT or tls:HOST:PORT");
      return false;
    }
    if (const router::SystemEntry *existing = table.find(name))
      table.systems[size_t(existing - table.systems.data())] = entry;
    else
      table.systems.push_back(entry);
  }
  for (const ini::SettingProblem &problem : table.problems) {
    const bool replaced = std::any_of(line.Systems.begin(), line.Systems.end(), [&](const auto &system) {
      return ini::upper(system.first) == ini::upper(problem.key);
    });
    if (!replaced) ShowMessage(nullptr, ini::describe(problem).c_str(), kProgramTitle, MB_ICONEXCLAMATION);
  }
  if (line.UserGiven) table.user_id = line.UserId;
  router::install_system_table(table);
  return true;
}

// TARN.INI: the file named by --settings, else the one beside the first
// request file. Without that one every setting takes its default, as
// TARNXFR's do; a named file that cannot be read stops the run.
bool LoadSettings(const Arguments &line) {
  const std::string path = SettingsPath(line.SettingsFile, line, kSettingsName);
  if (Settings.Load(path)) return true;
  const bool absent = ::access(path.c_str(), F_OK) != 0;
  if (line.SettingsFile.empty() && absent) return true;
  ReportFileError(nullptr, IDS_ERROR_READING_FILE, path.c_str(), IDS_DOS_ERROR_BASE + (absent ? 2 : 5));
  return false;
}

// The program's start as TARNXFR's: settings, I/O buffer, router mode,
// provider, translation tables and the start-up probe. False after the
// message that says why not.
bool Start(const Arguments &line, TransferFunctionClient &client) {
  if (!LoadSettings(line)) return false;
  const ProfileReader profile = Settings.Reader();
  IoBufferSize = IoBufferSizeSetting(profile);
  IoBufferBlock.assign(IoBufferSize, 0);
  IoBuffer = IoBufferSize ? IoBufferBlock.data() : nullptr;
  if (!IoBuffer) {
    ShowMessage(nullptr, LoadText(IDS_NOT_ENOUGH_MEMORY), kProgramTitle, MB_ICONEXCLAMATION);
    return false;
  }
  // One way to a host, the router linked in: RouterType means nothing here.
  program::Settings.RouterMode = RouterModeOf("Tarnview");
  LinkedLoader loader;
  if (!BindProvider(program::Settings.RouterMode, loader, client.Provider)) return false;
  ReadRunSwitches(profile, program::Settings);
  hostxfr::WriteStepTraces(IsYes(profile("FTS", "TraceSteps", "No", 8)));
  if (program::Settings.TraceRecords && !OpenRecordTrace()) {
    ReportFileError(nullptr, IDS_ERROR_WRITING_FILE, "rectrace.fts", IDS_DOS_ERROR_BASE + 5);
    return false;
  }
  if (!InstallSystems(line)) return false;
  std::string error;
  if (!InstallSignOn(line, error)) {
    Usage(error);
    return false;
  }
  return StartProvider(client);
}

void ReportFormatError(const std::string &path, unsigned code) {
  char text[TARN_TEXT_BUFFER_SIZE + 300];
  FormatText<IDS_REQUEST_FILE_INVALID>(text, sizeof text, path.c_str(), code);
  ShowMessage(nullptr, text, kProgramTitle, MB_ICONEXCLAMATION);
}

// Reads and parses one request file into CurrentRequest, with the options
// of the settings file as the start; false after the message.
bool ReadRequest(const std::string &path) {
  ResetRequestFields(CurrentRequest);
  LoadTransferOptions(Settings.Reader(), IntlSettings(), CurrentOptions);
  OptionsSupported = true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ReportFileError(nullptr, IDS_ERROR_READING_FILE, path.c_str(), IDS_DOS_ERROR_BASE + 2);
    return false;
  }
  // One byte past the limit tells a file too large, however large it is.
  std::string text(kMaxRequestFileSize + 1, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxRequestFileSize) {
    ReportFormatError(path, kRequestFileTooLarge);
    return false;
  }
  for (char &c : text)
    if (c == '\0') c = ' ';
  OemToAnsiBytes(reinterpret_cast<uint8_t *>(&text[0]), text.size());
  const unsigned code = ParseRequestText(text, CurrentRequest, CurrentOptions, IntlDecimalChar());
  if (code != 0) {
    ReportFormatError(path, code);
    return false;
  }
  if (CurrentRequest.Direction == Direction::Download && CurrentRequest.OutputDevice != kOutputDisk) {
    ShowMessage(nullptr, "Output to the display or the printer needs TARNXFR on Windows.", kProgramTitle,
                MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Runs the request read last; its exit status. With `strict`, a completed
// run that warned about its data or uploaded no record says so.
int RunRequest(RunProgress &progress, const std::string &path, bool strict) {
  if (!CheckTransferStart(CurrentRun, nullptr)) return kExitRequestFile;
  TakeConversationOf(*CurrentRun.Host, CurrentRequest.SystemName);
  const bool download = CurrentRequest.Direction == Direction::Download;
  const unsigned failuresBefore = PcFileFailures();
  ForgetFailures();
  TransferCancelled = false;
  progress.Begin(NamePart(path, PathStyle::Posix));
  // No printer here: a download to the printer ends as not completed.
  const long result = download ? RunDownload(CurrentRun, nullptr, nullptr) : RunUpload(CurrentRun, nullptr);
  progress.End(result == kRunCompleted);
  ReportRunEnd(CurrentRun, nullptr, download, result);
  if (result == kRunCompleted) {
    const bool warned = CurrentRun.DataWarnings > 0 || (!download && CurrentRun.RecordsTransferred == 0);
    return strict && warned ? kExitCompletedWithWarnings : kExitCompleted;
  }
  if (Interrupted()) return kExitInterrupted;
  if (result == kRunFileError || PcFileFailures() != failuresBefore) return kExitPcFile;
  if (IsBrokenConversation(LastFailure())) {
    const std::string why = router::last_allocate_error();
    if (!why.empty()) std::fprintf(stderr, "tarnxfr: system %s: %s\n", CurrentRequest.SystemName.c_str(), why.c_str());
    return kExitConversation;
  }
  if (LastFailure() != 0) return kExitHostRefusal;
  return kExitNotCompleted;
}

const char *OutcomeText(int status) {
  switch (status) {
    case kExitCompleted:
      return "completed";
    case kExitCompletedWithWarnings:
      return "completed with warnings";
    case kExitRequestFile:
      return "request file error";
    case kExitHostRefusal:
      return "refused by the host";
    case kExitPcFile:
      return "PC file error";
    case kExitConversation:
      return "conversation failed";
    case kExitInterrupted:
      return "interrupted";
    default:
      return "not completed";
  }
}

void Finish(HostLink &client) {
  if (EndAllAtExit) {
    CallBlock end;
    client.Call(nullptr, TF_END_ALL, &end);
  }
  CloseRecordTrace();
  CloseLog();
}

int Run(const Arguments &line, TransferFunctionClient &client) {
  program::Settings.BatchMode = true;
  EchoMessages(true);
  for (size_t i = 0; i < line.RequestFiles.size(); ++i)
    program::Settings.CommandLine += (i ? " " : "") + line.RequestFiles[i];
  if (line.Drives.empty()) {
    char folder[4096];
    MapDrive('C', ::getcwd(folder, sizeof folder) ? folder : ".");
  }
  for (const auto &[letter, folder] : line.Drives) MapDrive(letter, folder);
  CatchInterrupts();
  if (!line.LogFile.empty() && !OpenLog(line.LogFile.c_str(), program::Settings)) return kExitUsage;
  if (!Start(line, client)) {
    Finish(client);
    return kExitUsage;
  }
  static RunProgress progress(line.Quiet ? nullptr : stderr);
  InstallRunUi(&progress);
  BeforeEachEcho([] { progress.Break(); });
  int status = kExitCompleted;
  for (const std::string &path : line.RequestFiles) {
    const int outcome = Interrupted()       ? kExitInterrupted
                        : ReadRequest(path) ? RunRequest(progress, path, line.Strict)
                                            : kExitRequestFile;
    if (!line.Quiet) {
      std::string counts;
      if (outcome == kExitCompleted || outcome == kExitCompletedWithWarnings)
        counts = ", " + std::to_string(CurrentRun.RecordsTransferred) + " records";
      std::printf("%s: %s%s\n", path.c_str(), OutcomeText(outcome), counts.c_str());
      std::fflush(stdout);
    }
    // A failure outweighs warnings.
    if (status == kExitCompleted || (status == kExitCompletedWithWarnings && outcome != kExitCompleted))
      status = outcome;
  }
  InstallRunUi(nullptr);
  BeforeEachEcho(nullptr);
  Finish(client);
  return status;
}

}  // namespace

}  // namespace tarn::tarnxfr

int main(int argc, char **argv) {
  using namespace tarn::tarnxfr;
  Arguments line;
  std::string error;
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), line, error)) return Usage(error);
  if (line.Help) {
    std::fputs(HelpText(), stdout);
    return kExitCompleted;
  }
  if (line.Version) {
    std::puts("tarnxfr " TARN_VERSION_STRING);
    return kExitCompleted;
  }
  // The program's one road to the host, for the runs through the run.
  tarn::program::TransferFunctionClient client(tarn::program::Settings, tarn::program::Provider);
  tarn::program::CurrentRun.Host = &client;
  return Run(line, client);
}
