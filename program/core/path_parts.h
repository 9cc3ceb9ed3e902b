// Parts of a PC path as the file dialogs use them. Platform-free.
#ifndef TARN_PROGRAM_CORE_PATH_PARTS_H
#define TARN_PROGRAM_CORE_PATH_PARTS_H

#include <string>

namespace tarn::program {

// The folder of a path, the initial folder of a file dialog: everything
// before its last backslash, or through it when it is the path's only one
// and stands first or after the drive ("C:\", "\"); "" without a backslash.
std::string DirectoryPart(const std::string &path);

}  // namespace tarn::program

#endif
