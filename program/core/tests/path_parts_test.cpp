/*
 * Checks that DirectoryPart returns the text before the last backslash, keeps the backslash of a
 * root folder, and gives an empty string when the path has none.
 */
#include "path_parts.h"

#include <gtest/gtest.h>

namespace tarn::program {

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

}  // namespace tarn::program
