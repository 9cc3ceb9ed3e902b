/*
 * Turns the arguments after the program's name into an Arguments record, or into one error
 * sentence, and holds the help text. ParseCommandLine first settles what may stand in front (help,
 * version or the word "run"), then walks the rest once, options and request files in any order. It
 * opens no file and reads no environment variable: names are only stored for the caller. On false
 * the record may be partly filled, and only the error counts.
 */
#include "command_line.h"

#include <cctype>

namespace tarn::tarnxfr {

namespace {

// Adjacent literals join into one string, so each line needs its own \n. An option added to
// ParseCommandLine has to be described here by hand.
const char kHelp[] =
    "Usage: tarnxfr run [OPTION...] REQUEST-FILE...\n"
    "       tarnxfr --help | --version\n"
    "Runs TARNXFR request files (.tto downloads, .tfr uploads) against the host, each in turn,\n"
    "as TARNXFR's batch mode does.\n"
    "\n"
    "Options:\n"
    "  --system NAME=HOST:PORT  a system of the system table (replaces one of the same name);\n"
    "                           NAME=tls:HOST:PORT for one reached over TLS (its trust in\n"
    "                           EHNAPPC.INI [TLS])\n"
    "  --user ID                the user id the conversations start with\n"
    "  --password-file FILE     the password, when a host asks for one, is FILE's first line;\n"
    "                           FILE must be readable by its owner alone\n"
    "  --password-env NAME      the password is the value of the environment variable NAME\n"
    "                           (default for both: asked on the terminal, not shown)\n"
    "  --drive X=FOLDER         the folder of drive X: in the request files' PC paths\n"
    "                           (default: C= the current folder)\n"
    "  --log FILE               write the log, in the form of TARNXFR.LOG, to FILE\n"
    "  --settings FILE          TARN.INI (default: the one beside the first request file; without\n"
    "                           it every setting takes its default)\n"
    "  --systems FILE           EHNAPPC.INI (default: the one beside the first request file, needed\n"
    "                           only when no --system is given)\n"
    "  --quiet                  no progress and no outcome lines; messages still go to standard error\n"
    "  --strict                 exit status 7 when a request completed with data warnings\n"
    "                           (fields missing, cut, untranslatable, ...) or uploaded no record\n"
    "  --help                   this text\n"
    "\n"
    "Progress goes to standard error (a bar on a terminal, a line every few seconds\n"
    "otherwise), the outcome of each request to standard output, messages to standard\n"
    "error and the log. Ctrl-C cancels the transfer in progress: a download leaves the\n"
    "PC file as it was before the run, an upload leaves the host member as it was\n"
    "(an upload from NUL, which runs until it is cancelled, ends that way as sent).\n"
    "An upload whose data have all gone to the host is not cancelled: the run waits\n"
    "for the host's answer. A host that sends nothing for [FTS] HostTimeout seconds\n"
    "of TARN.INI (default 300, 0 no limit) ends the run as a broken conversation.\n"
    "\n"
    "Exit status (the first request that failed gives it; warnings only when none failed):\n"
    "  0    every request completed\n"
    "  1    a transfer did not complete for another reason\n"
    "  2    wrong command line or settings (TARN.INI, EHNAPPC.INI)\n"
    "  3    a request file cannot be read or is not valid\n"
    "  4    the host refused a request\n"
    "  5    a PC file or file description cannot be read or written\n"
    "  6    the system cannot be reached or the conversation broke\n"
    "  7    with --strict: every request completed, some with data warnings or no record uploaded\n"
    "  130  interrupted\n";

// "NAME=VALUE" split at the first '='; false when either side is empty.
bool Assignment(const std::string &text, std::string &name, std::string &value) {
  // Only the first '=' splits, so the value may hold more of them: "A=B=C" gives "A" and "B=C". On
  // false both outputs are left untouched.
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
  name = text.substr(0, equals);
  value = text.substr(equals + 1);
  return true;
}

}  // namespace

const char *HelpText() { return kHelp; }

bool ParseCommandLine(const std::vector<std::string> &arguments, Arguments &line, std::string &error) {
  size_t i = 0;
  // Only the first argument is looked at here; whatever follows it is ignored, even if it is
  // wrong.
  if (i < arguments.size() && (arguments[i] == "--help" || arguments[i] == "-h")) {
    line.Help = true;
    return true;
  }
  if (i < arguments.size() && arguments[i] == "--version") {
    line.Version = true;
    return true;
  }
  // Also catches an empty argument list, as the size is tested before the element is read.
  if (i >= arguments.size() || arguments[i] != "run") {
    error = "the command is \"run\"";
    return false;
  }
  for (++i; i < arguments.size(); ++i) {
    const std::string &a = arguments[i];
    // Takes the next argument and moves i past it, so the loop does not see it as an option. The
    // reference a stays on the option itself, which lets the error name it.
    auto value = [&](std::string &out) {
      if (i + 1 >= arguments.size()) {
        error = a + " needs a value";
        return false;
      }
      // Taken as it stands, even with a leading dash: "--log --quiet" names a log file "--quiet".
      out = arguments[++i];
      return true;
    };
    std::string text, name, setting;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after help inside "run", so a later mistake is still reported; only the
      // need for a request file is waived at the end.
      line.Help = true;
    } else if (a == "--quiet" || a == "-q") {
      line.Quiet = true;
    } else if (a == "--strict") {
      line.Strict = true;
    } else if (a == "--log") {
      if (!value(line.LogFile)) return false;
    } else if (a == "--settings") {
      if (!value(line.SettingsFile)) return false;
    } else if (a == "--systems") {
      if (!value(line.SystemsFile)) return false;
    } else if (a == "--password-file" || a == "--password-env") {
      if (!value(a == "--password-file" ? line.PasswordFile : line.PasswordEnv)) return false;
      // Checked after either option, so the order of the two does not matter. Repeating the same
      // option is allowed, and the last value stays.
      if (!line.PasswordFile.empty() && !line.PasswordEnv.empty()) {
        error = "--password-file and --password-env exclude each other";
        return false;
      }
    } else if (a == "--user") {
      if (!value(line.UserId)) return false;
      if (line.UserId.size() > 10) {
        error = "a user id has at most 10 characters";
        return false;
      }
      // Tells a user id given as an empty string from none given at all.
      line.UserGiven = true;
    } else if (a == "--system") {
      if (!value(text)) return false;
      // For "SYS1=tls:host:992" the name is "SYS1" and the setting "tls:host:992". Only the
      // presence of a colon is checked; host and port are not taken apart here.
      if (!Assignment(text, name, setting) || name.size() > 8 || setting.find(':') == std::string::npos) {
        error = "--system takes NAME=HOST:PORT, NAME of at most 8 characters";
        return false;
      }
      // Appended in the order given, repeated names included; nothing is merged or replaced here.
      line.Systems.emplace_back(name, setting);
    } else if (a == "--drive") {
      if (!value(text)) return false;
      // The cast is needed because isalpha is undefined for negative char values. The letter is
      // stored in the case it was typed in.
      if (!Assignment(text, name, setting) || name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0]))) {
        error = "--drive takes X=FOLDER, X a drive letter";
        return false;
      }
      line.Drives.emplace_back(name[0], setting);
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      line.RequestFiles.push_back(a);
    }
  }
  if (!line.Help && line.RequestFiles.empty()) {
    error = "no request file named";
    return false;
  }
  return true;
}

}  // namespace tarn::tarnxfr
