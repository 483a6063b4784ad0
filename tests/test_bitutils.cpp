#include <gtest/gtest.h>

#include "src/bitutils.h"

TEST(BitUtils, LsbOfEverySingleBit) {
  for (int i = 0; i < 64; i++) EXPECT_EQ(getLsbIndex(1ull << i), i);
  EXPECT_EQ(getLsbIndex(0x18), 3);
}
