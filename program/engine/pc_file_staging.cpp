// Committing and discarding the files created under a temporary name.
#include "pc_file_staging.h"

#include <vector>

#include "pc_file.h"

namespace tarn::program {

namespace {

struct StagedFile {
  std::string Name;     // the PC path it was created for
  std::string Written;  // the temporary file
  std::string Target;   // the file it becomes on commit
};

std::vector<StagedFile> Staged;

}  // namespace

void AddStagedPcFile(const std::string &name, const std::string &written, const std::string &target) {
  Staged.push_back({name, written, target});
}

bool CommitStagedPcFile(const char *path, int *dosError) {
  if (dosError) *dosError = 0;
  for (auto file = Staged.begin(); file != Staged.end(); ++file) {
    if (file->Name != path) continue;
    const StagedFile staged = *file;
    Staged.erase(file);
    if (ReplacePcFile(staged.Written, staged.Target, dosError)) return true;
    RemovePcFile(staged.Written);
    return false;
  }
  return true;
}

void DiscardStagedPcFiles() {
  for (const StagedFile &file : Staged) RemovePcFile(file.Written);
  Staged.clear();
}

}  // namespace tarn::program
