#include "search/rootsearch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "search/info.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "search/transposition.h"

namespace {

// The engine's one main search thread. Its killers carry from one search to
// the next, so every search the protocol, bench and the tests run shares it.
SearchThread MainThread;

// The iterations go to depth 31 at most: one bit each in the helpers' record.
constexpr int HELPER_DEPTHS = 32;

// With several threads no node stores a result of depth 1: threads that
// write the same few lines slow each other down, most in a small tree (four
// threads took up to twice one's time to a depth in a king and queen
// against king), and such results are the cheapest to find again.
constexpr int SHARED_LEAST_STORED_DEPTH = 2;

[[noreturn]] void failAllocation(const char* what) {
  std::fprintf(stderr, "cannot allocate the %s\n", what);
  std::exit(1);
}

// Whether a goes before b in the root's order: the moves that rose above a
// pass's alpha by their scores, then the illegal ones, then the fails low, the
// larger subtree first.
[[nodiscard]] int rootOrderClass(const RootMove& m) {
  if (!m.legal) return 1;
  return m.failedLow ? 0 : 2;
}

[[nodiscard]] bool ranksAbove(const RootMove& a, const RootMove& b) {
  const int classA = rootOrderClass(a);
  const int classB = rootOrderClass(b);
  if (classA != classB) return classA > classB;
  if (classA == 2) return a.score > b.score;
  return classA == 0 && a.nodes > b.nodes;
}

// Takes move to position at in the list, the moves between keeping their order.
void bringForward(SearchRoot& root, int at, Move move) {
  const auto begin = root.moves.begin();
  const auto end = begin + root.moveCount;
  const auto found = std::find_if(begin + at, end, [&](const RootMove& m) { return m.move == move; });
  if (found != end) std::rotate(begin + at, found, found + 1);
}

}  // namespace

// An exchange sort: the order it leaves equal moves in is part of every
// search's result, so another sort (a stable one), or a list without the
// illegal moves, which take part in the exchanges, would search another tree.
void sortRootMoves(SearchRoot& root, int first) {
  RootMove* moves = root.moves.data();
  for (int i = first; i < root.moveCount; i++) {
    for (int j = i + 1; j < root.moveCount; j++) {
      if (ranksAbove(moves[j], moves[i])) std::swap(moves[i], moves[j]);
    }
  }
}

void makeRootMoves(SearchRoot& root, Board& board) {
  std::array<Move, MAX_MOVES> moves;
  int count = 0;
  genAllMoves(board, moves.data(), count);
  for (int i = 0; i < count; i++) {
    root.moves[i] = RootMove{};
    root.moves[i].move = moves[i];
    root.moves[i].legal = isLegal(board, moves[i]);
  }
  root.moveCount = count;
  root.depth = 0;
  root.bestMove = 0;
  root.noMoveScore = inCheck(board, board.sideToMove) ? matedIn(0) : DRAW_SCORE;
}

const RootMove* findLine(const SearchRoot& root, int k) {
  const auto end = root.moves.begin() + root.moveCount;
  const auto found = std::find_if(root.moves.begin(), end, [&](const RootMove& m) { return m.line == k; });
  return found != end ? &*found : nullptr;
}

int lineScore(const SearchRoot& root, int k) {
  const RootMove* line = findLine(root, k);
  if (line == nullptr) return root.noMoveScore;
  // The tables' result stands until the search finds a mate.
  const int score = line->previousScore;
  return root.tables.ranked && !isMateScore(score) ? root.tables.score : score;
}

