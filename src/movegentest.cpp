#include "movegentest.h"
bool moveGenTest(const char*) { return false; }
