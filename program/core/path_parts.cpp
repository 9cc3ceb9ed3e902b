/*
 * Splits a PC path by its text alone, without touching the disk.
 */
#include "path_parts.h"

namespace tarn::program {

std::string DirectoryPart(const std::string &path) {
  const size_t last = path.rfind('\\');
  if (last == std::string::npos) return std::string();
  const bool only = path.find('\\') == last;
  // "C:\X.TXT" gives "C:\", because "C:" alone would mean the drive's current folder.
  if (only && (last == 0 || path[last - 1] == ':')) return path.substr(0, last + 1);
  return path.substr(0, last);
}

}  // namespace tarn::program
