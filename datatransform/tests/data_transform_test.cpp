#include <gtest/gtest.h>
#include "data_transform.h"

TEST(ZonedToDos, SignInLastZone) {
  BYTE in[] = {0xF1, 0xF2, 0xD3}, out[3];
  EHNDT_ZONEDTODOS(nullptr, out, in, 3);
  EXPECT_EQ(out[0], 0x31); EXPECT_EQ(out[1], 0x32); EXPECT_EQ(out[2], 0xB3);
}
