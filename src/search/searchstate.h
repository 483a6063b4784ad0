#pragma once

// The records a search works on: what a go asks for (SearchRequest) and what
// one search thread keeps while it runs (SearchThread). Only data here; the
// functions over it live in timecontrol, ordering and search.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/evalcache.h"
#include "eval/pawntable.h"
#include "rules/board.h"
#include "rules/types.h"

// What a go line asks for; -1 (or false, or empty) where it does not say.
struct GoParams {
  double wtime = -1, btime = -1, winc = 0, binc = 0;
  int movestogo = -1;
  int depth = -1;
  double movetime = -1;
  bool infinite = false;
  std::int64_t nodes = -1;
  int mate = -1;
  bool ponder = false;
  std::vector<std::string> searchmoves;
  // Not of the line: the Move Overhead setting, taken off the clock first.
  double overheadMs = 0;
};

// The position to search, followed by the limits and clock targets of the current go.
struct SearchRequest {
  Board board;
  int depthLimited;
  int timed;
  int depthLimit;
  double startTime;
  double softEndTime;
  double hardEndTime;
  std::int64_t nodeLimit;  // 0: none
  int mateLimit;           // in moves; 0: none
  bool infinite;           // the answer waits for stop
  bool pondering;          // until ponderhit the clock is off and the answer waits
  bool quit;               // quit came during the search: it ends without an answer
  GoParams go;             // the clock values that ponderhit starts
  // The root searches only these when searchMoveCount is above 0.
  std::array<Move, MAX_MOVES> searchMoves;
  int searchMoveCount;
  Move ponderMove;        // the answer's expected reply, 0 when the line has none
  int lineCount = 1;      // the best lines each iteration finds (MultiPV)
  bool progress = false;  // a protocol search: progress lines after its first second
  bool showWdl = false;   // UCI_ShowWDL: the scored lines also say their win chances
  bool silent = false;    // no info lines: the caller reads lastSearchResult
};

inline constexpr int MAX_SEARCH_LINES = 256;

// A principal variation: the moves the search expects from a node on.
struct PvLine {
  int length = 0;
  std::array<Move, MAX_PLY + 1> moves{};
};

// A root move and what the search found of it. The list a search thread
// keeps (SearchRoot) holds the generated moves, the illegal ones never
// searched but keeping their place in the list's order (see sortRootMoves).
struct RootMove {
  Move move = 0;
  bool legal = true;
  // The last pass over the root that searched it: a score that rose above the
  // pass's alpha (no higher than its beta), or a fail low, and the nodes it
  // took, which order the fails low among themselves.
  int score = 0;
  bool failedLow = false;
  std::int64_t nodes = 0;
  // The line it is in the last finished iteration (-1: none), that line's
  // search score (which centres the window of that line in the next
  // iteration), the seldepth when it was found, and its moves.
  int line = -1;
  int previousScore = 0;
  int selDepth = 0;
  PvLine pv;
  // The same as the running iteration finds it, kept here until the
  // iteration finishes: one cut short leaves the last finished one standing.
  int foundScore = 0;
  int foundSelDepth = 0;
  PvLine foundPv;
};

// What the endgame tables say of the root, after rankRootMoves.
struct TablebaseRoot {
  bool ranked = false;  // the tables cover the root and ranked its moves
  int score = 0;        // their result for the side to move, on the search's scale
};

// A search thread's root: its moves, the lines each iteration finds, what
// the tables say, and the depth of the last finished iteration (0: none). The
// main thread sets it up from the legal moves, searchmoves and the tables'
// choice; every helper searches a copy of it.
struct SearchRoot {
  std::array<RootMove, MAX_MOVES> moves{};
  int moveCount = 0;
  int lineCount = 1;
  TablebaseRoot tables;
  int depth = 0;
  Move bestMove = 0;    // the best of the last pass over the moves, 0 before one found any
  int noMoveScore = 0;  // a root without a legal move: mated, or stalemate
};

