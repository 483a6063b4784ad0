#include "cli.h"

#include <cstdio>

#include "bench.h"

int runPerftCommand(int, char**) { return 1; }
int runMoveGenTestCommand(int, char**) { return 1; }
int runEvalCommand(int, char**) { return 1; }
int runBenchCommand(int, char**) { return 1; }
