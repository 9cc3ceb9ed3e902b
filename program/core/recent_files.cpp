/*
 * Keeps the list of request files used last and turns it into File menu items: Add reorders the
 * slots from the front, and RecentMenuItems reads them up to the first free one.
 */
#include "recent_files.h"

#include <cstdio>

#include "options_rules.h"

namespace tarn::program {

RecentFileList RecentFiles;

void RecentFileList::Add(const std::string &path) {
  if (path.size() > kMaxPathLength) return;
  const std::string &entry = path;
  int found = kRecentFileCount - 1;  // not found: the last entry drops out
  for (int i = 0; i < kRecentFileCount; ++i) {
    if (EqualsIgnoreCase(Entries[i], entry)) {
      found = i;
      break;
    }
  }
  // Runs from the back so that each entry is copied before it is overwritten: with A, B, C, D,
  // adding C gives C, A, B, D.
  for (int i = found; i > 0; --i) Entries[i] = Entries[i - 1];
  Entries[0] = entry;
}

std::vector<RecentMenuItem> RecentMenuItems(const RecentFileList &list,
                                            const std::function<std::string(const std::string &)> &fileTitle) {
  std::vector<RecentMenuItem> items;
  for (int i = 0; i < kRecentFileCount && !list.Entries[i].empty(); ++i) {
    char text[128];
    std::snprintf(text, sizeof text, "&%d %s", i + 1, fileTitle(list.Entries[i]).c_str());
    items.push_back({110u + static_cast<unsigned>(i), text, false});
  }
  if (items.empty()) items.push_back({110u, "File List", true});
  return items;
}

}  // namespace tarn::program
