// PC data files as the engine writes and reads them: create (staged until
// committed), open for reading, read, write, position, size, close. Errors
// are reported as DOS error codes (2 file not found,
// 3 path not found, 5 access denied, ...), the numbering of the program's
// DOS error texts.
#ifndef TARN_PROGRAM_ENGINE_PC_FILE_H
#define TARN_PROGRAM_ENGINE_PC_FILE_H

#include <cstddef>
#include <cstdint>

namespace tarn::program {

// An open file; kNoFile when none.
using PcFileHandle = intptr_t;
constexpr PcFileHandle kNoFile = -1;

// Creates a file for reading and writing that takes the name path only at
// CommitStagedPcFile: until then it has a temporary name in the folder of
// path, and an existing file of that name stays as it was. A device (not a
// disk file) is written directly. Fails as creating the file in place would
// (path not found, an existing file that may not be written): returns
// kNoFile and stores the DOS error code in *dosError.
PcFileHandle PcFileCreate(const char *path, int *dosError);

// The closed file created for path takes that name, replacing an existing
// file. When it cannot, the new file is removed, the existing one kept, the
// DOS error code stored in *dosError and false returned. True for a name
// with no staged file (a device).
bool CommitStagedPcFile(const char *path, int *dosError);

// Removes the closed files created and not committed.
void DiscardStagedPcFiles();

// Opens an existing file for reading. On failure returns kNoFile and stores
// the DOS error code in *dosError.
PcFileHandle PcFileOpenRead(const char *path, int *dosError);

// True when a file of that name exists.
bool PcFileExists(const char *path);

// Writes count bytes; returns the number written, or -1 on failure. When
// fewer than count were written, the DOS error code goes to *dosError (39,
// disk full, for a write the system cut short without an error).
long PcFileWrite(PcFileHandle file, const void *bytes, size_t count, int *dosError = nullptr);

// Reads up to count bytes; fewer only at the end of the file. Returns the
// number read (0 at the end), or -1 on failure.
long PcFileRead(PcFileHandle file, void *bytes, size_t count);

// The size of the file in bytes, or -1.
int64_t PcFileSize(PcFileHandle file);

// Moves to an absolute position; returns the new position, or -1 with the
// DOS error code in *dosError.
long PcFileSeek(PcFileHandle file, long position, int *dosError = nullptr);

// The current position, or -1.
long PcFileTell(PcFileHandle file);

// Closes the file; false when closing failed (the DOS error code in *dosError).
bool PcFileClose(PcFileHandle file, int *dosError = nullptr);

}  // namespace tarn::program

#endif
