// PC files on a POSIX system (the native builds of the engine). PC paths
// go through the drive table (dos_drives.h); new files may be staged
// (pc_file_staging.h).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dos_drives.h"
#include "pc_file.h"
#include "pc_file_staging.h"

namespace tarn::program {

namespace {

struct StagedFile {
  std::string Written;  // where the bytes are
  std::string Final;    // the name it takes on commit
};

bool Staging = false;
std::map<int, StagedFile> OpenStaged;  // by descriptor, until closed
std::vector<StagedFile> ClosedStaged;
unsigned Failures = 0;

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
      return 39;  // disk full
    default:
      return 31;  // general failure
  }
}

}  // namespace

PcFileHandle PcFileCreate(const char *path, int *dosError) {
  std::string target;
  if (!PosixPathOf(path, target, dosError)) return Failed(kNoFile);
  std::string written = target;
  int fd;
  if (Staging) {
    const size_t slash = target.rfind('/');
    written = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".tarnxfr-XXXXXX";
    fd = ::mkstemp(&written[0]);
    // mkstemp's file is private to its owner; the finished file gets the
    // mode a plain create would give it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (fd >= 0) ::fchmod(fd, 0666 & ~mask);
  } else {
    fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  }
  if (fd < 0) {
    if (dosError) *dosError = DosError(errno);
    return Failed(kNoFile);
  }
  if (Staging) OpenStaged[fd] = {written, target};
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

long PcFileWrite(PcFileHandle file, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(static_cast<int>(file), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : Failed(-1L);
    }
    if (n == 0) break;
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

long PcFileSeek(PcFileHandle file, long position) {
  return static_cast<long>(::lseek(static_cast<int>(file), position, SEEK_SET));
}

long PcFileTell(PcFileHandle file) { return static_cast<long>(::lseek(static_cast<int>(file), 0, SEEK_CUR)); }

bool PcFileClose(PcFileHandle file) {
  const auto staged = OpenStaged.find(static_cast<int>(file));
  if (staged != OpenStaged.end()) {
    ClosedStaged.push_back(staged->second);
    OpenStaged.erase(staged);
  }
  return ::close(static_cast<int>(file)) == 0 || Failed(false);
}

void StagePcFiles(bool on) { Staging = on; }

bool CommitStagedPcFiles() {
  bool all = true;
  for (const StagedFile &file : ClosedStaged)
    if (std::rename(file.Written.c_str(), file.Final.c_str()) != 0) all = Failed(false);
  ClosedStaged.clear();
  return all;
}

void DiscardStagedPcFiles() {
  for (const StagedFile &file : ClosedStaged) std::remove(file.Written.c_str());
  ClosedStaged.clear();
}

unsigned PcFileFailures() { return Failures; }

}  // namespace tarn::program
