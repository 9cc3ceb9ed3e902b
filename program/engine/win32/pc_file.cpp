// PC files through the Win32 file API. A new file is written as
// "~TXnnnn.TMP" in the folder of its name until it is committed.
#include <windows.h>

#include <string>
#include <vector>

#include "pc_file.h"

namespace tarn::program {

namespace {

struct StagedFile {
  std::string Name;     // the PC path it was created for
  std::string Written;  // the temporary file
  std::string Final;    // the full path it becomes on commit
};

std::vector<StagedFile> Staged;

HANDLE Handle(PcFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The low Win32 error codes are the DOS error codes.
int DosErrorOf(DWORD error) { return error > 0 && error < 256 ? static_cast<int>(error) : 31; }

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
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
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
  const HANDLE existing = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) return Opened(existing, dosError);
  if (existing != INVALID_HANDLE_VALUE) {
    const bool disk = GetFileType(existing) == FILE_TYPE_DISK;
    CloseHandle(existing);
    if (!disk) return Opened(CreateForWriting(path), dosError);
  }
  StagedFile file{path, {}, {}};
  const PcFileHandle created = Opened(CreateBeside(path, file.Written, file.Final), dosError);
  if (created != kNoFile) Staged.push_back(file);
  return created;
}

PcFileHandle PcFileOpenRead(const char *path, int *dosError) {
  return Opened(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                dosError);
}

bool PcFileExists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

long PcFileWrite(PcFileHandle file, const void *bytes, size_t count) {
  DWORD written = 0;
  if (!WriteFile(Handle(file), bytes, static_cast<DWORD>(count), &written, nullptr) && written == 0) return -1;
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

long PcFileSeek(PcFileHandle file, long position) {
  const DWORD result = SetFilePointer(Handle(file), position, nullptr, FILE_BEGIN);
  return result == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(result);
}

long PcFileTell(PcFileHandle file) {
  const DWORD result = SetFilePointer(Handle(file), 0, nullptr, FILE_CURRENT);
  return result == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(result);
}

bool PcFileClose(PcFileHandle file) { return CloseHandle(Handle(file)) != 0; }

bool CommitStagedPcFile(const char *path, int *dosError) {
  if (dosError) *dosError = 0;
  for (auto file = Staged.begin(); file != Staged.end(); ++file) {
    if (file->Name != path) continue;
    const StagedFile staged = *file;
    Staged.erase(file);
    if (MoveFileExA(staged.Written.c_str(), staged.Final.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    if (dosError) *dosError = DosErrorOf(GetLastError());
    DeleteFileA(staged.Written.c_str());
    return false;
  }
  return true;
}

void DiscardStagedPcFiles() {
  for (const StagedFile &file : Staged) DeleteFileA(file.Written.c_str());
  Staged.clear();
}

}  // namespace tarn::program
