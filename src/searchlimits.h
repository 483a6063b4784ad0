#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SearchRequest;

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

// Fills the request's limits and clock targets for a search starting at now.
// Every limit given applies at once, whichever comes first ends the search;
// a go that names none is timed against the clock it does not have, so it
// answers after one ply. The clock is off while the request is pondering;
// ponderhit calls this again with the time it came.
void setSearchLimits(SearchRequest& request, const GoParams& params, double now);
