#pragma once

#include <array>

#include "eval/evalcache.h"
#include "rules/board.h"

struct PawnTable;

inline constexpr std::array<int, 8> PawnPassedMid = {0, 10, 10, 23, 39, 58, 70, 0};
inline constexpr std::array<int, 8> PawnPassedEnd = {0, 12, 12, 26, 44, 66, 90, 0};
// [colour][square]; Black's half is White's mirrored across the middle rank.
extern const std::array<std::array<int, 64>, 2> PawnConnected;

inline constexpr int PAWN_WEAK_OPENING = 10;
inline constexpr int PAWN_WEAK_ENDGAME = 20;

// [phase][number of squares]; a knight reaches at most 8, a bishop 13 and a
// rook 14 squares, so the counts always fall inside.
inline constexpr std::array<std::array<int, 9>, 2> KnightMobility = {{
    {-30, -25, -10, 0, 10, 18, 26, 34, 42},
    {-30, -25, 0, 9, 15, 21, 28, 35, 36},
}};
inline constexpr std::array<std::array<int, 14>, 2> BishopMobility = {{
    {-30, -20, -15, 0, 15, 21, 26, 31, 34, 36, 37, 38, 38, 38},
    {-30, -20, -15, 0, 15, 21, 26, 31, 34, 36, 37, 38, 38, 38},
}};
inline constexpr std::array<std::array<int, 15>, 2> RookMobility = {{
    {-30, -25, -10, -5, -3, -1, 6, 11, 15, 19, 23, 25, 26, 27, 27},
    {-35, -20, -10, 0, 10, 19, 27, 33, 39, 41, 43, 45, 47, 48, 48},
}};

// [phase][defended by an own pawn]
inline constexpr std::array<std::array<int, 2>, 2> KnightOutpostValues = {{{20, 40}, {10, 20}}};
inline constexpr std::array<std::array<int, 2>, 2> BishopOutpostValues = {{{15, 30}, {3, 5}}};

inline constexpr std::array<int, 2> BishopPair = {46, 64};
inline constexpr std::array<int, 2> BishopHasWings = {13, 36};

// King-safety penalty by attack units.
inline constexpr int MAX_ATTACK_UNITS = 99;
inline constexpr std::array<int, MAX_ATTACK_UNITS + 1> SafetyTable = {
    0,   0,   1,   2,   3,   5,   7,   9,   12,  15,  18,  22,  26,  30,  35,  39,  44,  50,  56,  62,
    68,  75,  82,  85,  89,  97,  105, 113, 122, 131, 140, 150, 169, 180, 191, 202, 213, 225, 237, 248,
    260, 272, 283, 295, 307, 319, 330, 342, 354, 366, 377, 389, 401, 412, 424, 436, 448, 459, 471, 483,
    494, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500};

// Non-pawn material (knight 1, bishop 1, rook 2, queen 4; 24 for the full set)
// mapped to 0 (opening) .. 256 (endgame). Not clamped: after promotions the
// phase goes below 0 and the result turns negative.
[[nodiscard]] constexpr int scalePhase(int phase) { return (phase * 256 + 12) / 24; }

enum EvalTerm {
  TERM_MATERIAL,  // piece-square sums, material included
  TERM_PAWNS,
  TERM_MOBILITY,
  TERM_OUTPOSTS,
  TERM_BISHOPS,  // pair and wings
  TERM_ROOKS,    // files and seventh rank
  TERM_CASTLING,
  TERM_KING_SAFETY,
  TERM_TEMPO,
  TERM_COUNT
};

// What the evaluation added up, recorded by the same code that computes the
// score. Values are [opening, endgame].
struct EvalTrace {
  // What each colour earns on its own (a penalty is negative); meaningful
  // only where bySide is set.
  std::array<std::array<std::array<int, 2>, TERM_COUNT>, 2> side;
  std::array<bool, TERM_COUNT> bySide;
  // White minus Black: these sum to opening and endgame.
  std::array<std::array<int, 2>, TERM_COUNT> total;
  int opening;
  int endgame;
  int phase;
  int scaledPhase;
  bool drawnMaterial;   // the score is 0 without any term computed
  bool pawnsFromTable;  // the pawn score was a table hit, so only its total is known
};

// Adds White's pawn-structure score minus Black's to the accumulators.
void evaluatePawns(int& opening, int& endgame, const Board& board);

// Static score from the side to move's point of view. Allocates nothing.
[[nodiscard]] int evaluateBoard(const Board& board, PawnTable& pawnTable);

// The same score, the placement's share read from cache where it has it and
// kept there where not: what the search calls.
[[nodiscard]] int evaluateBoard(const Board& board, PawnTable& pawnTable, EvalCache& cache);

// The same score with every term recorded in trace.
[[nodiscard]] int evaluateBoardTraced(const Board& board, PawnTable& pawnTable, EvalTrace& trace);
