/*
 * Parses the text of a settings file once, in the constructor, into sections that keep their
 * entries in file order, and answers later questions by a linear search through them. Names asked
 * for are trimmed and compared without case at lookup, so stored names keep their spelling and the
 * first match wins. read_ini_file replaces the caller's object with one parsed from the file's
 * bytes.
 */
#include "ini_file.h"

#include <cctype>
#include <fstream>

namespace tarn::ini {

namespace {

// A settings file is small; anything beyond this is not read.
constexpr size_t kMaxFileSize = 1u << 20;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

bool same_name(const std::string &a, const std::string &b) {
  // The casts below matter: std::toupper is undefined for a negative char, which a byte above 0x7F
  // is where char is signed.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string unquoted(const std::string &value) {
  // The size test keeps a lone quote, whose front and back are one character, from passing for a
  // pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string limited(std::string value, size_t size) {
  // size counts a terminating NUL: 4 leaves "abc" of "abcdef", 1 leaves nothing. Testing for 0
  // first keeps size - 1 from wrapping round.
  if (size > 0 && value.size() > size - 1) value.resize(size - 1);
  return value;
}

}  // namespace

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

IniFile::IniFile(const std::string &text) {
  sections_.push_back(Section());  // the entries before the first section line
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    // For CR LF this stops at the LF, which then yields an empty line that is skipped.
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string::npos) sections_.push_back(Section{trim(line.substr(1, close - 1)), {}});
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    sections_.back().entries.emplace_back(trim(line.substr(0, equals)), unquoted(trim(line.substr(equals + 1))));
  }
}

const IniFile::Section *IniFile::section_of(const std::string &name) const {
  const std::string wanted = trim(name);
  for (const Section &s : sections_)
    if (same_name(s.name, wanted)) return &s;
  return nullptr;
}

// The pointer leads into sections_, so it lasts only until this object is assigned to or
// destroyed.
const std::string *IniFile::find(const std::string &section, const std::string &key) const {
  const Section *s = section_of(section);
  if (!s) return nullptr;
  const std::string wanted = trim(key);
  for (const auto &entry : s->entries)
    if (same_name(entry.first, wanted)) return &entry.second;
  return nullptr;
}

std::string IniFile::get(const std::string &section, const std::string &key, const std::string &fallback,
                         size_t size) const {
  if (const std::string *value = find(section, key)) return limited(*value, size);
  std::string answer = fallback;
  while (!answer.empty() && blank(answer.back())) answer.pop_back();
  return limited(answer, size);
}

std::vector<std::string> IniFile::keys(const std::string &section) const {
  std::vector<std::string> names;
  if (const Section *s = section_of(section))
    for (const auto &entry : s->entries)
      if (!entry.first.empty() && entry.first[0] != ';') names.push_back(entry.first);
  return names;
}

bool read_ini_file(const std::string &path, IniFile *file) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text(kMaxFileSize, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer makes read fail at its end; gcount still tells how many bytes
  // came.
  text.resize(static_cast<size_t>(in.gcount()));
  *file = IniFile(text);
  return true;
}

std::string describe(const SettingProblem &problem) {
  return problem.file + " [" + problem.section + "] " + problem.key + ": " + problem.reason + ".";
}

}  // namespace tarn::ini
