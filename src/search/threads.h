#pragma once

// The helper search threads. They are made and ended only between searches
// (when the Threads option changes, and at quit); during a search each runs
// the search it was handed on its own copy of the request, and all of them
// stop together when the main thread asks. Builds without threads (the web)
// have none.

#include <atomic>
#include <cstdint>

#include "search/searchstate.h"

#if defined(__EMSCRIPTEN__)
inline constexpr int MAX_SEARCH_THREADS = 1;
#else
inline constexpr int MAX_SEARCH_THREADS = 256;
#endif

// What a helper runs for one search: its own thread record (with its copy of
// the root), its own copy of the request, and its number (1 and up; the main
// thread is 0).
using HelperSearch = void (*)(SearchThread& thread, SearchRequest& request, int id);

// The main thread and its helpers.
[[nodiscard]] int searchThreadCount();
// Between searches only. False for a count outside 1..MAX_SEARCH_THREADS, or
// when the system will not start that many threads (the count then stays
// what could be started).
[[nodiscard]] bool setSearchThreadCount(int count);

// Hands every helper a copy of request and root and wakes it to run search.
void startHelpers(const SearchRequest& request, const SearchRoot& root, HelperSearch search);
// Raises the helpers' abort flag and returns once every helper has finished
// the search startHelpers gave it.
void stopHelpers();

// The nodes, table fills and endgame table hits the helpers have published
// in the current or last search.
[[nodiscard]] std::int64_t helperNodes();
[[nodiscard]] std::uint64_t helperFills();
[[nodiscard]] std::int64_t helperTbHits();

// Helper id's record (1 .. searchThreadCount() - 1), to be read between
// searches: what its last search left.
[[nodiscard]] const SearchThread& helperThread(int id);

// Forgets what the helpers' earlier searches left them (their killers).
void clearHelperMemory();
