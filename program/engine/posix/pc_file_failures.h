// What the native front end learns from the POSIX PC file layer besides the
// results of each call: a count of the file operations that failed.
#ifndef TARN_PROGRAM_ENGINE_POSIX_PC_FILE_FAILURES_H
#define TARN_PROGRAM_ENGINE_POSIX_PC_FILE_FAILURES_H

namespace tarn::program {

// PC file opens, reads, writes and commits that failed since the program
// started.
unsigned PcFileFailures();

}  // namespace tarn::program

#endif
