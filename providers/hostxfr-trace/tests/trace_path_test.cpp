// The trace file's path: a "\" goes between the Windows directory and the
// file name unless the directory is a drive's root.
#include <gtest/gtest.h>

#include "call_tracer.h"

namespace {

TEST(TraceFilePath, BackslashOnlyAfterADirectoryLongerThanThreeCharacters) {
  EXPECT_EQ("C:\\WINDOWS\\hostxfr.trc", tarn::trace::TraceFilePath("C:\\WINDOWS"));
  EXPECT_EQ("C:\\hostxfr.trc", tarn::trace::TraceFilePath("C:\\"));
  EXPECT_EQ("D:\\W\\hostxfr.trc", tarn::trace::TraceFilePath("D:\\W"));
}

}  // namespace