// What the search keeps for one ply of the path it is on, the root's at
// stack[0]: each node works on its own and hands its child the next. The
// killers stay from one search to the next; the rest is the node's while it
// searches.
struct SearchPly {
  int ply = 0;           // the distance from the root
  Move currentMove = 0;  // the move being searched from here
  int staticEval = 0;    // the node's own evaluation, where it made one
  std::array<Move, 2> killers{};
  PvLine pv;  // the line a PV node found: its best move, then its child's line
};

// A stack whose plies know their distance from the root.
inline constexpr int SEARCH_STACK_SIZE = MAX_PLY + 2;
[[nodiscard]] constexpr std::array<SearchPly, SEARCH_STACK_SIZE> emptySearchStack() {
  std::array<SearchPly, SEARCH_STACK_SIZE> stack{};
  for (int i = 0; i < SEARCH_STACK_SIZE; i++) stack[i].ply = i;
  return stack;
}

// The clock's readings of a timed search (see clockHasRunOut).
struct ClockWatch {
  double end = 0;  // the hard end these readings belong to
  double lastReading = 0;
  int interval = 1;
  int untilReading = 0;
};

// How the running search ends. Once cut, every later test says so at once.
struct StopState {
  bool cut = false;            // the current iteration was cut short
  bool watching = false;       // armed, with a limit or a request to test
  bool armed = false;          // the first iteration is never cut
  bool stopRequested = false;  // stop, quit, or the input's end for a search without a limit
  bool inputEnded = false;
  bool overtaken = false;  // cut because a helper finished the iteration first
};

// The progress lines of a long search (see checkProgress): only the main
// thread of a protocol search prints them.
struct ProgressState {
  bool on = false;
  int untilCheck = 0;   // stop tests until the next look at the clock
  int depth = 0;        // the iteration being searched (the stop test reads it too)
  double lastLine = 0;  // when the last line with the counts came
};

// Everything one search thread reads and writes while it searches, besides
// the board and the shared transposition table. The killers carry over from
// one search to the next; the history starts afresh with each.
struct SearchThread {
  SearchRequest* request = nullptr;  // the running search's
  std::int64_t nodes = 0;
  std::uint64_t tableFills = 0;  // empty table slots this search's stores took
  std::int64_t tbHits = 0;       // endgame table probes that answered
  // The least depth whose result a node stores: 1 alone; 2 beside other
  // threads, where a result of depth 1, cheap to find again, would cost the
  // others a cache line they share.
  int leastStoredDepth = 1;
  int selDepth = 0;
  Colour evaluatingPlayer = WHITE;  // the root's side to move
  StopState stop;
  ClockWatch watch;
  ProgressState progress;
  std::array<int, 65536> historyGood{};   // by move word: cut-offs
  std::array<int, 65536> historyTotal{};  // by move word: times searched
  // By move word: historyGood * 512 / historyTotal, the ordering's history
  // score, kept as the two change so that no move's scoring divides.
  std::array<int, 65536> historyScore{};
  PawnTable pawnTable{};
  EvalCache evalCache{};  // exact whatever search filled it, so kept from one to the next
  std::array<SearchPly, SEARCH_STACK_SIZE> stack = emptySearchStack();
  SearchRoot root;
  // Set on a helper thread only: the main thread raises it to end the
  // helpers' search, and reads the helper's counts as it goes.
  const std::atomic<bool>* abort = nullptr;
  // Set while a search has helpers: the iterations its threads have
  // finished, bit d for depth d. When the one a thread is searching is among
  // them, its stop test cuts its own short, to take the finished lines.
  const std::atomic<std::uint32_t>* helpersDone = nullptr;
  std::atomic<std::int64_t> publishedNodes{0};
  std::atomic<std::uint64_t> publishedFills{0};
  std::atomic<std::int64_t> publishedTbHits{0};
};
