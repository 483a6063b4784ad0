#pragma once

#include "searchstate.h"

// The info line of a finished iteration: depth, seldepth, score (cp or mate),
// nodes (of every thread), nps, hashfull, time and the line, on standard
// output, flushed.
void printInfo(const SearchThread& thread, std::int64_t nodes, int depth, int score, const Move* line,
               int length);
