#pragma once

#include <array>

#include "board.h"

struct PawnTable;

inline constexpr std::array<int, 8> PieceValues = {100, 325, 325, 505, 1000, 100, 0, 0};

// The evaluation's terms, White minus Black, before the phase blend; the eval
// command prints them. Filled by the same code that computes the score.
struct EvalTrace {
  static constexpr int TERMS = 9;
  // material+placement, pawns, mobility, outposts, bishops, rooks, castling,
  // king safety, tempo; [colour][term][phase]
  int terms[2][TERMS][2];
  int phase;
  int scaledPhase;
};

// Adds White's pawn-structure score minus Black's to the accumulators.
void evaluatePawns(int& opening, int& endgame, const Board& board);

// Adds White's piece terms minus Black's; counts the non-pawn pieces of both sides.
void evaluatePieces(int& opening, int& endgame, const Board& board, int& knights, int& bishops,
                    int& rooks, int& queens);

// Static score from the side to move's point of view.
[[nodiscard]] int evaluateBoard(const Board& board, PawnTable& pawnTable);

// The same score with every term recorded in trace.
[[nodiscard]] int evaluateBoardTraced(const Board& board, PawnTable& pawnTable, EvalTrace& trace);
