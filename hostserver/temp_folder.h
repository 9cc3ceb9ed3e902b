// Scratch folders of the host server's tests and benchmarks.
#ifndef TARN_HOSTSERVER_TEMP_FOLDER_H
#define TARN_HOSTSERVER_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarn::host {

// A new folder of its own, /tmp/PREFIX-XXXXXX; "" when none could be made.
inline std::string make_temp_folder(const std::string &prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Removes a folder with everything in it; nothing when it is not there.
inline void remove_folder(const std::string &path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace tarn::host

#endif
