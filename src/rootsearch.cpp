#include "rootsearch.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "info.h"
#include "input.h"
#include "move.h"
#include "movegen.h"
#include "ordering.h"
#include "search.h"
#include "tablebase.h"
#include "threads.h"
#include "timecontrol.h"
#include "transposition.h"

namespace {

// The engine's one main search thread. Its killers carry from one search to
// the next, so every search the protocol, bench and the tests run shares it.
SearchThread MainThread;

constexpr int ILLEGAL_ROOT_VALUE = -96000;
constexpr std::int64_t FAIL_LOW_ROOT_OFFSET = 268435456;

[[noreturn]] void failAllocation(const char* what) {
  std::fprintf(stderr, "cannot allocate the %s\n", what);
  std::exit(1);
}

}  // namespace

int rootSearch(SearchThread& thread, Board& board, RootMoveList& list, int alpha, int beta, int depth) {
  if (list.size <= 0) return -INFINITE_SCORE;
  int best = -INFINITE_SCORE;
  int searched = 0;
  UndoRecord undo(board);
  for (int j = list.first; j < list.size; j++) {
    const Move m = list.moves[j];
    const std::int64_t nodesBefore = thread.nodes;
    applyMove(board, m, undo);
    if (inCheck(board, !board.sideToMove)) {
      revertMove(board, m, undo);
      list.values[j] = ILLEGAL_ROOT_VALUE;
      continue;
    }
    // The lines before this one took the first moves, all legal.
    reportCurrentMove(thread, depth, m, list.first + searched + 1);
    int v;
    if (searched == 0) {
      v = -alphaBetaSearch(thread, board, -beta, -alpha, depth - 1, 1, PVNODE);
    } else {
      v = -alphaBetaSearch(thread, board, -alpha - 1, -alpha, depth - 1, 1, CUTNODE);
      if (v > alpha) v = -alphaBetaSearch(thread, board, -beta, -alpha, depth - 1, 1, PVNODE);
    }
    revertMove(board, m, undo);

    if (v > alpha) {
      list.values[j] = std::min(v, beta);
    } else {
      // Subtree size orders the fail-low moves; kept within int for very long searches.
      const std::int64_t value = thread.nodes - nodesBefore - FAIL_LOW_ROOT_OFFSET;
      list.values[j] = static_cast<int>(std::min<std::int64_t>(value, INT32_MAX));
    }
    if (v > best) {
      best = v;
      list.bestMove = m;
      updatePv(thread.pv, 0, m);
      if (v > alpha) alpha = v;
    }
    searched++;
    if (alpha >= beta) break;
  }
  sortMoveList(list);
  return best;
}

namespace {

// A failed window's line, once the search has run long enough for progress lines.
void reportBound(SearchThread& thread, const RootMoveList& list, int depth, int score, bool failedHigh) {
  if (thread.stop.cut || !progressDue(thread)) return;
  printInfo(thread, InfoFields{.depth = depth,
                               .multipv = thread.request->lineCount > 1 ? list.first + 1 : 0,
                               .scored = true,
                               .score = score,
                               .bound = failedHigh ? ScoreBound::Lower : ScoreBound::Upper,
                               .pv = thread.pv.moves[0].data(),
                               .pvLength = thread.pv.length[0]});
}

}  // namespace

int aspirationWindow(SearchThread& thread, Board& board, RootMoveList& list, int depth, int previousScore) {
  if (depth <= 4 || previousScore > 7999) {
    return rootSearch(thread, board, list, -INFINITE_SCORE, INFINITE_SCORE, depth);
  }
  int window = 30;
  for (int attempt = 0; attempt < 4; attempt++) {
    const int lo = previousScore - window;
    const int hi = previousScore + window;
    const int r = rootSearch(thread, board, list, lo, hi, depth);
    if (lo < r && r < hi) return r;
    reportBound(thread, list, depth, r, r >= hi);
    if (r > 8000) break;
    window *= 2;
  }
  return rootSearch(thread, board, list, -INFINITE_SCORE, INFINITE_SCORE, depth);
}

SearchThread& searchThread() { return MainThread; }

std::int64_t lastSearchNodes() { return MainThread.nodes + helperNodes(); }

void clearSearchMemory() {
  clearTranspositionTable(Table);
  for (auto& row : MainThread.killers) row = {0, 0};
  MainThread.historyGood.fill(1);
  MainThread.historyTotal.fill(1);
  clearHelperMemory();
}

