#pragma once

// The order a node tries its moves in: the table move, the killers, the
// victim, the mover's placement gain and the history ratio.

#include <algorithm>
#include <cassert>
#include <climits>

#include "rules/board.h"
#include "search/searchstate.h"

// Scores each move for getNextMove; values are ordering scores, inside +-2^23.
void evaluateMoves(const SearchThread& thread, const SearchPly& ss, const Board& board, int* values,
                   const Move* moves, int size, Move tableMove);

// Takes the best-scored move out of the unsearched ones (those before size - index).
[[nodiscard]] inline Move getNextMove(Move* moves, int* values, int index, int size) {
  static_assert(MAX_MOVES <= 256);
  const int remaining = size - index;
  // Ordering scores lie far inside 23 bits (below 23000 in size), so a score
  // and its position's complement share one int: the greatest key is the
  // first greatest score, and the scan has no branch.
  int best = INT_MIN;
  for (int i = 0; i < remaining; i++) {
    assert(values[i] > -(1 << 23) && values[i] < (1 << 23));
    best = std::max(best, values[i] * 256 + (255 - i));
  }
  const int pick = 255 - (best & 255);
  const Move move = moves[pick];
  moves[pick] = moves[remaining - 1];
  values[pick] = values[remaining - 1];
  return move;
}

// The history of a search's start: every move once searched and once good.
void clearHistory(SearchThread& thread);
// Sets one move's counts, its score with them.
void setHistory(SearchThread& thread, Move move, int good, int total);
// Forgets the killers of every ply, as a fresh engine has none.
void clearKillers(SearchThread& thread);
// A quiet move that cut off at ply ss becomes its first killer.
void updateKillers(SearchPly& ss, Move move);
// Counts a node's searched moves, and its best move as good when it cut off.
void updateHistory(SearchThread& thread, int best, int beta, Move bestMove, const Move* searchedMoves,
                   int searched);