int rootSearch(SearchThread& thread, Board& board, SearchRoot& root, int line, int alpha, int beta,
               int depth) {
  if (root.moveCount <= 0) return -INFINITE_SCORE;
  int best = -INFINITE_SCORE;
  int searched = 0;
  UndoRecord undo(board);
  SearchPly* ss = &thread.stack[0];
  for (int j = line; j < root.moveCount; j++) {
    RootMove& rootMove = root.moves[j];
    if (!rootMove.legal) continue;
    const Move m = rootMove.move;
    const std::int64_t nodesBefore = thread.nodes;
    applyMove(board, m, undo);
    // The lines before this one took the first moves, all legal.
    reportCurrentMove(thread, depth, m, line + searched + 1);
    ss->currentMove = m;
    int v;
    if (searched == 0) {
      v = -alphaBetaSearch(thread, board, -beta, -alpha, depth - 1, ss + 1, NodeKind::PV);
    } else {
      v = -alphaBetaSearch(thread, board, -alpha - 1, -alpha, depth - 1, ss + 1, NodeKind::Cut);
      if (v > alpha) v = -alphaBetaSearch(thread, board, -beta, -alpha, depth - 1, ss + 1, NodeKind::PV);
    }
    revertMove(board, m, undo);

    rootMove.nodes = thread.nodes - nodesBefore;
    rootMove.failedLow = v <= alpha;
    if (!rootMove.failedLow) rootMove.score = std::min(v, beta);
    if (v > best) {
      best = v;
      root.bestMove = m;
      updatePv(ss, m);
      if (v > alpha) alpha = v;
    }
    searched++;
    if (alpha >= beta) break;
  }
  sortRootMoves(root, line);
  return best;
}

namespace {

// A failed window's line, once the search has run long enough for progress lines.
void reportBound(SearchThread& thread, int line, int depth, int score, bool failedHigh) {
  if (thread.stop.cut || !progressDue(thread)) return;
  const PvLine& pv = thread.stack[0].pv;
  printInfo(thread, InfoFields{.depth = depth,
                               .multipv = thread.request->lineCount > 1 ? line + 1 : 0,
                               .scored = true,
                               .score = score,
                               .bound = failedHigh ? Bound::Lower : Bound::Upper,
                               .pv = pv.moves.data(),
                               .pvLength = pv.length});
}

}  // namespace

int aspirationWindow(SearchThread& thread, Board& board, SearchRoot& root, int line, int depth,
                     int previousScore) {
  if (depth <= 4 || isDecisiveScore(previousScore)) {
    return rootSearch(thread, board, root, line, -INFINITE_SCORE, INFINITE_SCORE, depth);
  }
  int window = 30;
  for (int attempt = 0; attempt < 4; attempt++) {
    const int lo = previousScore - window;
    const int hi = previousScore + window;
    const int r = rootSearch(thread, board, root, line, lo, hi, depth);
    if (lo < r && r < hi) return r;
    reportBound(thread, line, depth, r, r >= hi);
    if (isDecisiveScore(r)) break;
    window *= 2;
  }
  return rootSearch(thread, board, root, line, -INFINITE_SCORE, INFINITE_SCORE, depth);
}

SearchThread& searchThread() { return MainThread; }

std::int64_t lastSearchNodes() { return MainThread.nodes + helperNodes(); }

void clearSearchMemory() {
  clearTranspositionTable(Table);
  clearKillers(MainThread);
  clearHistory(MainThread);
  clearHelperMemory();
}

