// What the native front end adds to the POSIX PC file layer: files created
// during a run are written beside their name and take it only when the run
// succeeded, so that a run that fails or is interrupted leaves the user's
// earlier file as it was; and a count of the file operations that failed.
#ifndef TARN_PROGRAM_ENGINE_POSIX_PC_FILE_STAGING_H
#define TARN_PROGRAM_ENGINE_POSIX_PC_FILE_STAGING_H

namespace tarn::program {

// From now on PcFileCreate writes a new file beside the named one (off by
// default: the file is created in place).
void StagePcFiles(bool on);

// The files created since the last commit or discard take their names
// (false when one could not: it is left beside its name), or are removed.
bool CommitStagedPcFiles();
void DiscardStagedPcFiles();

// PC file opens, reads and writes that failed since the program started.
unsigned PcFileFailures();

}  // namespace tarn::program

#endif
