#pragma once

// The search below the root: alpha-beta with its pruning, and quiescence.

#include <algorithm>

#include "board.h"
#include "searchstate.h"

inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

// The line found at height: move, then the line its child left.
inline void updatePv(PrincipalVariation& pv, int height, Move move) {
  auto& row = pv.moves[height];
  const int childLength = pv.length[height + 1];
  row[0] = move;
  std::copy_n(pv.moves[height + 1].begin(), childLength, row.begin() + 1);
  pv.length[height] = childLength + 1;
}

[[nodiscard]] int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth,
                                  int height, int nodeType);
[[nodiscard]] int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, int height);
[[nodiscard]] int canDoNull(const Board& board);
