#include "info.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "clock.h"
#include "notation.h"
#include "output.h"
#include "tablebase.h"
#include "threads.h"
#include "transposition.h"

namespace {

// One info line, built whole so that it goes out (and into a debug log) as one
// write. Room for the longest: the counts and a pv of MAX_PLY moves.
struct InfoText {
  std::array<char, 256 + 6 * MAX_PLY> text;
  std::size_t length = 0;

  // printf's checks on every format, as for printf itself.
  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text.data() + length, text.size() - length, format, args);
    va_end(args);
    if (n > 0) length = std::min(length + static_cast<std::size_t>(n), text.size() - 1);
  }
  [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
};

}  // namespace

void printInfo(SearchThread& thread, const InfoFields& fields) {
  const double now = getRealTime();
  const double elapsed = now - thread.request->startTime;
  const std::int64_t nodes = thread.nodes + helperNodes();
  const int hashfull = tableHashfull(Table, Table.used + thread.tableFills + helperFills());
  const auto nps = static_cast<std::int64_t>(static_cast<double>(nodes) * 1000.0 / std::max(elapsed, 1.0));
  InfoText line;
  line.add("info depth %d seldepth %d", fields.depth, thread.selDepth);
  if (fields.multipv > 0) line.add(" multipv %d", fields.multipv);
  if (fields.scored) {
    // Mated at height h scores h - MATE_SCORE: h plies, so h / 2 moves (rounded up for the winner).
    const int score = fields.score;
    if (score >= MATE_BOUND) {
      line.add(" score mate %d", (MATE_SCORE - score + 1) / 2);
    } else if (score <= -MATE_BOUND) {
      line.add(" score mate %d", -(MATE_SCORE + score) / 2);
    } else {
      line.add(" score cp %d", score);
    }
    if (fields.bound != ScoreBound::Exact)
      line.add(fields.bound == ScoreBound::Lower ? " lowerbound" : " upperbound");
  }
  line.add(" nodes %" PRId64 " nps %" PRId64 " hashfull %d", nodes, nps, hashfull);
  if (Tablebases.largest > 0) line.add(" tbhits %" PRId64, thread.tbHits + helperTbHits());
  line.add(" time %d", static_cast<int>(elapsed));
  if (fields.scored) {
    line.add(" pv");
    if (fields.pvLength == 0) line.add(" 0000");
    for (int i = 0; i < fields.pvLength; i++) {
      char text[6];
      moveToString(text, fields.pv[i], thread.request->board);
      line.add(" %s", text);
    }
  }
  line.add("\n");
  writeLines(line.view());
  thread.progress.lastLine = now;
}

bool progressDue(const SearchThread& thread) {
  return thread.progress.on && getRealTime() - thread.request->startTime >= PROGRESS_AFTER_MS;
}

void reportCurrentMove(SearchThread& thread, int depth, Move move, int number) {
  if (!progressDue(thread)) return;
  char text[6];
  moveToString(text, move, thread.request->board);
  char line[96];
  std::snprintf(line, sizeof(line), "info depth %d currmove %s currmovenumber %d\n", depth, text, number);
  writeLines(line);
}

void checkProgress(SearchThread& thread) {
  ProgressState& progress = thread.progress;
  if (!progress.on) {
    progress.untilCheck = INT_MAX;
    return;
  }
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
