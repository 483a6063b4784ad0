/*
 * Picks the program's mode from its first argument: none enters the UCI loop, and a known word
 * runs that command, whose result becomes the exit status.
 */
#include <cstdio>
#include <cstring>

#include "commands/cli.h"
#include "platform/build.h"
#include "protocol/uci.h"

int main(int argc, char** argv) {
  if (!processorRunsThisBuild()) return 1;
  if (argc < 2) {
    printTerminalHint();
    uciLoop();
  }
  const char* entry = argv[1];
  // Each command gets only what follows its name: for "varnock perft 5", argc is 3, so it receives
  // a count of 1.
  if (std::strcmp(entry, "perft") == 0) return runPerftCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "movegentest") == 0) return runMoveGenTestCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "eval") == 0) return runEvalCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "bench") == 0) return runBenchCommand(argc - 2, argv + 2);
#if !defined(__EMSCRIPTEN__)
  if (std::strcmp(entry, "annotate") == 0) return runAnnotateCommand(argc - 2, argv + 2);
#endif
  if (std::strcmp(entry, "help") == 0 || std::strcmp(entry, "--help") == 0 || std::strcmp(entry, "-h") == 0)
    return runHelpCommand(argc - 2, argv + 2);
  if (std::strcmp(entry, "version") == 0 || std::strcmp(entry, "--version") == 0)
    return runVersionCommand(argc - 2, argv + 2);
  // Status 2 tells an unknown command from the processor check's 1.
  std::fprintf(stderr, "varnock: unknown command '%s'\n\n", entry);
  printUsage(stderr);
  return 2;
}
