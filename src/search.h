#pragma once

#include "board.h"
#include "searchstate.h"

inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

// The thread every search runs on.
[[nodiscard]] SearchThread& searchThread();

// Forgets what earlier searches left (the table, killers, history): the next
// search is the one a fresh engine would make.
void clearSearchMemory();

// Runs the whole search on request.board and returns the best root move, or 0
// when the root has no legal move.
[[nodiscard]] Move getBestMove(SearchRequest& request);
[[nodiscard]] int aspirationWindow(SearchThread& thread, Board& board, RootMoveList& list, int depth,
                                   int previousScore);
[[nodiscard]] int rootSearch(SearchThread& thread, Board& board, RootMoveList& list, int alpha, int beta,
                             int depth);
[[nodiscard]] int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth,
                                  int height, int nodeType);
[[nodiscard]] int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, int height);
[[nodiscard]] int canDoNull(const Board& board);
