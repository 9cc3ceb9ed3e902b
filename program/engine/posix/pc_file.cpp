// PC files on a POSIX system (the native builds of the engine). PC paths
// go through the drive table (dos_drives.h); a new file is written as
// ".tarnxfr-XXXXXX" in the folder of its name until it is committed.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos_drives.h"
#include "pc_file.h"
#include "pc_file_failures.h"
#include "path_parts.h"
#include "pc_file_staging.h"

namespace tarn::program {

namespace {

unsigned Failures = 0;

constexpr int kDiskFull = 39;

// A failed operation: counted, and its result passed on.
template <typename T>
T Failed(T result) {
  ++Failures;
  return result;
}

// The DOS error code nearest to an errno value.
int DosError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return 3;  // path not found
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;  // access denied
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case ENOMEM:
      return 8;  // not enough memory
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return 31;  // general failure
  }
}

// A new file beside target; its mode that of the file it replaces, else the
// one a plain create gives (mkstemp's file is private to its owner).
int CreateBeside(const std::string &target, const struct stat *existing, std::string &written) {
  written = target.substr(0, target.size() - NamePart(target, PathStyle::Posix).size()) + ".tarnxfr-XXXXXX";
  const int fd = ::mkstemp(&written[0]);
  if (fd < 0) return fd;
  mode_t mode;
  if (existing) {
    mode = existing->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  return fd;
}

}  // namespace

PcFileHandle PcFileCreate(const char *path, int *dosError) {
  std::string target;
  if (!PosixPathOf(path, target, dosError)) return Failed(kNoFile);
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  std::string written;
  int fd;
  if (exists && !S_ISREG(existing.st_mode))
    fd = ::open(target.c_str(), O_RDWR | O_TRUNC);
  else if (exists && ::access(target.c_str(), W_OK) != 0)
    fd = -1;
  else
    fd = CreateBeside(target, exists ? &existing : nullptr, written);
  if (fd < 0) {
    if (dosError) *dosError = DosError(errno);
    return Failed(kNoFile);
  }
  if (!written.empty()) AddStagedPcFile(path, written, target);
  if (dosError) *dosError = 0;
  return fd;
}

PcFileHandle PcFileOpenRead(const char *path, int *dosError) {
  std::string source;
  if (!PosixPathOf(path, source, dosError)) return Failed(kNoFile);
  const int fd = ::open(source.c_str(), O_RDONLY);
  if (fd < 0) {
    if (dosError) *dosError = errno == ENOENT ? 2 : DosError(errno);  // file not found
    return Failed(kNoFile);
  }
  if (dosError) *dosError = 0;
  return fd;
}

bool PcFileExists(const char *path) {
  std::string target;
  struct stat st;
  return PosixPathOf(path, target, nullptr) && ::stat(target.c_str(), &st) == 0;
}

long PcFileWrite(PcFileHandle file, const void *bytes, size_t count, int *dosError) {
  const char *p = static_cast<const char *>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(static_cast<int>(file), p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error ran out of room.
      if (dosError) *dosError = n < 0 ? DosError(errno) : kDiskFull;
      return done > 0 ? Failed(static_cast<long>(done)) : Failed(-1L);
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long PcFileRead(PcFileHandle file, void *bytes, size_t count) {
  char *p = static_cast<char *>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(static_cast<int>(file), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(-1L);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

int64_t PcFileSize(PcFileHandle file) {
  struct stat st;
  return ::fstat(static_cast<int>(file), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

long PcFileSeek(PcFileHandle file, long position, int *dosError) {
  const off_t result = ::lseek(static_cast<int>(file), position, SEEK_SET);
  if (result < 0 && dosError) *dosError = DosError(errno);
  return static_cast<long>(result);
}

long PcFileTell(PcFileHandle file) { return static_cast<long>(::lseek(static_cast<int>(file), 0, SEEK_CUR)); }

bool PcFileClose(PcFileHandle file, int *dosError) {
  if (::close(static_cast<int>(file)) == 0) return true;
  if (dosError) *dosError = DosError(errno);
  return Failed(false);
}

bool ReplacePcFile(const std::string &written, const std::string &target, int *dosError) {
  if (std::rename(written.c_str(), target.c_str()) == 0) return true;
  if (dosError) *dosError = DosError(errno);
  return Failed(false);
}

void RemovePcFile(const std::string &path) { std::remove(path.c_str()); }

unsigned PcFileFailures() { return Failures; }

}  // namespace tarn::program
