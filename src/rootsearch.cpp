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
  UndoRecord undo;
  for (int j = 0; j < list.size; j++) {
    const Move m = list.moves[j];
    const std::int64_t nodesBefore = thread.nodes;
    applyMove(board, m, undo);
    if (inCheck(board, !board.sideToMove)) {
      revertMove(board, m, undo);
      list.values[j] = ILLEGAL_ROOT_VALUE;
      continue;
    }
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

}  // namespace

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

  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  startHelpers(request, helperSearch);

  int previousScore = 0;
  // The last complete iteration's line: the answer when a later one is cut.
  std::array<Move, MAX_PLY + 1> line{};
  int lineLength = 0;
  for (int depth = 1; depth <= 31; depth++) {
    // The first iteration takes microseconds and must give an answer, so
    // nothing cuts it. A later one that is cut short holds scores of
    // unsearched moves: it is dropped, and the last complete one answers.
    armStopTest(thread, depth > 1);
    thread.selDepth = 0;
    int score = aspirationWindow(thread, board, list, depth, previousScore);
    if (thread.stop.cut) break;
    previousScore = score;
    lineLength = list.bestMove != 0 ? thread.pv.length[0] : 0;
    std::copy_n(thread.pv.moves[0].begin(), lineLength, line.begin());
    // No legal move at the root: checkmate, or stalemate, which is a draw.
    if (list.bestMove == 0) score = inCheck(board, board.sideToMove) ? -MATE_SCORE : DRAW_SCORE;
    // The tables' result stands until the search finds a mate.
    if (tablebaseRoot.ranked && std::abs(score) < MATE_BOUND) score = tablebaseRoot.score;
    printInfo(thread, thread.nodes + helperNodes(), Table.used + thread.tableFills + helperFills(),
              thread.tbHits + helperTbHits(), depth, score, line.data(), lineLength);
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
  request.ponderMove = lineLength >= 2 ? line[1] : 0;
  return lineLength >= 1 ? line[0] : 0;
}