namespace {

[[nodiscard]] bool mateWithin(int score, int moves) { return score >= mateIn(2 * moves - 1); }

// Keeps the root moves that the go line named, in generation order.
void restrictRootMoves(SearchRoot& root, const SearchRequest& request) {
  if (request.searchMoveCount <= 0) return;
  const Move* named = request.searchMoves.data();
  const Move* namedEnd = named + request.searchMoveCount;
  int kept = 0;
  for (int i = 0; i < root.moveCount; i++) {
    if (std::find(named, namedEnd, root.moves[i].move) != namedEnd) root.moves[kept++] = root.moves[i];
  }
  root.moveCount = kept;
}

[[nodiscard]] int countLegalRootMoves(const SearchRoot& root) {
  const auto begin = root.moves.begin();
  return static_cast<int>(
      std::count_if(begin, begin + root.moveCount, [](const RootMove& m) { return m.legal; }));
}

// The score a line found shows: a mate, or the tables' result.
[[nodiscard]] int shownScore(const SearchRoot& root, int searchScore) {
  return root.tables.ranked && !isMateScore(searchScore) ? root.tables.score : searchScore;
}

// The lines the running iteration found, the first count root moves in the
// order they were found, best first by the score they show; equal scores keep
// the order they were found in. A record is large, so the sort moves each
// once per line before it.
void sortFoundLines(SearchRoot& root, int count) {
  const auto begin = root.moves.begin();
  for (int i = 1; i < count; i++) {
    const auto after =
        std::upper_bound(begin, begin + i, begin[i], [&](const RootMove& a, const RootMove& b) {
          return shownScore(root, a.foundScore) > shownScore(root, b.foundScore);
        });
    std::rotate(after, begin + i, begin + i + 1);
  }
}

// The root move of move, from position from on.
[[nodiscard]] RootMove& rootMoveOf(SearchRoot& root, Move move, int from) {
  const auto begin = root.moves.begin();
  const auto end = begin + root.moveCount;
  const auto found = std::find_if(begin + from, end, [&](const RootMove& m) { return m.move == move; });
  assert(found != end);
  return *found;
}

// The running iteration, searched to depth, becomes the last finished one:
// its lines are what it found.
void finishIteration(SearchRoot& root, int depth, int count) {
  for (int i = 0; i < root.moveCount; i++) root.moves[i].line = -1;
  // Without a legal move the one line has none.
  if (root.bestMove != 0) {
    for (int k = 0; k < count; k++) {
      // With one line the order stays the root search's own: line 1 is wherever its move is.
      RootMove& line = count > 1 ? root.moves[k] : rootMoveOf(root, root.bestMove, 0);
      line.line = k;
      line.previousScore = line.foundScore;
      line.selDepth = line.foundSelDepth;
      line.pv = line.foundPv;
    }
  }
  root.depth = depth;
}

// One iteration's lines: line k is the best of the root moves after the first
// k, which hold the root moves of the lines before it, and its window is
// centred on line k's search score in the last finished iteration. The lines
// come out best first, their root moves first in the list, in the same order.
// False when a limit, a stop or a helper that finished it first cut the
// iteration short: the last finished iteration then stands.
[[nodiscard]] bool searchIteration(SearchThread& thread, Board& board, SearchRoot& root, int depth) {
  const int count = root.lineCount;
  for (int k = 0; k < count; k++) {
    // The lines keep their numbers until the iteration finishes.
    const RootMove* previous = findLine(root, k);
    const int centre = root.depth == 0 ? 0 : previous != nullptr ? previous->previousScore : -INFINITE_SCORE;
    const int searchScore = aspirationWindow(thread, board, root, k, depth, centre);
    if (thread.stop.cut) return false;
    if (root.bestMove != 0) {
      RootMove& found = rootMoveOf(root, root.bestMove, count > 1 ? k : 0);
      found.foundScore = searchScore;
      found.foundSelDepth = thread.selDepth;
      found.foundPv = thread.stack[0].pv;
    }
    if (count > 1) bringForward(root, k, root.bestMove);
  }
  if (count > 1) sortFoundLines(root, count);
  finishIteration(root, depth, count);
  return true;
}

// The iterations the threads have finished in the running search, by
// depth: the lines, best first, of the first thread to finish each. A thread
// searching a depth that is here stops: the main thread takes its lines, so
// that a depth comes as soon as any thread has it (the depths it prints stay
// 1, 2, 3, ...), and a helper goes on from the deepest here, so that no
// thread repeats what another has finished.
struct FinishedLine {
  Move move = 0;
  int score = 0;
  int selDepth = 0;
  PvLine pv;
};
struct HelperIterations {
  std::mutex mutex;
  // Under mutex: lineCount lines per depth (depth d's from d * lineCount on), and their counts.
  std::vector<FinishedLine> lines;
  std::array<int, HELPER_DEPTHS> found{};
  int lineCount = 0;
  std::atomic<std::uint32_t> finished{0};  // bit d: depth d is there
};
HelperIterations& FinishedIterations = *new HelperIterations;

// Sized here, at the search's start, so that no helper allocates.
void forgetHelperIterations(int lineCount) {
  HelperIterations& iterations = FinishedIterations;
  const std::lock_guard lock(iterations.mutex);
  iterations.lineCount = lineCount;
  iterations.lines.resize(static_cast<std::size_t>(HELPER_DEPTHS * lineCount));
  iterations.finished.store(0, std::memory_order_relaxed);
}

void publishIteration(const SearchRoot& root) {
  HelperIterations& iterations = FinishedIterations;
  const std::uint32_t bit = std::uint32_t{1} << root.depth;
  if ((iterations.finished.load(std::memory_order_relaxed) & bit) != 0) return;
  const std::lock_guard lock(iterations.mutex);
  if ((iterations.finished.load(std::memory_order_relaxed) & bit) != 0) return;
  FinishedLine* lines = &iterations.lines[static_cast<std::size_t>(root.depth * iterations.lineCount)];
  int count = 0;
  while (count < std::min(root.lineCount, iterations.lineCount) && findLine(root, count) != nullptr) {
    const RootMove& line = *findLine(root, count);
    lines[count] = FinishedLine{line.move, line.previousScore, line.selDepth, line.pv};
    count++;
  }
  iterations.found[static_cast<std::size_t>(root.depth)] = count;
  iterations.finished.fetch_or(bit, std::memory_order_relaxed);
}

// A thread takes the finished iteration of depth as its own last finished
// one, with the lines' root moves first in its list in their order; false
// when no thread has finished that depth.
[[nodiscard]] bool takeHelperIteration(SearchThread& thread, int depth) {
  HelperIterations& iterations = FinishedIterations;
  const std::lock_guard lock(iterations.mutex);
  if ((iterations.finished.load(std::memory_order_relaxed) & (std::uint32_t{1} << depth)) == 0) return false;
  SearchRoot& root = thread.root;
  for (int i = 0; i < root.moveCount; i++) root.moves[i].line = -1;
  thread.selDepth = 0;
  const FinishedLine* lines = &iterations.lines[static_cast<std::size_t>(depth * iterations.lineCount)];
  for (int k = 0; k < iterations.found[static_cast<std::size_t>(depth)]; k++) {
    const FinishedLine& taken = lines[k];
    bringForward(root, k, taken.move);
    RootMove& line = root.moves[k];
    line.line = k;
    line.previousScore = taken.score;
    line.selDepth = taken.selDepth;
    line.pv = taken.pv;
    thread.selDepth = std::max(thread.selDepth, taken.selDepth);
  }
  root.depth = depth;
  return true;
}

// Whether helper id searches depth: every third helper each, the others
// every other one, half of them the odd and half the even depths, and all
// the deepest the go line asks for. The threads spread over the depths
// instead of all repeating one, and a helper that skipped a depth comes to
// the next one first, for the main thread to take.
[[nodiscard]] bool helperSearchesDepth(int id, int depth, int deepest) {
  return id % 3 == 0 || (depth + id) % 2 == 0 || depth == deepest;
}

// With several lines, a helper first searches one of the later lines of the
// iteration, ahead of the main thread: the root moves after those of the
// lines before it in the last iteration, in the window the main thread will
// give that line. The main thread, coming to it after the lines before it,
// finds their results in the table. False when the search was cut.
[[nodiscard]] bool searchLineAhead(SearchThread& thread, Board& board, int id, int depth) {
  SearchRoot& root = thread.root;
  if (root.lineCount < 2 || root.depth == 0) return true;
  const int line = 1 + (id - 1) % (root.lineCount - 1);
  const RootMove* previous = findLine(root, line);
  if (previous == nullptr) return true;
  (void)aspirationWindow(thread, board, root, line, depth, previous->previousScore);
  return !thread.stop.cut;
}

// A helper runs the main thread's iterations, every line of each, silently,
// to no deeper than the go line asks: what it stores in the table speeds up
// the main thread's lines, and an iteration it finishes first is the main
// thread's. Odd helpers start one ply deeper; one overtaken on a depth goes
// on from the deepest finished.
void helperSearch(SearchThread& thread, SearchRequest& request, int id) {
  Board& board = request.board;
  thread.nodes = 0;
  thread.tableFills = 0;
  thread.tbHits = 0;
  thread.evaluatingPlayer = board.sideToMove;
  if (!initializePawnTable(thread.pawnTable)) return;
  beginSearch(thread, request, true);
  clearHistory(thread);
  thread.leastStoredDepth = SHARED_LEAST_STORED_DEPTH;
  const int deepest = request.depthLimited && request.depthLimit >= 1
                          ? std::min(request.depthLimit, HELPER_DEPTHS - 1)
                          : HELPER_DEPTHS - 1;
  thread.helpersDone = &FinishedIterations.finished;
  int depth = 1 + (id & 1);
  while (depth <= deepest) {
    if (!helperSearchesDepth(id, depth, deepest)) {
      depth++;
      continue;
    }
    thread.selDepth = 0;
    thread.progress.depth = depth;
    if (searchLineAhead(thread, board, id, depth) && searchIteration(thread, board, thread.root, depth)) {
      publishIteration(thread.root);
      depth++;
      continue;
    }
    if (!thread.stop.overtaken) break;
    // Another thread finished this depth first: the helper goes on from the
    // deepest iteration finished, with its lines, instead of repeating it.
    thread.stop.cut = thread.stop.overtaken = false;
    const int finished = std::bit_width(FinishedIterations.finished.load(std::memory_order_relaxed)) - 1;
    if (!takeHelperIteration(thread, finished)) break;
    depth = finished + 1;
  }
  thread.helpersDone = nullptr;
  thread.publishedNodes.store(thread.nodes, std::memory_order_relaxed);
  thread.publishedFills.store(thread.tableFills, std::memory_order_relaxed);
  thread.publishedTbHits.store(thread.tbHits, std::memory_order_relaxed);
  destroyPawnTable(thread.pawnTable);
}

void printLines(SearchThread& thread, const SearchRoot& root, bool numbered) {
  for (int k = 0; k < root.lineCount; k++) {
    const RootMove* line = findLine(root, k);
    printInfo(thread, InfoFields{.depth = root.depth,
                                 .multipv = numbered ? k + 1 : 0,
                                 .scored = true,
                                 .score = lineScore(root, k),
                                 .pv = line != nullptr ? line->pv.moves.data() : nullptr,
                                 .pvLength = line != nullptr ? line->pv.length : 0});
  }
}

}  // namespace

