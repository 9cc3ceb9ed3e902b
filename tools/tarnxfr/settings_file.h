// A settings file of the Windows form (TARN.INI) as the program's settings
// reader: read as GetPrivateProfileString reads it.
#ifndef TARN_TOOLS_TARNXFR_SETTINGS_FILE_H
#define TARN_TOOLS_TARNXFR_SETTINGS_FILE_H

#include <string>

#include "ini_file.h"
#include "program_settings.h"

namespace tarn::tarnxfr {

class SettingsFile {
 public:
  // False when the file cannot be read; the settings are then all absent.
  bool Load(const std::string &path);
  // This file as the program's settings reader.
  program::ProfileReader Reader() const;

 private:
  ini::IniFile file_;
};

// `name` in `folder` ("" the current folder).
std::string PathIn(const std::string &folder, const std::string &name);

}  // namespace tarn::tarnxfr

#endif
