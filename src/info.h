#pragma once

#include "searchstate.h"

// The info line of a finished iteration: depth, seldepth, score (cp or mate),
// nodes (of every thread), nps, hashfull (from tableUsed, the table's filled
// slots), tbhits (only while endgame tables are loaded), time and the line,
// on standard output, flushed.
void printInfo(const SearchThread& thread, std::int64_t nodes, std::uint64_t tableUsed, std::int64_t tbHits,
               int depth, int score, const Move* line, int length);