const SearchRoot& lastSearchResult() { return MainThread.root; }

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

  SearchRoot& root = thread.root;
  makeRootMoves(root, board);
  restrictRootMoves(root, request);
  thread.tbHits = 0;
  root.tables = rankRootMoves(thread, board, root);
  // Without a legal move the one line says mate or stalemate.
  root.lineCount = std::clamp(std::min(request.lineCount, countLegalRootMoves(root)), 1, MAX_SEARCH_LINES);
  const bool numbered = request.lineCount > 1;

  clearHistory(thread);
  const bool helped = searchThreadCount() > 1;
  if (helped) {
    forgetHelperIterations(root.lineCount);
    thread.helpersDone = &FinishedIterations.finished;
  }
  thread.leastStoredDepth = helped ? SHARED_LEAST_STORED_DEPTH : 1;
  startHelpers(request, root, helperSearch);

  for (int depth = 1; depth < HELPER_DEPTHS; depth++) {
    // The first iteration takes microseconds and must give an answer, so
    // nothing cuts it. A later one that is cut short holds scores of
    // unsearched moves: it is dropped, and the last complete one answers.
    armStopTest(thread, depth > 1);
    thread.selDepth = 0;
    thread.progress.depth = depth;
    bool done = searchIteration(thread, board, root, depth);
    // Cut for a helper's lines of this depth: they are taken. Its own go to
    // the record, for the helpers still on this depth.
    while (!done && thread.stop.overtaken) {
      thread.stop.cut = thread.stop.overtaken = false;
      done = takeHelperIteration(thread, depth) || searchIteration(thread, board, root, depth);
    }
    if (!done) break;
    if (helped) publishIteration(root);
    if (!request.silent) printLines(thread, root, numbered);
    const int score = lineScore(root, 0);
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
  thread.helpersDone = nullptr;
  thread.leastStoredDepth = 1;
  Table.used = std::min(Table.used + thread.tableFills + helperFills(), std::uint64_t{Table.numBuckets} * 4);
  waitForStop(thread);

  destroyPawnTable(thread.pawnTable);
  const RootMove* best = findLine(root, 0);
  request.ponderMove = best != nullptr && best->pv.length >= 2 ? best->pv.moves[1] : 0;
  return best != nullptr ? best->move : 0;
}