namespace {

[[nodiscard]] bool mateWithin(int score, int moves) { return score >= MATE_SCORE - (2 * moves - 1); }

// Keeps the root moves that the go line named, in generation order.
void restrictRootMoves(RootMoveList& list, const SearchRequest& request) {
  if (request.searchMoveCount <= 0) return;
  const Move* named = request.searchMoves.data();
  const Move* namedEnd = named + request.searchMoveCount;
  int kept = 0;
  for (int i = 0; i < list.size; i++) {
    if (std::find(named, namedEnd, list.moves[i]) != namedEnd) list.moves[kept++] = list.moves[i];
  }
  list.size = kept;
}

// Odd helpers search one ply deeper than the iteration count, so that the
// threads spread over two depths instead of all repeating one.
void helperSearch(SearchThread& thread, SearchRequest& request, int id) {
  Board& board = request.board;
  thread.nodes = 0;
  thread.tableFills = 0;
  thread.tbHits = 0;
  thread.evaluatingPlayer = board.sideToMove;
  if (!initializePawnTable(thread.pawnTable)) return;
  beginSearch(thread, request, true);
  RootMoveList list{};
  genAllMoves(board, list.moves.data(), list.size);
  restrictRootMoves(list, request);
  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  int previousScore = 0;
  for (int depth = 1 + (id & 1); depth <= 31; depth++) {
    thread.selDepth = 0;
    const int score = aspirationWindow(thread, board, list, depth, previousScore);
    if (thread.stop.cut) break;
    previousScore = score;
  }
  thread.publishedNodes.store(thread.nodes, std::memory_order_relaxed);
  thread.publishedFills.store(thread.tableFills, std::memory_order_relaxed);
  thread.publishedTbHits.store(thread.tbHits, std::memory_order_relaxed);
  destroyPawnTable(thread.pawnTable);
}

// The root moves that are legal: as many lines as an iteration can find.
[[nodiscard]] int countLegalRootMoves(Board& board, const RootMoveList& list) {
  int legal = 0;
  for (int i = 0; i < list.size; i++) legal += isLegal(board, list.moves[i]) ? 1 : 0;
  return legal;
}

// Takes move to position at in the list, the moves between keeping their order.
void bringForward(RootMoveList& list, int at, Move move) {
  const auto end = list.moves.begin() + list.size;
  const auto found = std::find(list.moves.begin() + at, end, move);
  if (found == end) return;
  const auto index = found - list.moves.begin();
  std::rotate(list.moves.begin() + at, found, found + 1);
  std::rotate(list.values.begin() + at, list.values.begin() + index, list.values.begin() + index + 1);
}

// Best score first; equal scores keep the order they were found in. A line's
// record is large, so the sort moves each once per line before it.
void sortLines(SearchResult& result) {
  const auto begin = result.lines.begin();
  for (int i = 1; i < result.lineCount; i++) {
    const auto after =
        std::upper_bound(begin, begin + i, begin[i],
                         [](const SearchLine& a, const SearchLine& b) { return a.score > b.score; });
    std::rotate(after, begin + i, begin + i + 1);
  }
}

// One iteration's count lines: line k is the best of the root moves after the
// first k, which hold the root moves of the lines before it, and its window is
// centred on line k's search score in the previous iteration. The lines come
// out best first, their root moves first in the list, in the same order. False
// when a limit or stop cut the iteration short: its lines are then unfinished.
[[nodiscard]] bool searchLines(SearchThread& thread, Board& board, RootMoveList& list, int depth, int count,
                               const TablebaseRoot& tables, const SearchResult& previous,
                               SearchResult& found) {
  for (int k = 0; k < count; k++) {
    list.first = k;
    const int centre = previous.depth > 0 ? previous.lines[k].searchScore : 0;
    const int searchScore = aspirationWindow(thread, board, list, depth, centre);
    if (thread.stop.cut) return false;
    SearchLine& line = found.lines[k];
    line.length = list.bestMove != 0 ? thread.pv.length[0] : 0;
    std::copy_n(thread.pv.moves[0].begin(), line.length, line.moves.begin());
    line.searchScore = searchScore;
    line.score = searchScore;
    // No legal move at the root: checkmate, or stalemate, which is a draw.
    if (list.bestMove == 0) line.score = inCheck(board, board.sideToMove) ? -MATE_SCORE : DRAW_SCORE;
    // The tables' result stands until the search finds a mate.
    if (tables.ranked && std::abs(line.score) < MATE_BOUND) line.score = tables.score;
    // With one line the order stays the root search's own.
    if (count > 1) bringForward(list, k, list.bestMove);
  }
  list.first = 0;
  found.depth = depth;
  found.lineCount = count;
  if (count > 1) {
    sortLines(found);
    for (int k = 0; k < count; k++) bringForward(list, k, found.lines[k].moves[0]);
  }
  return true;
}

void printLines(SearchThread& thread, const SearchResult& result, bool numbered) {
  for (int k = 0; k < result.lineCount; k++) {
    const SearchLine& line = result.lines[k];
    printInfo(thread, InfoFields{.depth = result.depth,
                                 .multipv = numbered ? k + 1 : 0,
                                 .scored = true,
                                 .score = line.score,
                                 .pv = line.moves.data(),
                                 .pvLength = line.length});
  }
}

// The iteration being searched and the last finished one, which answers.
SearchResult Results[2];
const SearchResult* LastResult = &Results[0];

}  // namespace

