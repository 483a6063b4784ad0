#include "search/info.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "eval/wdl.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "rules/notation.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace {

// The counts every info line carries besides its own fields.
struct InfoCounts {
  int selDepth = 0;
  std::int64_t nodes = 0;
  std::int64_t nps = 0;
  int hashfull = 0;
  bool tables = false;  // endgame tables are loaded: tbhits is printed
  std::int64_t tbHits = 0;
  int time = 0;
};

// The last line with a score and no bound that went out, and whether a
// failed window's line went out after it. Only the main search thread
// prints, so this is what standard output last showed.
struct PrintedLine {
  InfoFields fields;
  std::array<Move, MAX_PLY + 1> pv{};
  InfoCounts counts;
  bool boundAfter = false;
};

PrintedLine LastLine;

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

void writeInfo(const InfoFields& fields, const InfoCounts& counts, const Board& board, bool showWdl) {
  InfoText line;
  line.add("info depth %d seldepth %d", fields.depth, counts.selDepth);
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
    if (fields.bound != Bound::Exact) line.add(fields.bound == Bound::Lower ? " lowerbound" : " upperbound");
    if (showWdl) {
      const WinChances chances = winChances(score, wdlMaterial(board));
      line.add(" wdl %d %d %d", chances.win, chances.draw, chances.loss);
    }
  }
  line.add(" nodes %" PRId64 " nps %" PRId64 " hashfull %d", counts.nodes, counts.nps, counts.hashfull);
  if (counts.tables) line.add(" tbhits %" PRId64, counts.tbHits);
  line.add(" time %d", counts.time);
  if (fields.scored) {
    line.add(" pv");
    if (fields.pvLength == 0) line.add(" 0000");
    for (int i = 0; i < fields.pvLength; i++) {
      char text[6];
      moveToString(text, fields.pv[i], board);
      line.add(" %s", text);
    }
  }
  line.add("\n");
  writeLines(line.view());
}

void rememberLine(const InfoFields& fields, const InfoCounts& counts) {
  if (!fields.scored) return;
  if (fields.bound != Bound::Exact) {
    LastLine.boundAfter = true;
    return;
  }
  LastLine.fields = fields;
  LastLine.fields.pvLength = std::min<int>(fields.pvLength, LastLine.pv.size());
  std::copy_n(fields.pv, LastLine.fields.pvLength, LastLine.pv.begin());
  LastLine.fields.pv = LastLine.pv.data();
  LastLine.counts = counts;
  LastLine.boundAfter = false;
}

[[nodiscard]] bool isLastLine(int depth, int score, const PvLine& line) {
  const InfoFields& last = LastLine.fields;
  return !LastLine.boundAfter && last.scored && last.multipv <= 1 && last.depth == depth &&
         last.score == score && last.pvLength == line.length &&
         std::equal(line.moves.begin(), line.moves.begin() + line.length, LastLine.pv.begin());
}

}  // namespace

void printInfo(SearchThread& thread, const InfoFields& fields) {
  const double now = getRealTime();
  const double elapsed = now - thread.request->startTime;
  InfoCounts counts;
  counts.selDepth = thread.selDepth;
  counts.nodes = thread.nodes + helperNodes();
  counts.hashfull = tableHashfull(Table, Table.used + thread.tableFills + helperFills());
  counts.nps = static_cast<std::int64_t>(static_cast<double>(counts.nodes) * 1000.0 / std::max(elapsed, 1.0));
  counts.tables = Tablebases.largest > 0;
  if (counts.tables) counts.tbHits = thread.tbHits + helperTbHits();
  counts.time = static_cast<int>(elapsed);
  writeInfo(fields, counts, thread.request->board, thread.request->showWdl);
  rememberLine(fields, counts);
  thread.progress.lastLine = now;
}

void printAnswerLine(SearchThread& thread, int depth, int score, const PvLine& line) {
  if (isLastLine(depth, score, line)) return;
  const InfoFields fields{
      .depth = depth, .scored = true, .score = score, .pv = line.moves.data(), .pvLength = line.length};
  // The counts its iteration's lines had: this is one of them again.
  const InfoCounts counts = LastLine.counts;
  writeInfo(fields, counts, thread.request->board, thread.request->showWdl);
  rememberLine(fields, counts);
  thread.progress.lastLine = getRealTime();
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
