/*
 * Keeps one parsed settings file in memory and answers look-ups from it.
 */
#include "settings_file.h"

namespace tarn::tarnxfr {

bool SettingsFile::Load(const std::string &path) {
  // Drops the settings of an earlier Load.
  file_ = ini::IniFile();
  return ini::read_ini_file(path, &file_);
}

program::ProfileReader SettingsFile::Reader() const {
  // Captures this object, not a copy: it must outlive the reader, and a later Load changes the
  // answers.
  return [this](const char *section, const char *key, const char *fallback, size_t size) {
    return file_.get(section, key, fallback, size);
  };
}

std::string PathIn(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace tarn::tarnxfr
