/*
 * Checks the password source at program start, then installs the callback that fills in the user
 * id and password when a system asks for sign-on. A password from a file or a variable is read
 * once, here, so a bad one stops the run before any transfer. Without either, the terminal is
 * asked anew at each call of the callback.
 */
#include "sign_on.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "frame.h"
#include "sign_on_prompt.h"

namespace tarn::tarnxfr {
namespace {

// The first line of the file, which only its owner may read or change.
bool ReadPasswordFile(const std::string &path, std::string &password, std::string &error) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks use fstat on the
  // open descriptor, so they apply to the very file that is read, even if the path is replaced
  // meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error = "--password-file " + path + ": not a file that can be read";
    return false;
  }
  // Any group or other bit refuses the file: 0640 fails, 0600 and 0400 pass.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    ::close(fd);
    error = "--password-file " + path + ": others may read or change it; make it the owner's alone (chmod 600)";
    return false;
  }
  // Two bytes over the limit leave room for a line end after the longest password, and let an
  // overlong line show as too long instead of being cut to fit.
  char buffer[router::kMaxPasswordSize + 2];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  password.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  const size_t end = password.find_first_of("\r\n");
  if (end != std::string::npos) password.resize(end);
  if (password.empty() || password.size() > router::kMaxPasswordSize) {
    error = "--password-file " + path + ": its first line is not a password of 1 to 128 characters";
    return false;
  }
  return true;
}

// One line from the terminal, shown or not as it is typed.
bool AskTerminal(const std::string &prompt, bool echo, std::string &answer) {
  // The controlling terminal, not standard input, so the prompt works when input or output is
  // redirected.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return false;
  termios saved{};
  const bool quiet = !echo && tcgetattr(tty, &saved) == 0;
  if (quiet) {
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards what was typed before the prompt.
    tcsetattr(tty, TCSAFLUSH, &hidden);
  }
  bool written = ::write(tty, prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size());
  answer.clear();
  char c = 0;
  while (written && ::read(tty, &c, 1) == 1 && c != '\n') answer += c;
  if (quiet) {
    tcsetattr(tty, TCSAFLUSH, &saved);
    // The Enter that ended the input was not echoed, so the line is ended here.
    written = ::write(tty, "\n", 1) == 1 && written;
  }
  ::close(tty);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return written && !answer.empty();
}

}  // namespace

bool InstallSignOn(const Arguments &line, std::string &error) {
  std::string given;
  if (!line.PasswordFile.empty() && !ReadPasswordFile(line.PasswordFile, given, error)) return false;
  // With both options given, the variable's value replaces the file's, though the file must still
  // pass its checks.
  if (!line.PasswordEnv.empty()) {
    const char *value = std::getenv(line.PasswordEnv.c_str());
    given = value ? value : "";
    if (given.empty() || given.size() > router::kMaxPasswordSize) {
      error = "--password-env " + line.PasswordEnv + ": no password of 1 to 128 characters in it";
      return false;
    }
  }
  const bool from_terminal = line.PasswordFile.empty() && line.PasswordEnv.empty();
  // The password is captured by value because the callback outlives this function.
  router::install_sign_on_prompt([given, from_terminal](const std::string &system, router::SignOnFields *fields) {
    if (!from_terminal) {
      fields->password = given;
      // Without a user id this fails; the terminal is not asked when an option gave the password.
      return !fields->user.empty();
    }
    if (fields->user.empty() && !AskTerminal("User id for " + system + ": ", true, fields->user)) return false;
    return AskTerminal("Password for " + fields->user + " on " + system + ": ", false, fields->password);
  });
  return true;
}

}  // namespace tarn::tarnxfr
