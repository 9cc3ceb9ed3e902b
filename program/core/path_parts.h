// Parts of a path: a PC path as the file dialogs use it, or a POSIX path of
// the native front end. Platform-free.
#ifndef TARN_PROGRAM_CORE_PATH_PARTS_H
#define TARN_PROGRAM_CORE_PATH_PARTS_H

#include <string>

namespace tarn::program {

// Which separator a path uses: a PC path '\' (and may start with a drive),
// a POSIX path '/'.
enum class PathStyle { Pc, Posix };

// The folder of a path, the initial folder of a file dialog: everything
// before its last separator, or through it when it is the path's only one
// and stands first or, in a PC path, after the drive ("C:\", "\", "/"); ""
// without a separator.
std::string DirectoryPart(const std::string &path, PathStyle style = PathStyle::Pc);

// The name of a path: everything after its last separator; the whole path
// without one.
std::string NamePart(const std::string &path, PathStyle style);

}  // namespace tarn::program

#endif
