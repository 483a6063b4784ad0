#pragma once

// Whole searches run inside the test program, as a go depth runs them, for
// the tests that read what the search threads keep.

#include <gtest/gtest.h>

#include <string>

#include "src/platform/clock.h"
#include "src/rules/position.h"
#include "src/search/rootsearch.h"
#include "src/search/searchstate.h"
#include "src/search/threads.h"

// The request of these searches: large, so it is no local.
inline SearchRequest& inProcessRequest() {
  static SearchRequest request{};
  return request;
}

// Searches the position of a position line to depth with lines MultiPV lines
// on threads threads and returns what it printed; the threads stay.
inline std::string searchInProcess(const std::string& position, int depth, int lines, int threads) {
  SearchRequest& request = inProcessRequest();
  EXPECT_EQ(setupPosition(request.board, position), "") << position;
  EXPECT_TRUE(setSearchThreadCount(threads));
  request.depthLimited = 1;
  request.depthLimit = depth;
  request.timed = 0;
  request.nodeLimit = 0;
  request.mateLimit = 0;
  request.infinite = false;
  request.pondering = false;
  request.searchMoveCount = 0;
  request.lineCount = lines;
  request.progress = false;
  request.startTime = getRealTime();
  testing::internal::CaptureStdout();
  (void)getBestMove(request);
  return testing::internal::GetCapturedStdout();
}
