#pragma once

// The search below the root: alpha-beta with its pruning, and quiescence.

#include <algorithm>

#include "rules/board.h"
#include "search/searchstate.h"

inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

// The line found at ply ss: move, then the line its child left.
inline void updatePv(SearchPly* ss, Move move) {
  const PvLine& child = ss[1].pv;
  ss->pv.moves[0] = move;
  std::copy_n(child.moves.begin(), child.length, ss->pv.moves.begin() + 1);
  ss->pv.length = child.length + 1;
}

// What the search expects of a node: a PV node's value may fall inside its
// window, so it searches in full; a cut node is searched with a null window
// and expected to fail high (its children are taken for cut nodes too).
enum class NodeKind : std::uint8_t { PV, Cut };

// The searches of the node at ply ss of thread's stack (its children use ss + 1).
[[nodiscard]] int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth,
                                  SearchPly* ss, NodeKind nodeKind);
[[nodiscard]] int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, SearchPly* ss);
[[nodiscard]] int canDoNull(const Board& board);
