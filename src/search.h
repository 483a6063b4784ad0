#pragma once

#include "board.h"
#include "searchstate.h"

inline constexpr int NULL_MOVE_MARKER = 11;
// Half-moves without a capture or a pawn move after which a position is drawn.
inline constexpr int FIFTY_MOVE_PLIES = 100;

// The thread every search runs on.
[[nodiscard]] SearchThread& searchThread();

// Search threads: the main one and its helpers, created here and kept until
// the count changes. Builds without threads (the web) have only the main one.
#if defined(__EMSCRIPTEN__)
inline constexpr int MAX_SEARCH_THREADS = 1;
#else
inline constexpr int MAX_SEARCH_THREADS = 256;
#endif
[[nodiscard]] int searchThreadCount();
// Between searches only; false for a count outside 1..MAX_SEARCH_THREADS.
[[nodiscard]] bool setSearchThreadCount(int count);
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
[[nodiscard]] int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth,
                                  int height, int nodeType);
[[nodiscard]] int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, int height);
[[nodiscard]] int canDoNull(const Board& board);
