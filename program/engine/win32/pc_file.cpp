// PC files through the Win32 file API. A new file is written as
// "~TXnnnn.TMP" in the folder of its name until it is committed.
#include <windows.h>

#include <string>

#include "pc_file.h"
#include "pc_file_staging.h"

namespace tarn::program {

namespace {

HANDLE Handle(PcFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The low Win32 error codes are the DOS error codes.
int DosErrorOf(DWORD error) { return error > 0 && error < 256 ? static_cast<int>(error) : 31; }

// A write the system cut short without an error ran out of room.
constexpr int kDiskFull = 39;

// Stores the DOS error code of the call that just failed.
void NoteError(int *dosError) {
  if (dosError) *dosError = DosErrorOf(GetLastError());
}

// The file of a CreateFile result, or kNoFile with the DOS error code.
PcFileHandle Opened(HANDLE h, int *dosError) {
  if (h == INVALID_HANDLE_VALUE) {
    if (dosError) *dosError = DosErrorOf(GetLastError());
    return kNoFile;
  }
  if (dosError) *dosError = 0;
  return reinterpret_cast<PcFileHandle>(h);
}

HANDLE CreateForWriting(const char *path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// A new temporary file in the folder of path; the full path in `target`.
HANDLE CreateBeside(const char *path, std::string &written, std::string &target) {
  char full[MAX_PATH];
  char *name = nullptr;
  const DWORD length = GetFullPathNameA(path, sizeof full, full, &name);
  if (length == 0 || length >= sizeof full || !name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  target = full;
  *name = '\0';
  char temporary[MAX_PATH];
  if (!GetTempFileNameA(full, "~TX", 0, temporary)) return INVALID_HANDLE_VALUE;
  const HANDLE h = CreateForWriting(temporary);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary);
    SetLastError(error);
  }
  written = temporary;
  return h;
}

}  // namespace

PcFileHandle PcFileCreate(const char *path, int *dosError) {
  // An existing file must be one that may be written; a device is written directly.
  const HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) return Opened(existing, dosError);
  if (existing != INVALID_HANDLE_VALUE) {
    const bool disk = GetFileType(existing) == FILE_TYPE_DISK;
    CloseHandle(existing);
    if (!disk) return Opened(CreateForWriting(path), dosError);
  }
  std::string written, target;
  const PcFileHandle created = Opened(CreateBeside(path, written, target), dosError);
  if (created != kNoFile) AddStagedPcFile(path, written, target);
  return created;
}

PcFileHandle PcFileOpenRead(const char *path, int *dosError) {
  return Opened(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                dosError);
}

bool PcFileExists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

long PcFileWrite(PcFileHandle file, const void *bytes, size_t count, int *dosError) {
  DWORD written = 0;
  if (!WriteFile(Handle(file), bytes, static_cast<DWORD>(count), &written, nullptr)) {
    NoteError(dosError);
    return written == 0 ? -1 : static_cast<long>(written);
  }
  if (written < count && dosError) *dosError = kDiskFull;
  return static_cast<long>(written);
}

long PcFileRead(PcFileHandle file, void *bytes, size_t count) {
  DWORD read = 0;
  if (!ReadFile(Handle(file), bytes, static_cast<DWORD>(count), &read, nullptr)) return -1;
  return static_cast<long>(read);
}

int64_t PcFileSize(PcFileHandle file) {
  LARGE_INTEGER size;
  return GetFileSizeEx(Handle(file), &size) ? static_cast<int64_t>(size.QuadPart) : -1;
}

long PcFileSeek(PcFileHandle file, long position, int *dosError) {
  const DWORD result = SetFilePointer(Handle(file), position, nullptr, FILE_BEGIN);
  if (result != INVALID_SET_FILE_POINTER) return static_cast<long>(result);
  NoteError(dosError);
  return -1;
}

long PcFileTell(PcFileHandle file) {
  const DWORD result = SetFilePointer(Handle(file), 0, nullptr, FILE_CURRENT);
  return result == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(result);
}

bool PcFileClose(PcFileHandle file, int *dosError) {
  if (CloseHandle(Handle(file))) return true;
  NoteError(dosError);
  return false;
}

bool ReplacePcFile(const std::string &written, const std::string &target, int *dosError) {
  if (MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (dosError) *dosError = DosErrorOf(GetLastError());
  return false;
}

void RemovePcFile(const std::string &path) { DeleteFileA(path.c_str()); }

}  // namespace tarn::program
