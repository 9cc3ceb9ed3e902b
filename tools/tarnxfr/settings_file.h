// A settings file of the Windows form (TARN.INI, EHNAPPC.INI) read as
// GetPrivateProfileString reads it: sections and keys without regard to
// case, values without surrounding blanks or quotes.
#ifndef TARN_TOOLS_TARNXFR_SETTINGS_FILE_H
#define TARN_TOOLS_TARNXFR_SETTINGS_FILE_H

#include <map>
#include <string>

#include "program_settings.h"

namespace tarn::tarnxfr {

class SettingsFile {
 public:
  // False when the file cannot be read.
  bool Load(const std::string &path);
  // The value, or `fallback`; at most size - 1 characters.
  std::string Get(const char *section, const char *key, const char *fallback, size_t size) const;
  // This file as the program's settings reader.
  program::ProfileReader Reader() const;

 private:
  std::map<std::string, std::string> values_;  // "SECTION\nKEY", upper case
};

// `name` in `folder` ("" the current folder).
std::string PathIn(const std::string &folder, const std::string &name);

}  // namespace tarn::tarnxfr

#endif
