// Settings files of the Windows form (TARN.INI, EHNAPPC.INI, DOSMACH.INI),
// read by the rules of GetPrivateProfileString:
// - a line ends at CR, LF or CR LF; blanks around a line are not part of it;
// - "[name]" starts a section, the name up to the last ']' of the line; a
//   section line without ']' counts for nothing;
// - "key=value" is an entry; blanks around the key and the value do not
//   count, a value enclosed in a pair of the same quote (" or ') loses it,
//   and everything else after '=' belongs to the value, a ';' with it;
// - a line without '=' counts for nothing; an entry whose key starts with
//   ';' is a comment, left out of the list of keys;
// - names compare without regard to case; of two sections or two keys of
//   the same name, only the first counts.
#ifndef TARN_PLATFORM_INI_INI_FILE_H
#define TARN_PLATFORM_INI_INI_FILE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tarn::ini {

std::string trim(const std::string &s);
std::string upper(std::string s);

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const std::string &text);

  // The value of an entry; null when the section or the key is absent.
  const std::string *find(const std::string &section, const std::string &key) const;
  // GetPrivateProfileString's answer: the value, else `fallback` without
  // trailing blanks; at most size - 1 characters (size 0: no limit).
  std::string get(const std::string &section, const std::string &key, const std::string &fallback,
                  size_t size = 0) const;
  // The keys of a section as written, in the file's order, comments left
  // out: what GetPrivateProfileString lists for a null key.
  std::vector<std::string> keys(const std::string &section) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Section *section_of(const std::string &name) const;

  std::vector<Section> sections_;
};

// Reads a file (its first megabyte: a settings file is small); false when
// it cannot be read.
bool read_ini_file(const std::string &path, IniFile *file);

// An entry whose value cannot be used, to be reported rather than dropped.
struct SettingProblem {
  std::string file;     // as the user knows it, e.g. "EHNAPPC.INI"
  std::string section;  // as the program asks for it
  std::string key;      // the entry's name
  std::string reason;   // e.g. "\"127.0.0.1:5150 ; the demo host\" is not HOST:PORT"
};

// "EHNAPPC.INI [Systems] S1: "127.0.0.1:5150 ; the demo host" is not HOST:PORT."
std::string describe(const SettingProblem &problem);

}  // namespace tarn::ini

#endif
