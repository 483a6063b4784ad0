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
// when the root has no legal move: line 1's first move. Each iteration finds
// request.lineCount lines (fewer when the root has fewer legal moves), line
// by line, on the main thread and on every helper. A helper's lines are
// printed only when it finishes a depth before the main thread does (they
// are then the main thread's); otherwise their worth is what they leave in
// the shared table.
[[nodiscard]] Move getBestMove(SearchRequest& request);

// The lines of the last search's last finished iteration, best first (one
// line, without moves, when the root has no legal move); they stay until the
// next search begins, which has none until its first iteration has finished.
[[nodiscard]] const SearchResult& lastSearchResult();
[[nodiscard]] int aspirationWindow(SearchThread& thread, Board& board, RootMoveList& list, int depth,
                                   int previousScore);
[[nodiscard]] int rootSearch(SearchThread& thread, Board& board, RootMoveList& list, int alpha, int beta,
                             int depth);
