// PC files through the Win32 file API.
#include <windows.h>

#include "pc_file.h"

namespace tarn::program {

namespace {

HANDLE Handle(PcFileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The file of a CreateFile result, or kNoFile with the DOS error code.
PcFileHandle Opened(HANDLE h, int *dosError) {
  if (h == INVALID_HANDLE_VALUE) {
    // The low Win32 error codes are the DOS error codes.
    const DWORD error = GetLastError();
    if (dosError) *dosError = error > 0 && error < 256 ? static_cast<int>(error) : 31;
    return kNoFile;
  }
  if (dosError) *dosError = 0;
  return reinterpret_cast<PcFileHandle>(h);
}

}  // namespace

PcFileHandle PcFileCreate(const char *path, int *dosError) {
  return Opened(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                dosError);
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

}  // namespace tarn::program
