#pragma once

// The records a search works on: what a go asks for (SearchRequest) and what
// one search thread keeps while it runs (SearchThread). Only data here; the
// functions over it live in timecontrol, ordering and search.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "pawntable.h"
#include "types.h"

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

// Each line's root move comes before the moves a later line searches.
struct RootMoveList {
  std::array<Move, MAX_MOVES> moves;
  std::array<int, MAX_MOVES> values;
  Move bestMove;
  int size;
  int first = 0;  // the root search takes the moves from here on
};

inline constexpr int MAX_SEARCH_LINES = 256;

// One line of a finished iteration: its score, from the side to move's view,
// and its moves from the root (none when the root has no legal move).
struct SearchLine {
  int score = 0;        // as printed: a mate or stalemate at the root, or the endgame tables' result
  int searchScore = 0;  // the search's own, which centres the next iteration's window
  int length = 0;
  std::array<Move, MAX_PLY + 1> moves{};
};

// The lines of an iteration, best first: lineCount of them, searched to depth
// (0 before the first iteration has finished).
struct SearchResult {
  int depth = 0;
  int lineCount = 0;
  std::array<SearchLine, MAX_SEARCH_LINES> lines{};
};

// The line each PV node found, by height: a node's row is its best move and
// then the row its child left, so the root's row is the principal variation.
struct PrincipalVariation {
  std::array<std::array<Move, MAX_PLY + 1>, MAX_PLY + 1> moves;
  std::array<int, MAX_PLY + 2> length;
};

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
};

// The progress lines of a long search (see checkProgress): only the main
// thread of a protocol search prints them.
struct ProgressState {
  bool on = false;
  int untilCheck = 0;   // stop tests until the next look at the clock
  int depth = 0;        // the iteration being searched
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
  int selDepth = 0;
  Colour evaluatingPlayer = WHITE;  // the root's side to move
  StopState stop;
  ClockWatch watch;
  ProgressState progress;
  std::array<std::array<Move, 2>, MAX_PLY> killers{};
  std::array<int, 65536> historyGood{};   // by move word: cut-offs
  std::array<int, 65536> historyTotal{};  // by move word: times searched
  PawnTable pawnTable{};
  PrincipalVariation pv{};
  // Set on a helper thread only: the main thread raises it to end the
  // helpers' search, and reads the helper's counts as it goes.
  const std::atomic<bool>* abort = nullptr;
  std::atomic<std::int64_t> publishedNodes{0};
  std::atomic<std::uint64_t> publishedFills{0};
  std::atomic<std::int64_t> publishedTbHits{0};
};
