// The table of settings file cases asked of GetPrivateProfileStringA itself,
// and of the reader in the same process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../profile_answer.h"

namespace tarn::ini {
namespace {

std::string ApiAnswer(const cases::ProfileCase &c, const std::string &path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, c.text, static_cast<DWORD>(std::strlen(c.text)), &written, nullptr);
  CloseHandle(f);
  std::string buffer(c.size + 2, '#');
  const DWORD n =
      GetPrivateProfileStringA(c.section, c.key, c.fallback, &buffer[0], static_cast<DWORD>(c.size), path.c_str());
  if (c.key) return buffer.substr(0, n);
  std::vector<std::string> keys;  // NUL-terminated names, an empty one at the end
  for (size_t p = 0; p < n && buffer[p] != '\0'; p += keys.back().size() + 1) keys.emplace_back(&buffer[p]);
  return cases::joined(keys);
}

TEST(ProfileApi, TheTableIsWhatGetPrivateProfileStringAnswers) {
  char dir[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  const std::string path = std::string(dir) + "tarn_profile_case.ini";
  for (const cases::ProfileCase &c : cases::kProfileCases) {
    EXPECT_EQ(ApiAnswer(c, path), c.expected) << c.name;
    EXPECT_EQ(cases::reader_answer(c), c.expected) << c.name;
  }
  DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace tarn::ini
