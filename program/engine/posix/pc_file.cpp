// PC files on a POSIX system (the native builds of the engine).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc_file.h"

namespace tarn::program {

namespace {

// The DOS error code nearest to an errno value.
int DosError(int error) {
  switch (error) {
    case ENOENT:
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
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    if (dosError) *dosError = DosError(errno);
    return kNoFile;
  }
  if (dosError) *dosError = 0;
  return fd;
}

PcFileHandle PcFileOpenRead(const char *path, int *dosError) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    if (dosError) *dosError = errno == ENOENT ? 2 : DosError(errno);  // file not found
    return kNoFile;
  }
  if (dosError) *dosError = 0;
  return fd;
}

bool PcFileExists(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

long PcFileWrite(PcFileHandle file, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(static_cast<int>(file), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<long>(done) : -1;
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
      return -1;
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

bool PcFileClose(PcFileHandle file) { return ::close(static_cast<int>(file)) == 0; }

}  // namespace tarn::program
