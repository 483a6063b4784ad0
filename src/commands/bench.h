#pragma once

// Searches the fixed bench positions to depth with that many search threads
// and prints each result and the totals; returns the total node count.
long long runBench(int depth, int threads = 1);

inline constexpr int DEFAULT_BENCH_DEPTH = 11;
