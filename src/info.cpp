#include "info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "clock.h"
#include "notation.h"
#include "tablebase.h"
#include "transposition.h"

void printInfo(const SearchThread& thread, std::int64_t nodes, std::uint64_t tableUsed, std::int64_t tbHits,
               int depth, int score, const Move* line, int length) {
  const double elapsed = getRealTime() - thread.request->startTime;
  const int hashfull = tableHashfull(Table, tableUsed);
  const auto nps = static_cast<std::int64_t>(static_cast<double>(nodes) * 1000.0 / std::max(elapsed, 1.0));
  // Mated at height h scores h - MATE_SCORE: h plies, so h / 2 moves (rounded up for the winner).
  char scoreText[24];
  if (score >= MATE_BOUND) {
    std::snprintf(scoreText, sizeof(scoreText), "mate %d", (MATE_SCORE - score + 1) / 2);
  } else if (score <= -MATE_BOUND) {
    std::snprintf(scoreText, sizeof(scoreText), "mate %d", -(MATE_SCORE + score) / 2);
  } else {
    std::snprintf(scoreText, sizeof(scoreText), "cp %d", score);
  }
  std::printf("info depth %d seldepth %d score %s nodes %" PRId64 " nps %" PRId64 " hashfull %d", depth,
              thread.selDepth, scoreText, nodes, nps, hashfull);
  if (Tablebases.largest > 0) std::printf(" tbhits %" PRId64, tbHits);
  std::printf(" time %d pv", static_cast<int>(elapsed));
  if (length == 0) std::printf(" 0000");
  for (int i = 0; i < length; i++) {
    char text[6];
    moveToString(text, line[i], thread.request->board);
    std::printf(" %s", text);
  }
  std::printf("\n");
  std::fflush(stdout);
}