const SearchResult& lastSearchResult() { return *LastResult; }

Move getBestMove(SearchRequest& request) {
  SearchThread& thread = MainThread;
  Board& board = request.board;
  // Every path adds at most one key per ply, and heights stop at MAX_PLY.
  assert(board.historyLength + SEARCH_HISTORY_ROOM <= KEY_HISTORY_SIZE);

  thread.nodes = 0;
  thread.tableFills = 0;
  thread.evaluatingPlayer = board.sideToMove;
  if (!ageTranspositionTable(Table)) failAllocation("transposition table");
  if (!initializePawnTable(thread.pawnTable)) failAllocation("pawn table");
  beginSearch(thread, request);
  // A stop or isready may already wait behind the go line.
  hearInput(thread);

  RootMoveList list{};
  genAllMoves(board, list.moves.data(), list.size);
  restrictRootMoves(list, request);
  thread.tbHits = 0;
  const TablebaseRoot tablebaseRoot = rankRootMoves(thread, board, list);
  // Without a legal move the one line says mate or stalemate.
  const int lineCount =
      std::clamp(std::min(request.lineCount, countLegalRootMoves(board, list)), 1, MAX_SEARCH_LINES);
  const bool numbered = request.lineCount > 1;

  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  startHelpers(request, helperSearch);

  SearchResult* finished = &Results[0];
  SearchResult* found = &Results[1];
  finished->depth = 0;
  finished->lineCount = 0;
  LastResult = finished;
  for (int depth = 1; depth <= 31; depth++) {
    // The first iteration takes microseconds and must give an answer, so
    // nothing cuts it. A later one that is cut short holds scores of
    // unsearched moves: it is dropped, and the last complete one answers.
    armStopTest(thread, depth > 1);
    thread.selDepth = 0;
    thread.progress.depth = depth;
    if (!searchLines(thread, board, list, depth, lineCount, tablebaseRoot, *finished, *found)) break;
    std::swap(finished, found);
    LastResult = finished;
    printLines(thread, *finished, numbered);
    const int score = finished->lines[0].score;
    if (InputArrived.load(std::memory_order_relaxed)) hearInput(thread);
    if (thread.stop.stopRequested) break;
    if (request.depthLimited && depth == request.depthLimit) break;
    if (request.nodeLimit != 0 && thread.nodes >= request.nodeLimit) break;
    if (request.mateLimit != 0 &&
        (mateWithin(score, request.mateLimit) || depth >= 2 * request.mateLimit - 1))
      break;
    if (request.timed && !request.pondering) {
      if (getRealTime() > request.hardEndTime) break;
      if (getRealTime() > request.softEndTime) break;
    }
  }
  armStopTest(thread, false);
  stopHelpers();
  Table.used = std::min(Table.used + thread.tableFills + helperFills(), std::uint64_t{Table.numBuckets} * 4);
  waitForStop(thread);

  destroyPawnTable(thread.pawnTable);
  const SearchLine& best = finished->lines[0];
  request.ponderMove = best.length >= 2 ? best.moves[1] : 0;
  return best.length >= 1 ? best.moves[0] : 0;
}
