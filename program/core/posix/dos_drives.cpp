/*
 * Translates PC paths to POSIX paths through a process-wide table of drive folders. MapDrive fills
 * the table, and PosixPathOf picks the drive, reduces the rest to a list of parts and joins them
 * to the drive's folder, asking EntryName for the spelling on disk at each step. Drives must be
 * mapped before the first translation, since an empty table passes paths through unchanged.
 */
#include "dos_drives.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <map>
#include <vector>

namespace tarn::program {

namespace {

std::map<char, std::string> Drives;
char FirstDrive = 0;

char Letter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// lstat does not follow links, so a symbolic link with a missing target still counts as existing.
bool Exists(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string EntryName(const std::string &folder, const std::string &name) {
  if (Exists(folder + "/" + name)) return name;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return name;
  std::string found;
  int matches = 0;
  while (const dirent *entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      ++matches;
    }
  }
  ::closedir(dir);
  // With two or more candidates, such as "Data" and "DATA" for "data", the choice would be
  // arbitrary, so the name stays as written.
  return matches == 1 ? found : name;
}

void MapDrive(char letter, const std::string &folder) {
  const char drive = Letter(letter);
  // Only a mapping into an empty table sets the default drive; mapping a letter again replaces its
  // folder.
  if (Drives.empty()) FirstDrive = drive;
  // Trailing slashes go because the join adds its own; a lone "/" stays.
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drives[drive] = root;
}

void ClearDrives() {
  Drives.clear();
  FirstDrive = 0;
}

bool HasDrive(char letter) { return Drives.count(Letter(letter)) != 0; }

bool PosixPathOf(const std::string &pcPath, std::string &posixPath, int *dosError) {
  if (Drives.empty()) {
    posixPath = pcPath;
    return true;
  }
  std::string rest = pcPath;
  char drive = FirstDrive;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    drive = Letter(rest[0]);
    // What follows the letter counts from the drive's folder, so "C:X.TXT" and "C:\X.TXT" are the
    // same file.
    rest.erase(0, 2);
  }
  const auto root = Drives.find(drive);
  if (root == Drives.end()) {
    if (dosError) *dosError = kInvalidDrive;
    return false;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") {
      // "A\..\..\B" fails here at the second "..", when no part is left to remove.
      if (parts.empty()) {
        if (dosError) *dosError = kPathNotFound;
        return false;
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  posixPath = root->second;
  // Parts are matched one by one because each lookup needs the real name of the folder before it:
  // with C on "/srv" holding "Data", "C:\DATA\NEW.TXT" becomes "/srv/Data/NEW.TXT" if no entry
  // matches the last part.
  for (const std::string &part : parts) posixPath += (posixPath == "/" ? "" : "/") + EntryName(posixPath, part);
  return true;
}

}  // namespace tarn::program
