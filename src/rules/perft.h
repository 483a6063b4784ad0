#pragma once

#include <cstdint>

#include "rules/board.h"

// Leaves of the legal move tree, depth plies deep; the board is left unchanged.
[[nodiscard]] std::uint64_t perft(Board& board, int depth);

// Lines of a suite file hold at most this many expected counts (depths 1 to
// this), as the format's single depth digit says.
inline constexpr int MAX_SUITE_DEPTH = 9;

enum class SuiteResult { Passed, Failed, BadInput };

// Runs the perft suite in path and prints a verdict per position and depth and
// the totals. The whole file is read first: a file that cannot be read, holds
// no position or has a malformed line gets one line on standard error naming
// the file and the line, nothing on standard output, and BadInput. Blank lines
// and lines starting with '#' are comments. A heading, when given, is the
// report's first line.
[[nodiscard]] SuiteResult moveGenTest(const char* path = "perfttests.txt", const char* heading = nullptr);
