#include "search/timecontrol.h"

#include <algorithm>

#include "platform/output.h"

namespace {

// Room the clock keeps after the hard end for the reply to reach the
// controller: 25 ms, or half the time left when that is less.
constexpr double CLOCK_SAFETY_MARGIN_MS = 25.0;

[[nodiscard]] bool hasNoLimit(const SearchRequest& request) {
  return !request.depthLimited && !(request.timed && !request.pondering) && request.nodeLimit == 0 &&
         request.mateLimit == 0;
}

void refreshWatching(SearchThread& thread) {
  const SearchRequest& request = *thread.request;
  StopState& stop = thread.stop;
  stop.watching =
      stop.armed && (stop.stopRequested || request.nodeLimit != 0 || (request.timed && !request.pondering) ||
                     thread.abort != nullptr || thread.helpersDone != nullptr);
}

}  // namespace

void setSearchLimits(SearchRequest& request, const GoParams& params, double now) {
  const bool black = request.board.sideToMove == BLACK;
  // The lag between controller and engine is time the search does not have.
  const auto lessOverhead = [&](double t) { return t == -1 ? t : std::max(0.0, t - params.overheadMs); };
  const double time = lessOverhead(black ? params.btime : params.wtime);
  const double increment = black ? params.binc : params.winc;

  request.depthLimited = params.depth != -1;
  request.depthLimit = params.depth != -1 ? params.depth : 0;
  // Like a depth, a count below one still searches one ply.
  request.nodeLimit = params.nodes != -1 ? std::max<std::int64_t>(1, params.nodes) : 0;
  request.mateLimit = params.mate != -1 ? std::clamp(params.mate, 1, MAX_MATE_MOVES) : 0;
  request.infinite = params.infinite;
  request.startTime = now;

  const bool clockGiven = params.wtime != -1 || params.btime != -1 || params.movetime != -1;
  const bool otherLimit = request.depthLimited || request.nodeLimit || request.mateLimit || params.infinite;
  request.timed = clockGiven || !otherLimit;
  if (!request.timed) return;
  if (params.movetime != -1) {
    const double movetime = lessOverhead(params.movetime);
    request.hardEndTime = now + movetime;
    request.softEndTime = now + 20 * movetime;
    return;
  }
  if (params.movestogo <= 0) {
    request.hardEndTime = now + time / 30 + increment;
    request.softEndTime = now + 0.5 * (time / 30);
  } else {
    const double share = time / (params.movestogo + 1.0);
    request.hardEndTime = now + share;
    request.softEndTime = now + 0.5 * share;
  }
  // A large increment must not push the hard end past the side's own clock.
  if (time != -1) {
    const double margin = std::min(CLOCK_SAFETY_MARGIN_MS, time / 2);
    request.hardEndTime = std::min(request.hardEndTime, now + time - margin);
  }
}

void hearInput(SearchThread& thread) {
  SearchRequest& request = *thread.request;
  StopState& stop = thread.stop;
  const SearchSignals signals = takeSearchSignals();
  for (int i = 0; i < signals.readyRequests; i++) writeLines("readyok\n");
  if (signals.ponderhit && request.pondering) {
    // The clock this go was given starts now; the elapsed time still counts from the go.
    const double start = request.startTime;
    setSearchLimits(request, request.go, getRealTime());
    request.startTime = start;
    request.pondering = false;
  }
  if (signals.quit) request.quit = true;
  stop.inputEnded = signals.inputEnded;
  if (signals.stop || signals.quit || (signals.inputEnded && hasNoLimit(request))) stop.stopRequested = true;
  refreshWatching(thread);
}

void beginSearch(SearchThread& thread, SearchRequest& request, bool armed) {
  thread.request = &request;
  thread.watch = ClockWatch{request.hardEndTime};
  thread.stop = StopState{};
  thread.stop.armed = armed;
  request.quit = false;
  refreshWatching(thread);
  startProgress(thread, request);
}

void armStopTest(SearchThread& thread, bool armed) {
  thread.stop.armed = armed;
  refreshWatching(thread);
}

void waitForStop(SearchThread& thread) {
  const SearchRequest& request = *thread.request;
  if (!inputThreadStarted()) return;
  while (!thread.stop.stopRequested && !thread.stop.inputEnded && (request.infinite || request.pondering)) {
    waitForInput();
    hearInput(thread);
  }
}
