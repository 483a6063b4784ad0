#pragma once

// Searches the fixed bench positions to depth and prints each result and the
// totals; returns the total node count.
long long runBench(int depth);

inline constexpr int DEFAULT_BENCH_DEPTH = 11;
