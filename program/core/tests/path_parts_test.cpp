/*
 * Checks with tables of paths how a path splits into folder and file name under the PC and the
 * POSIX rules.
 */
#include "path_parts.h"

#include <gtest/gtest.h>

namespace tarn::program {

// Called without a style, DirectoryPart splits at backslashes. A drive alone is no folder:
// "C:CUST.TXT" gives an empty one.
TEST(DirectoryPartTest, FolderOfAPath) {
  const struct {
    const char *Path, *Folder;
  } cases[] = {
      {"D:\\DATA\\CUST.TXT", "D:\\DATA"},
      {"D:\\DATA.V1\\CUST", "D:\\DATA.V1"},
      {"C:\\CUST.TXT", "C:\\"},  // the root keeps its backslash
      {"\\CUST.TXT", "\\"},
      {"C:CUST.TXT", ""},
      {"CUST.TXT", ""},
      {"", ""},
      {"\\\\SERVER\\SHARE\\X.TXT", "\\\\SERVER\\SHARE"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Folder, DirectoryPart(c.Path)) << c.Path;
}

// The same rule over POSIX paths: '/' separates, a drive means nothing, and
// a backslash is part of a name.
TEST(DirectoryPartTest, FolderAndNameOfAPosixPath) {
  const struct {
    const char *Path, *Folder, *Name;
  } cases[] = {
      {"/home/u/cust.txt", "/home/u", "cust.txt"},
      {"/cust.txt", "/", "cust.txt"},  // the root keeps its slash
      {"data/cust.txt", "data", "cust.txt"},
      {"cust.txt", "", "cust.txt"},
      {"", "", ""},
      {"c:/cust.txt", "c:", "cust.txt"},
      {"a\\b/c\\d", "a\\b", "c\\d"},
      {"//cust.txt", "/", "cust.txt"},
      {"/data/", "/data", ""},
  };
  // Both halves come from the same row, showing that just one separator is lost between them:
  // "//cust.txt" gives "/" and "cust.txt".
  for (const auto &c : cases) {
    EXPECT_EQ(c.Folder, DirectoryPart(c.Path, PathStyle::Posix)) << c.Path;
    EXPECT_EQ(c.Name, NamePart(c.Path, PathStyle::Posix)) << c.Path;
  }
}

// Under the PC rule '/' does not separate, and a drive without a backslash stays in the name.
TEST(DirectoryPartTest, NameOfAPcPath) {
  const struct {
    const char *Path, *Name;
  } cases[] = {
      {"D:\\DATA\\CUST.TXT", "CUST.TXT"},
      {"C:\\CUST.TXT", "CUST.TXT"},
      {"C:CUST.TXT", "C:CUST.TXT"},
      {"CUST.TXT", "CUST.TXT"},
      {"D:/DATA/CUST.TXT", "D:/DATA/CUST.TXT"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Name, NamePart(c.Path, PathStyle::Pc)) << c.Path;
}

}  // namespace tarn::program
