#include <cstdio>
#include <cstring>

#include "cli.h"
#include "uci.h"

int main(int argc, char** argv) {
  if (argc < 2) uciLoop();
  const char* entry = argv[1];
  if (std::strcmp(entry, "perft") == 0) return runPerftCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "movegentest") == 0) return runMoveGenTestCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "eval") == 0) return runEvalCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "bench") == 0) return runBenchCommand(argc - 2, argv + 2);
  std::fprintf(stderr, "unknown command '%s' (expected perft, movegentest, eval or bench)\n", entry);
  return 2;
}
