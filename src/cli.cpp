#include "cli.h"

#include <array>
#include <cstdio>
#include <string>

#include "bench.h"
#include "board.h"
#include "evaluate.h"
#include "transposition.h"

int runPerftCommand(int, char**) { return 1; }
int runMoveGenTestCommand(int, char**) { return 1; }
int runEvalCommand(int argc, char** argv) {
  std::string fen;
  for (int i = 0; i < argc; i++) {
    if (i > 0) fen += ' ';
    fen += argv[i];
  }
  if (fen.find_first_not_of(" \t") == std::string::npos) {
    std::fprintf(stderr, "eval: expected a FEN, as one argument or several\n");
    return 2;
  }
  static Board board;
  initalizeBoard(board, fen);
  if (const char* problem = positionProblem(board)) {
    std::fprintf(stderr, "eval: cannot evaluate '%s': %s\n", fen.c_str(), problem);
    return 2;
  }
  PawnTable pawnTable{};
  if (!initalizePawnTable(pawnTable)) {
    std::fprintf(stderr, "eval: out of memory for the pawn table\n");
    return 1;
  }
  EvalTrace trace;
  const int score = evaluateBoardTraced(board, pawnTable, trace);
  destoryPawnTable(pawnTable);

  if (trace.drawnMaterial) {
    std::printf("Drawn material: neither side can mate\n");
  } else {
    static constexpr std::array<const char*, TERM_COUNT> names = {
        "Material/placement", "Pawn structure", "Mobility", "Outposts", "Bishops",
        "Rooks",              "Castling",       "King safety", "Tempo"};
    std::printf("%-20s %13s %13s %13s\n", "Term", "White", "Black", "Total");
    std::printf("%-20s %6s %6s %6s %6s %6s %6s\n", "", "mg", "eg", "mg", "eg", "mg", "eg");
    for (int term = 0; term < TERM_COUNT; term++) {
      std::printf("%-20s", names[term]);
      for (int colour = WHITE; colour <= BLACK; colour++) {
        if (trace.bySide[term])
          std::printf(" %6d %6d", trace.side[colour][term][0], trace.side[colour][term][1]);
        else
          std::printf(" %6s %6s", "-", "-");
      }
      std::printf(" %6d %6d\n", trace.total[term][0], trace.total[term][1]);
    }
    std::printf("%-20s %27s %6d %6d\n", "Sum", "", trace.opening, trace.endgame);
    std::printf("Phase %d (scaled %d of 256, 0 = opening)\n", trace.phase, trace.scaledPhase);
    std::printf("Totals are White minus Black; the evaluation is for the side to move (%s)\n",
                board.sideToMove == WHITE ? "White" : "Black");
  }
  std::printf("Evaluation: %d\n", score);
  return 0;
}
int runBenchCommand(int, char**) { return 1; }
