/*
 * Parses INI text into one flat map and answers lookups from it. Load fills the map, Get reads it
 * with a fallback and a length limit, and Reader wraps Get as a callback, so Load has to come
 * first for file values to be found.
 */
#include "settings_file.h"

#include <fstream>
#include <sstream>

#include "ini_text.h"

namespace tarn::tarnxfr {

using router::trim;
using router::upper;

bool SettingsFile::Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Cleared only once the file is open, so a failed load keeps the earlier values.
  values_.clear();
  std::string section, line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Without a closing bracket the count is still huge, so the rest of the line is the name.
      section = upper(trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    values_.emplace(section + "\n" + upper(trim(line.substr(0, equals))), value);  // the first entry counts
  }
  return true;
}

std::string SettingsFile::Get(const char *section, const char *key, const char *fallback, size_t size) const {
  const auto found = values_.find(upper(section) + "\n" + upper(key));
  std::string value = found == values_.end() ? fallback : found->second;
  // A size of 5 leaves 4 characters, 0 sets no limit; the fallback is cut too.
  if (size > 0 && value.size() > size - 1) value.resize(size - 1);
  return value;
}

program::ProfileReader SettingsFile::Reader() const {
  // The callback holds a pointer to this object, which must outlive it.
  return [this](const char *section, const char *key, const char *fallback, size_t size) {
    return Get(section, key, fallback, size);
  };
}

std::string PathIn(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace tarn::tarnxfr
