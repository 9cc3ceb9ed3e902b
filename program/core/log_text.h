// Texts of the log file TARNXFR.LOG and the help file choice, platform-free.
#ifndef TARN_PROGRAM_CORE_LOG_TEXT_H
#define TARN_PROGRAM_CORE_LOG_TEXT_H

#include <string>

namespace tarn::program {

struct LocalTime {
  int Year, Month, Day, Hour, Minute, Second;
};

// "%02d/%02d/%02d %02d:%02d:%02d": month, day, year modulo 100, hour, minute,
// second.
std::string FormatTimeStamp(const LocalTime &time);

// The log's beginning up to its first time stamp: in batch mode "TARNXFR"
// and the command line, then the header line, an empty line and "Started   ".
std::string LogHeader(bool batchMode, const std::string &commandLine);

// The log's end before its last time stamp: "\r\n", "Completed", a blank.
std::string LogTrailerStart();

// The language of the library and help file ("US" unless TARN.INI says
// otherwise) and the help file in use ("TARNXFRH.%s"; "TARNXFRH.US" once
// Windows Help failed on the language's own file).
extern std::string Language;
extern std::string HelpFile;

}  // namespace tarn::program

#endif
