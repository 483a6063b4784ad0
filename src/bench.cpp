#include "bench.h"

// TODO: bench positions and driver
long long runBench(int) { return 0; }
