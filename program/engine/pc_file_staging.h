// The files PcFileCreate writes under a temporary name until they are
// committed: the platform layers register them and supply the two file
// operations; committing and discarding them is the same everywhere.
#ifndef TARN_PROGRAM_ENGINE_PC_FILE_STAGING_H
#define TARN_PROGRAM_ENGINE_PC_FILE_STAGING_H

#include <string>

namespace tarn::program {

// A file created for the PC path `name`, written at `written`, that becomes
// `target` on commit.
void AddStagedPcFile(const std::string &name, const std::string &written, const std::string &target);

// Platform layer: `written` takes the name `target`, replacing a file of
// that name; false with the DOS error code in *dosError.
bool ReplacePcFile(const std::string &written, const std::string &target, int *dosError);

// Platform layer: removes the file.
void RemovePcFile(const std::string &path);

}  // namespace tarn::program

#endif
