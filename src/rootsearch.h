#pragma once

// The search of a whole go: iterative deepening over the root moves with
// aspiration windows, on the main thread and its helpers.

#include <cstdint>

#include "board.h"
#include "searchstate.h"

// The main search thread.
[[nodiscard]] SearchThread& searchThread();

// The nodes the last search took, every thread's.
[[nodiscard]] std::int64_t lastSearchNodes();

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
