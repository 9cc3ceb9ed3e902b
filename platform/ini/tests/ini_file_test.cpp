// The settings file reader against the answers of GetPrivateProfileStringA.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ini_file.h"
#include "profile_answer.h"

namespace tarn::ini {
namespace {

TEST(IniFile, AnswersAsGetPrivateProfileString) {
  for (const cases::ProfileCase &c : cases::kProfileCases) EXPECT_EQ(cases::reader_answer(c), c.expected) << c.name;
}

TEST(IniFile, FindTellsAnEmptyValueFromAnAbsentOne) {
  // The commented entry is stored under ";gone", key and semicolon together, so asking for "gone"
  // misses it.
  const IniFile file("[A]\r\nempty=\r\n;gone=1\r\n");
  ASSERT_NE(file.find("a", "EMPTY"), nullptr);
  EXPECT_EQ(*file.find("a", "EMPTY"), "");
  EXPECT_EQ(file.find("A", "gone"), nullptr);
  EXPECT_EQ(file.find("B", "empty"), nullptr);
}

TEST(IniFile, ReadsAFileAndRefusesAMissingOne) {
  const std::string path = ::testing::TempDir() + "ini_file_test.ini";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path, std::ios::binary) << "[Router]\r\nDefault = S1 ; first\r\n";
  IniFile file;
  ASSERT_TRUE(read_ini_file(path, &file));
  EXPECT_EQ(file.get("Router", "Default", ""), "S1 ; first");
  // With the file removed, the same path now stands for a missing one, and file keeps what it
  // held.
  std::remove(path.c_str());
  EXPECT_FALSE(read_ini_file(path, &file));
}

TEST(IniFile, DescribesAProblemWithFileSectionAndKey) {
  const SettingProblem p{"EHNAPPC.INI", "Systems", "S1", "\"127.0.0.1:5150 ; the demo host\" is not HOST:PORT"};
  EXPECT_EQ(describe(p), "EHNAPPC.INI [Systems] S1: \"127.0.0.1:5150 ; the demo host\" is not HOST:PORT.");
}

}  // namespace
}  // namespace tarn::ini
