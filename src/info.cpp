/*
 * Prints a search's info lines to standard output and paces those that appear while an iteration
 * is still running. startProgress sets up the thread's progress state, which checkProgress and
 * reportCurrentMove then consult. Full lines go through printInfo, which adds the helpers'
 * counters to the calling thread's own. Every line is flushed, so a program reading through a pipe
 * gets it at once.
 */
#include "info.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "clock.h"
#include "notation.h"
#include "tablebase.h"
#include "threads.h"
#include "transposition.h"
#include "wdl.h"

void printInfo(SearchThread& thread, const InfoFields& fields) {
  const double now = getRealTime();
  const double elapsed = now - thread.request->startTime;
  const std::int64_t nodes = thread.nodes + helperNodes();
  const int hashfull = tableHashfull(Table, Table.used + thread.tableFills + helperFills());
  // Times are in milliseconds, hence the factor 1000: 500,000 nodes in 250 ms give 2,000,000. The
  // floor of 1 ms avoids dividing by zero.
  const auto nps = static_cast<std::int64_t>(static_cast<double>(nodes) * 1000.0 / std::max(elapsed, 1.0));
  std::printf("info depth %d seldepth %d", fields.depth, thread.selDepth);
  if (fields.multipv > 0) std::printf(" multipv %d", fields.multipv);
  if (fields.scored) {
    // Mated at height h scores h - MATE_SCORE: h plies, so h / 2 moves (rounded up for the winner).
    const int score = fields.score;
    // A win three plies away, MATE_SCORE - 3, prints (3 + 1) / 2 = 2; a loss four plies away, 4 -
    // MATE_SCORE, prints -4 / 2 = -2.
    if (score >= MATE_BOUND) {
      std::printf(" score mate %d", (MATE_SCORE - score + 1) / 2);
    } else if (score <= -MATE_BOUND) {
      std::printf(" score mate %d", -(MATE_SCORE + score) / 2);
    } else {
      std::printf(" score cp %d", score);
    }
    if (fields.bound != ScoreBound::Exact)
      std::printf(fields.bound == ScoreBound::Lower ? " lowerbound" : " upperbound");
    if (thread.request->showWdl) {
      // The material is that of the position being searched, not of the one the line leads to.
      const WinChances chances = winChances(score, wdlMaterial(thread.request->board));
      std::printf(" wdl %d %d %d", chances.win, chances.draw, chances.loss);
    }
  }
  std::printf(" nodes %" PRId64 " nps %" PRId64 " hashfull %d", nodes, nps, hashfull);
  if (Tablebases.largest > 0) std::printf(" tbhits %" PRId64, thread.tbHits + helperTbHits());
  std::printf(" time %d", static_cast<int>(elapsed));
  if (fields.scored) {
    std::printf(" pv");
    if (fields.pvLength == 0) std::printf(" 0000");
    for (int i = 0; i < fields.pvLength; i++) {
      char text[6];
      moveToString(text, fields.pv[i], thread.request->board);
      std::printf(" %s", text);
    }
  }
  std::printf("\n");
  std::fflush(stdout);
  // Any full line restarts the wait in checkProgress, so a finished iteration's line puts off the
  // next progress line.
  thread.progress.lastLine = now;
}

bool progressDue(const SearchThread& thread) {
  return thread.progress.on && getRealTime() - thread.request->startTime >= PROGRESS_AFTER_MS;
}

// Leaves lastLine alone, so these lines never delay those of checkProgress.
void reportCurrentMove(SearchThread& thread, int depth, Move move, int number) {
  if (!progressDue(thread)) return;
  char text[6];
  moveToString(text, move, thread.request->board);
  std::printf("info depth %d currmove %s currmovenumber %d\n", depth, text, number);
  std::fflush(stdout);
}

void checkProgress(SearchThread& thread) {
  ProgressState& progress = thread.progress;
  if (!progress.on) {
    progress.untilCheck = INT_MAX;
    return;
  }
  // Set before the time test, so the clock is read again only after another full interval, whether
  // or not a line is due.
  progress.untilCheck = PROGRESS_CHECK_TESTS;
  // The last line is the search's start until one comes, so this waits for the first second too.
  if (getRealTime() - progress.lastLine < PROGRESS_AFTER_MS) return;
  printInfo(thread, InfoFields{.depth = progress.depth});
}

void startProgress(SearchThread& thread, const SearchRequest& request) {
  ProgressState& progress = thread.progress;
  // A helper's lines would mix with the main thread's.
  progress.on = request.progress && thread.abort == nullptr;
  progress.untilCheck = progress.on ? PROGRESS_CHECK_TESTS : INT_MAX;
  progress.depth = 0;
  progress.lastLine = request.startTime;
}
