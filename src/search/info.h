#pragma once

// What a search tells the GUI: the info line of a finished iteration or line,
// and the progress lines of a long search.

#include "search/searchstate.h"

// What one info line says besides the counts every one of them has.
struct InfoFields {
  int depth = 0;
  int multipv = 0;  // 0: no multipv field (one line is searched)
  bool scored = false;
  int score = 0;  // from the side to move's view; a line with a score has a pv
  Bound bound = Bound::Exact;
  const Move* pv = nullptr;
  int pvLength = 0;  // 0 prints the null move
};

// "info depth D seldepth S [multipv K] [score cp|mate X [lowerbound|upperbound]]
// nodes N nps X hashfull H [tbhits N] time T [pv ...]" on standard output,
// flushed: the nodes, table fills and endgame table hits of every thread,
// tbhits only while endgame tables are loaded.
void printInfo(SearchThread& thread, const InfoFields& fields);

// Prints line, one of the lines of the finished iteration at depth, once more
// after the search, unnumbered and with the counts its iteration's lines had,
// unless the last line with a pv that went out is already it (unnumbered or
// multipv 1): controllers take the last line with a pv, multipv 1 or none,
// for the one bestmove plays.
void printAnswerLine(SearchThread& thread, int depth, int score, const PvLine& line);

// Progress lines come once the search has run this long, never before, so
// that short searches print only their iterations' lines.
inline constexpr double PROGRESS_AFTER_MS = 1000;

// Whether thread prints progress lines now: the main thread of a protocol
// search, past its first second.
[[nodiscard]] bool progressDue(const SearchThread& thread);

// "info depth D currmove M currmovenumber N" when progress is due.
void reportCurrentMove(SearchThread& thread, int depth, Move move, int number);

// Called by the stop test every PROGRESS_CHECK_TESTS tests: when progress is
// due and no line with the counts has come for PROGRESS_AFTER_MS, it prints one
// ("info depth D seldepth S nodes N nps X hashfull H time T"), so that a GUI's
// counters move at least once a second.
inline constexpr int PROGRESS_CHECK_TESTS = 1024;
void checkProgress(SearchThread& thread);

// Sets up thread's progress lines for a search on request (see beginSearch).
void startProgress(SearchThread& thread, const SearchRequest& request);
