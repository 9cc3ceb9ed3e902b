// The recent-file list and its File menu entries.
#include <gtest/gtest.h>

#include "recent_files.h"

namespace tarn::program {

namespace {

std::vector<std::string> Entries(const RecentFileList &list) { return {list.Entries, list.Entries + kRecentFileCount}; }

TEST(RecentFiles, MostRecentFirst) {
  RecentFileList list;
  for (const char *path : {"C:\\A.TTO", "C:\\B.TTO", "C:\\C.TFR"}) list.Add(path);
  EXPECT_EQ((std::vector<std::string>{"C:\\C.TFR", "C:\\B.TTO", "C:\\A.TTO", ""}), Entries(list));

  list.Add("c:\\b.tto");  // found regardless of case: moves up, no duplicate
  EXPECT_EQ((std::vector<std::string>{"c:\\b.tto", "C:\\C.TFR", "C:\\A.TTO", ""}), Entries(list));

  list.Add("c:\\b.tto");  // already first: unchanged
  EXPECT_EQ((std::vector<std::string>{"c:\\b.tto", "C:\\C.TFR", "C:\\A.TTO", ""}), Entries(list));

  list.Add("C:\\D.TTO");
  list.Add("C:\\E.TTO");  // the fifth drops the oldest
  EXPECT_EQ((std::vector<std::string>{"C:\\E.TTO", "C:\\D.TTO", "c:\\b.tto", "C:\\C.TFR"}), Entries(list));

  list.Add("C:\\C.TFR");  // the last one moves to the front
  EXPECT_EQ((std::vector<std::string>{"C:\\C.TFR", "C:\\E.TTO", "C:\\D.TTO", "c:\\b.tto"}), Entries(list));
}

TEST(RecentFiles, LongPathsAreKeptWholeOrNotAtAll) {
  RecentFileList list;
  const std::string longest = "C:\\" + std::string(kMaxPathLength - 3, 'P');
  list.Add(longest);
  EXPECT_EQ(longest, list.Entries[0]);
  list.Add(longest + "X");
  EXPECT_EQ(longest, list.Entries[0]);
  EXPECT_EQ("", list.Entries[1]);
}

TEST(RecentFiles, MenuItems) {
  auto title = [](const std::string &path) { return path.substr(path.rfind('\\') + 1); };
  RecentFileList list;
  auto items = RecentMenuItems(list, title);
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(110u, items[0].Command);
  EXPECT_EQ("File List", items[0].Text);
  EXPECT_TRUE(items[0].Grayed);

  list.Entries[0] = "C:\\REQ\\SALES.TFR";
  list.Entries[1] = "D:\\CUST.TTO";
  list.Entries[3] = "D:\\AFTER.GAP";  // not shown: the list stops at the first free slot
  items = RecentMenuItems(list, title);
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(110u, items[0].Command);
  EXPECT_EQ("&1 SALES.TFR", items[0].Text);
  EXPECT_FALSE(items[0].Grayed);
  EXPECT_EQ(111u, items[1].Command);
  EXPECT_EQ("&2 CUST.TTO", items[1].Text);
}

}  // namespace

}  // namespace tarn::program
