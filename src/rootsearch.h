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

// What every search of a go does first: the counts zeroed, the table aged,
// the pawn table made, the stop test set for request (unarmed) and the input
// heard, the root moves generated (only those the go names), the history reset.
void beginRootSearch(SearchThread& thread, SearchRequest& request, RootMoveList& list);

// After a complete iteration at depth that scored score: whether the search
// ends there (stop, or a depth, node, mate or clock limit). Hears the input.
[[nodiscard]] bool searchIsDone(SearchThread& thread, const SearchRequest& request, int depth, int score);

// What every search of a go does last: the table's fill count takes this
// thread's and otherFills, an infinite or pondering search waits for its stop,
// the pawn table goes.
void endRootSearch(SearchThread& thread, std::uint64_t otherFills);

// Runs the whole search on request.board and returns the best root move, or 0
// when the root has no legal move.
[[nodiscard]] Move getBestMove(SearchRequest& request);
[[nodiscard]] int aspirationWindow(SearchThread& thread, Board& board, RootMoveList& list, int depth,
                                   int previousScore);
[[nodiscard]] int rootSearch(SearchThread& thread, Board& board, RootMoveList& list, int alpha, int beta,
                             int depth);
