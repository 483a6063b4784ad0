// The test runner's start: the tables built at run time are built here, once,
// before any test sets up a board, as the program's main does.

#include <gtest/gtest.h>

#include "src/magics.h"

int main(int argc, char** argv) {
  initializeMagics();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
