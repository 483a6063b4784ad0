#include "cli.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench.h"
#include "board.h"
#include "move.h"
#include "movegen.h"
#include "movegentest.h"
#include "uci.h"

namespace {

// A whole decimal number in [low, high], or -1.
int parseBoundedInt(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return -1;
  return static_cast<int>(value);
}

std::string joinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; i++) {
    if (i > 0) text += ' ';
    text += argv[i];
  }
  return text;
}

// Sets up the FEN given as the remaining arguments, or the start position.
bool setupFromArguments(Board& board, int argc, char** argv) {
  const std::string fen = argc > 0 ? joinArguments(argc, argv) : std::string(START_FEN);
  initalizeBoard(board, fen);
  if (const char* problem = positionProblem(board)) {
    std::fprintf(stderr, "unusable position '%s': %s\n", fen.c_str(), problem);
    return false;
  }
  return true;
}

}  // namespace

int runPerftCommand(int argc, char** argv) {
  const int depth = argc > 0 ? parseBoundedInt(argv[0], 1, 64) : -1;
  if (depth < 0) {
    std::fputs("usage: varnock perft DEPTH [FEN] (DEPTH from 1 to 64)\n", stderr);
    return 2;
  }
  static Board board;
  if (!setupFromArguments(board, argc - 1, argv + 1)) return 2;

  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  std::uint64_t total = 0;
  UndoRecord undo;
  for (int i = 0; i < count; i++) {
    applyMove(board, moves[i], undo);
    if (isNotInCheck(board, !board.sideToMove)) {
      const std::uint64_t nodes = perft(board, depth - 1);
      char text[6];
      moveToString(text, moves[i]);
      std::printf("%s: %" PRIu64 "\n", text, nodes);
      total += nodes;
    }
    revertMove(board, moves[i], undo);
  }
  std::printf("\nNodes searched: %" PRIu64 "\n", total);
  return 0;
}

int runMoveGenTestCommand(int argc, char** argv) {
  if (argc > 1) {
    std::fputs("usage: varnock movegentest [FILE]\n", stderr);
    return 2;
  }
  const bool passed = argc == 1 ? moveGenTest(argv[0]) : moveGenTest();
  std::printf("\n");
  return passed ? 0 : 1;
}

int runEvalCommand(int, char**) { return 1; }

int runBenchCommand(int argc, char** argv) {
  int depth = DEFAULT_BENCH_DEPTH;
  if (argc > 1 || (argc == 1 && (depth = parseBoundedInt(argv[0], 1, 31)) < 0)) {
    std::fputs("usage: varnock bench [DEPTH] (DEPTH from 1 to 31)\n", stderr);
    return 2;
  }
  runBench(depth);
  return 0;
}
