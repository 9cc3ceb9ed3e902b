// The answer of a case in the form the table writes it.
#ifndef TARN_PLATFORM_INI_TESTS_PROFILE_ANSWER_H
#define TARN_PLATFORM_INI_TESTS_PROFILE_ANSWER_H

#include <string>
#include <vector>

#include "ini_file.h"
#include "profile_cases.h"

namespace tarn::ini::cases {

inline std::string joined(const std::vector<std::string> &keys) {
  std::string text;
  for (const std::string &k : keys) text += (text.empty() ? "" : "|") + k;
  return text;
}

inline std::string reader_answer(const ProfileCase &c) {
  const IniFile file(c.text);
  return c.key ? file.get(c.section, c.key, c.fallback, c.size) : joined(file.keys(c.section));
}

}  // namespace tarn::ini::cases

#endif
