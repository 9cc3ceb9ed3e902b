// The version resource of every program and library of the MinGW tree, read
// back as Windows reads it (GetFileVersionInfo, VerQueryValue): the suite's
// one version number, the product name, a description and the file name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarn_version.h"

namespace {

// A module of the tree: its path there and the file name it is shipped as.
struct Module {
  std::string path;  // Windows path
  std::string name;  // file name as shipped
};

// Expects an absolute path with forward slashes, since only the drive is put in front: "/a/b"
// becomes "Z:\a\b". Wine maps Z: to the root of the host's file system by default.
std::string WindowsPath(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
// returned.
std::string FileName(const std::string &path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string Upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Goes by the "MZ" signature, not the extension, so that modules named .US count too. A file that
// cannot be opened or is shorter than two bytes is no module.
bool IsModule(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The modules the packages ship (windows/files.txt, kind "module").
std::vector<Module> ShippedModules() {
  std::vector<Module> modules;
  // A list that cannot be opened yields no lines and so an empty result; the caller's minimum
  // count turns that into a failure.
  std::ifstream list(WindowsPath(TARN_WINDOWS_FILES));
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string kind, from, to;
    // Skips blank lines, other kinds and lines with fewer than three fields; anything after the
    // third field is ignored.
    if (!(fields >> kind >> from >> to) || kind != "module") continue;
    modules.push_back({WindowsPath(std::string(TARN_WIN32_TREE) + "/" + from), FileName(to)});
  }
  return modules;
}

// Every module in a folder of the tree, shipped or not.
std::vector<Module> ModulesIn(const std::string &folder) {
  std::vector<Module> modules;
  // Ends in a backslash because both the search pattern and each found name are appended to it
  // directly.
  const std::string base = WindowsPath(std::string(TARN_WIN32_TREE) + "/" + folder) + "\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return modules;
  do {
    const std::string path = base + found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsModule(path))
      modules.push_back({path, found.cFileName});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return modules;
}

// Owns the raw resource block; the pointer Fixed returns lies inside it and must not outlive the
// object. Callers check Present before they query.
class VersionInfo {
 public:
  explicit VersionInfo(const std::string &path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return;
    data_.resize(size);
    // A failed read empties the buffer again, so Present is false for it just as for a file
    // without a resource.
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool Present() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO *Fixed() {
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data_.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO *>(value);
  }

  // Looks only in the string table for US English (0409) and code page 1252 (04E4). A key missing
  // there gives "(none)", which shows up readably in a failed comparison.
  std::string Text(const char *key) {
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    char *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data_.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
      return "(none)";
    return value;
  }

 private:
  std::vector<char> data_;
};

// The ASSERTs return from this function only, so the caller's loop goes on to the next module;
// SCOPED_TRACE names the module in each failure.
void ExpectVersionResource(const Module &module) {
  SCOPED_TRACE(module.path);
  VersionInfo info(module.path);
  ASSERT_TRUE(info.Present()) << "no version resource";
  const VS_FIXEDFILEINFO *fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first. Version 2.5.3 gives high = 0x00020005 and low = 0x00030000,
  // the fourth part being 0.
  const DWORD high = MAKELONG(TARN_VERSION_MINOR, TARN_VERSION_MAJOR), low = MAKELONG(0, TARN_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  const std::string name = Upper(module.name);
  // The size test keeps the subtraction from wrapping on short names. Every name without .EXE,
  // such as TARNXFRR.US, is expected to be a DLL.
  const bool program = name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0;
  EXPECT_EQ(fixed->dwFileType, program ? static_cast<DWORD>(VFT_APP) : static_cast<DWORD>(VFT_DLL));

  EXPECT_EQ(info.Text("FileVersion"), TARN_VERSION_STRING);
  EXPECT_EQ(info.Text("ProductVersion"), TARN_VERSION_STRING);
  EXPECT_EQ(info.Text("ProductName"), TARN_PRODUCT_NAME);
  EXPECT_EQ(Upper(info.Text("OriginalFilename")), Upper(module.name));
  // The internal name is the part before the first dot: TARNXFRR for TARNXFRR.US.
  EXPECT_EQ(Upper(info.Text("InternalName")), Upper(module.name.substr(0, module.name.find('.'))));
  const std::string description = info.Text("FileDescription");
  EXPECT_FALSE(description.empty() || description == "(none)");
}

TEST(VersionInfo, EveryShippedModuleCarriesTheSuitesVersion) {
  const std::vector<Module> modules = ShippedModules();
  // Without a lower bound the loop would pass on an empty or unreadable list.
  ASSERT_GE(modules.size(), 10u) << TARN_WINDOWS_FILES;
  for (const Module &module : modules) ExpectVersionResource(module);
}

// Also the modules no package ships (the tools of bin/).
TEST(VersionInfo, EveryModuleOfTheTreeCarriesTheSuitesVersion) {
  std::vector<Module> modules = ModulesIn("bin");
  const std::vector<Module> trace = ModulesIn("trace");
  modules.insert(modules.end(), trace.begin(), trace.end());
  // Fails only when both folders give nothing; one empty folder goes unnoticed here.
  ASSERT_FALSE(modules.empty());
  for (const Module &module : modules) ExpectVersionResource(module);
}

struct DescriptionCase {
  const char *file;
  const char *description;
};

TEST(VersionInfo, ModulesDescribeThemselves) {
  const DescriptionCase cases[] = {
      {"bin/HOSTXFR.DLL", "HOSTXFR DLL for Tarnview 5250 Emulator"},
      {"trace/HOSTXFR.DLL", "HOSTXFR DLL for Tarnview 5250 Emulator, tracing build"},
      {"bin/DOSXFR.DLL", "DLL for accessing the Transfer Function API (STF.EXE) DOS TSR"},
      {"bin/TARNXFRR.US", "Language DLL for TARNXFR"},
      {"bin/KVDTW.DLL", "Data Transform Windows Application Program Interface"},
  };
  for (const DescriptionCase &c : cases) {
    SCOPED_TRACE(c.file);
    VersionInfo info(WindowsPath(std::string(TARN_WIN32_TREE) + "/" + c.file));
    // This ASSERT ends the whole test, so the cases after a module without a resource are not
    // looked at.
    ASSERT_TRUE(info.Present());
    EXPECT_EQ(info.Text("FileDescription"), c.description);
  }
}

}  // namespace
