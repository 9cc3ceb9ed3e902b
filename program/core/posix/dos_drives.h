// PC paths of request files ("C:\DATA\X.TXT") on a POSIX file system: each
// drive letter maps to a folder. Without a table (the engine's native tests)
// paths stand as they are.
#ifndef TARN_PROGRAM_CORE_POSIX_DOS_DRIVES_H
#define TARN_PROGRAM_CORE_POSIX_DOS_DRIVES_H

#include <string>

namespace tarn::program {

// Maps a drive letter (either case) to a folder; the first drive mapped is
// the one of paths without a letter ("\DATA\X.TXT", "X.TXT").
void MapDrive(char letter, const std::string &folder);
void ClearDrives();
bool HasDrive(char letter);

// The name of the entry `name` of `folder`: as written when it exists, else
// that of the one entry that matches it without regard to case, else `name`.
std::string EntryName(const std::string &folder, const std::string &name);

// DOS error codes of a path no drive holds.
constexpr int kInvalidDrive = 15;
constexpr int kPathNotFound = 3;

// The POSIX path of a PC path: the drive's folder, then the path's parts with
// '\' or '/' between them ("." and ".." resolved, never above the drive's
// folder); a part that does not exist as written takes the name of the one
// entry of its folder that matches without regard to case. False with the
// DOS error code (kInvalidDrive: the letter maps to no folder;
// kPathNotFound: the path climbs out of its drive).
bool PosixPathOf(const std::string &pcPath, std::string &posixPath, int *dosError);

}  // namespace tarn::program

#endif
