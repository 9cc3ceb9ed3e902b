// tarnhost passwd: sets a user's password hash in a users file.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <openssl/crypto.h>

#include "frame.h"
#include "serve.h"
#include "sign_on.h"

namespace tarn::host {
namespace {

const char kUsage[] =
    "usage: tarnhost passwd --users FILE USER\n"
    "  asks for USER's password on the terminal (or reads one line from standard\n"
    "  input when it is not a terminal) and writes its salted hash into FILE\n";

// Exit code 2 means the command line or the password was unusable; failures after that point
// return 1. A null problem prints the usage text alone.
int usage(const char *problem) {
  if (problem) std::fprintf(stderr, "tarnhost passwd: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// One line of standard input; on a terminal with a prompt and without echo.
bool read_secret(const char *prompt, std::string *out) {
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed before echo went off, so characters already shown on the
    // screen don't become part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool got = static_cast<bool>(std::getline(std::cin, *out));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  // Piped input with CRLF line ends would otherwise leave a carriage return as the password's last
  // character, and the hash would not match what the user types.
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return got;
}

}  // namespace

int passwd_command(int argc, char **argv) {
  std::string users_path, user;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--users") {
      if (i + 1 >= argc) return usage("--users needs a file");
      users_path = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown argument " + arg).c_str());
    } else if (user.empty()) {
      user = arg;
    } else {
      return usage("one user at a time");
    }
  }
  if (users_path.empty() || user.empty()) return usage(nullptr);
  std::string password, again;
  // This fails at end of input or when the terminal's settings can't be read. An empty line counts
  // as read and is turned down by the length check further down.
  if (!read_secret(("Password for " + user + ": ").c_str(), &password)) return usage("no password given");
  const bool terminal = isatty(STDIN_FILENO);
  // Only a terminal is asked twice, since a typing slip can't be seen there. Piped input supplies
  // one line, and again stays empty.
  if (terminal && (!read_secret("Again: ", &again) || again != password)) {
    OPENSSL_cleanse(&password[0], password.size());
    std::fputs("tarnhost passwd: the two passwords differ; nothing changed\n", stderr);
    return 1;
  }
  if (!again.empty()) OPENSSL_cleanse(&again[0], again.size());
  if (password.empty() || password.size() > router::kMaxPasswordSize) {
    if (!password.empty()) OPENSSL_cleanse(&password[0], password.size());
    return usage("a password has 1 to 128 characters");
  }
  const std::string hash = hash_password(password);
  // The plain password is wiped before the users file is touched, whatever the outcome there.
  // OPENSSL_cleanse is used because a plain memset of memory that isn't read again may be
  // optimised away.
  OPENSSL_cleanse(&password[0], password.size());
  std::string error;
  // An empty hash means hashing failed. The test short-circuits, so the users file is not opened
  // for it.
  if (hash.empty() || !set_user_password(users_path, user, hash, &error)) {
    std::fprintf(stderr, "tarnhost passwd: %s\n", hash.empty() ? "no hash could be made" : error.c_str());
    return 1;
  }
  std::fprintf(stderr, "tarnhost passwd: password of %s set in %s\n", user.c_str(), users_path.c_str());
  return 0;
}

}  // namespace tarn::host
