// The four most recently used request files, most recent first, and the File
// menu entries that show them. Platform-free.
#ifndef TARN_PROGRAM_CORE_RECENT_FILES_H
#define TARN_PROGRAM_CORE_RECENT_FILES_H

#include <functional>
#include <string>
#include <vector>

#include "transfer_request.h"

namespace tarn::program {

constexpr int kRecentFileCount = 4;

struct RecentFileList {
  std::string Entries[kRecentFileCount];  // "" for a free slot

  // Puts the path first: an entry equal to it (case-insensitive) moves up,
  // otherwise the oldest entry drops out. A path longer than kMaxPathLength
  // is not kept (it would not come back whole from the settings).
  void Add(const std::string &path);
};

extern RecentFileList RecentFiles;

// One File menu item: inserted before the inactive item 107.
struct RecentMenuItem {
  unsigned Command;  // 110 + entry
  std::string Text;
  bool Grayed;
};

// The items for the list: "&%d %s" with the entry number and its file title,
// up to the first free slot; with no entry, one grayed item "File List" (110).
std::vector<RecentMenuItem> RecentMenuItems(const RecentFileList &list,
                                            const std::function<std::string(const std::string &)> &fileTitle);

}  // namespace tarn::program

#endif
