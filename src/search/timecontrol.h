#pragma once

// When a search ends: the limits and time targets of a go, the clock's
// polling and the stop test every node makes, and the lines that come for a
// running search (stop, ponderhit, quit, isready).

#include <atomic>

#include "platform/clock.h"
#include "platform/input.h"
#include "search/info.h"
#include "search/searchstate.h"

inline constexpr int MAX_MATE_MOVES = 1000;

// Fills the request's limits and clock targets for a search starting at now.
// Every limit given applies at once, whichever comes first ends the search;
// a go that names none is timed against the clock it does not have, so it
// answers after one ply. The clock is off while the request is pondering;
// ponderhit calls this again with the time it came.
void setSearchLimits(SearchRequest& request, const GoParams& params, double now);

// Makes request the one that thread's stop test serves: its node and clock
// limits, the lines that come for it and its progress lines. Unarmed, nothing
// cuts the search yet (the first iteration); the search arms it from the
// second on.
void beginSearch(SearchThread& thread, SearchRequest& request, bool armed = false);

// Arms or disarms the stop test (see beginSearch).
void armStopTest(SearchThread& thread, bool armed);

// Acts on the lines that came for the running search.
void hearInput(SearchThread& thread);

// An infinite or pondering search answers only after stop (or ponderhit),
// even when it has nothing left to search.
void waitForStop(SearchThread& thread);

// A clock reading costs more than a node's other bookkeeping, so a timed
// search reads it only every so many tests: the spacing doubles while
// readings come less than 0.1 ms apart, up to MAX_CLOCK_INTERVAL tests, and
// halves when they come more than 0.2 ms apart (as while the table's pages are
// first touched), so the end is seen well within a millisecond.
inline constexpr int MAX_CLOCK_INTERVAL = 256;

[[nodiscard]] inline bool clockHasRunOut(SearchThread& thread) {
  ClockWatch& watch = thread.watch;
  const double end = thread.request->hardEndTime;
  // A new end (a new search, a ponderhit, or a caller that set its own) starts afresh.
  if (watch.end != end) watch = ClockWatch{end};
  if (--watch.untilReading > 0) return false;
  const double now = getRealTime();
  const double gap = now - watch.lastReading;
  if (gap < 0.1 && watch.interval < MAX_CLOCK_INTERVAL) watch.interval *= 2;
  if (gap > 0.2 && watch.interval > 1) watch.interval /= 2;
  watch.lastReading = now;
  watch.untilReading = watch.interval;
  return now >= end;
}

#if defined(__EMSCRIPTEN__)
// A browser worker hears no line while it searches: the page raises a shared
// flag instead (src/protocol/web.cpp), read every PAGE_POLL_INTERVAL tests, about a
// millisecond apart.
inline constexpr int PAGE_POLL_INTERVAL = 1024;
inline int UntilPagePoll = PAGE_POLL_INTERVAL;
[[nodiscard]] bool pageAskedToStop();
#endif

// The stop test of every node: an input line, the node count and the clock
// (on a helper, the main thread's abort flag), another thread that has
// finished the iteration it is searching; and, every so many tests, the
// progress line.
[[nodiscard]] inline bool timeIsUp(SearchThread& thread) {
  StopState& stop = thread.stop;
  if (stop.cut) return true;
  if (--thread.progress.untilCheck <= 0) [[unlikely]]
    checkProgress(thread);
#if defined(__EMSCRIPTEN__)
  if (--UntilPagePoll <= 0) [[unlikely]] {
    UntilPagePoll = PAGE_POLL_INTERVAL;
    if (!stop.stopRequested && pageAskedToStop()) {
      stop.stopRequested = true;
      stop.watching = stop.armed;
    }
  }
#endif
  // The input is the main thread's to hear; a helper only ever sees abort.
  if (InputArrived.load(std::memory_order_relaxed) && thread.abort == nullptr) [[unlikely]]
    hearInput(thread);
  if (!stop.watching) return false;
  if (thread.abort != nullptr) {
    thread.publishedNodes.store(thread.nodes, std::memory_order_relaxed);
    thread.publishedFills.store(thread.tableFills, std::memory_order_relaxed);
    stop.cut = thread.abort->load(std::memory_order_relaxed);
  } else {
    const SearchRequest& request = *thread.request;
    stop.cut = stop.stopRequested || (request.nodeLimit != 0 && thread.nodes >= request.nodeLimit) ||
               (request.timed && !request.pondering && clockHasRunOut(thread));
  }
  if (!stop.cut && thread.helpersDone != nullptr) {
    stop.overtaken =
        ((thread.helpersDone->load(std::memory_order_relaxed) >> thread.progress.depth) & 1) != 0;
    stop.cut = stop.overtaken;
  }
  return stop.cut;
}
