#pragma once

// The search of a whole go: iterative deepening over the root moves with
// aspiration windows, on the main thread and its helpers.

#include <cstdint>

#include "rules/board.h"
#include "search/searchstate.h"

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

// The last search's root: its last finished iteration (depth, 0 before one
// has finished) and its lineCount lines, best first (see findLine). It stays
// until the next search begins.
[[nodiscard]] const SearchRoot& lastSearchResult();

// The root move that is line k (0: the best) of root's last finished
// iteration, with its moves; nullptr when there is none (a root without a
// legal move has one line, without moves).
[[nodiscard]] const RootMove* findLine(const SearchRoot& root, int k);
// Line k's score as printed: the search's, or the endgame tables' result
// until the search finds a mate, or a mate or stalemate at the root.
[[nodiscard]] int lineScore(const SearchRoot& root, int k);

// The moves generated on board as root, each knowing whether it is legal,
// before any iteration.
void makeRootMoves(SearchRoot& root, Board& board);
// Puts root's moves from position first on in the root's order: those that
// rose above a pass's alpha by score, then the illegal ones, then the fails
// low, the larger subtree first, as an exchange sort leaves them.
void sortRootMoves(SearchRoot& root, int first);
// A pass over root's moves from position line on (the earlier ones are the
// iteration's earlier lines), and the windows of one line's search around
// the previous iteration's score.
[[nodiscard]] int aspirationWindow(SearchThread& thread, Board& board, SearchRoot& root, int line, int depth,
                                   int previousScore);
[[nodiscard]] int rootSearch(SearchThread& thread, Board& board, SearchRoot& root, int line, int alpha,
                             int beta, int depth);
