#include <gtest/gtest.h>
#include <windows.h>
TEST(Tarnxfrr, Loads) { HMODULE m = LoadLibraryA("TARNXFRR.US"); ASSERT_NE(m, nullptr); }
