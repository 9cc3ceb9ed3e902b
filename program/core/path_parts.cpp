/*
 * Splits a path at its last separator by text search alone, without asking the file system; a
 * trailing separator leaves an empty name.
 */
#include "path_parts.h"

namespace tarn::program {

namespace {

char SeparatorOf(PathStyle style) { return style == PathStyle::Pc ? '\\' : '/'; }

}  // namespace

std::string DirectoryPart(const std::string &path, PathStyle style) {
  const char separator = SeparatorOf(style);
  const size_t last = path.rfind(separator);
  if (last == std::string::npos) return std::string();
  const bool only = path.find(separator) == last;
  // "C:\X.TXT" keeps "C:\", since a bare "C:" would mean the drive's current folder, not its root.
  const bool afterDrive = style == PathStyle::Pc && last > 0 && path[last - 1] == ':';
  if (only && (last == 0 || afterDrive)) return path.substr(0, last + 1);
  return path.substr(0, last);
}

std::string NamePart(const std::string &path, PathStyle style) {
  const size_t last = path.rfind(SeparatorOf(style));
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace tarn::program
