// The command line of tarnxfr and its exit statuses.
#ifndef TARN_TOOLS_TARNXFR_COMMAND_LINE_H
#define TARN_TOOLS_TARNXFR_COMMAND_LINE_H

#include <string>
#include <utility>
#include <vector>

namespace tarn::tarnxfr {

// Exit statuses: the first request that failed gives the run's; warnings
// count only when no request failed.
enum ExitStatus {
  kExitCompleted = 0,              // every request completed
  kExitNotCompleted = 1,           // a transfer did not complete for another reason
  kExitUsage = 2,                  // the command line or the settings are wrong
  kExitRequestFile = 3,            // a request file cannot be read or is not valid
  kExitHostRefusal = 4,            // the host refused a statement or its data
  kExitPcFile = 5,                 // a PC file or description cannot be read or written
  kExitConversation = 6,           // the system cannot be reached or the conversation broke
  kExitCompletedWithWarnings = 7,  // --strict: completed, with data warnings or no record uploaded
  kExitInterrupted = 130,          // SIGINT or SIGTERM
};

struct Arguments {
  std::vector<std::string> RequestFiles;
  std::vector<std::pair<std::string, std::string>> Systems;  // NAME, HOST:PORT
  std::vector<std::pair<char, std::string>> Drives;          // letter, folder
  std::string UserId;                                        // empty: the system table's
  bool UserGiven = false;
  std::string PasswordFile;  // the password when a host asks: the file's first line
  std::string PasswordEnv;   // or this variable's value; neither: asked on the terminal
  std::string LogFile;
  std::string SettingsFile;  // TARN.INI
  std::string SystemsFile;   // EHNAPPC.INI
  bool Quiet = false;
  bool Strict = false;  // completed runs with data warnings give their own status
  bool Help = false;
  bool Version = false;
};

// Parses the arguments after the program name; false with the reason in
// `error`.
bool ParseCommandLine(const std::vector<std::string> &arguments, Arguments &line, std::string &error);

// The text of --help.
const char *HelpText();

}  // namespace tarn::tarnxfr

#endif
