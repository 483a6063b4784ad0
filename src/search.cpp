#include "search.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "clock.h"
#include "evaluate.h"
#include "info.h"
#include "input.h"
#include "move.h"
#include "movegen.h"
#include "ordering.h"
#include "timecontrol.h"
#include "transposition.h"

namespace {

// The engine's one search thread. Its killers carry from one search to the
// next, so every search the protocol, bench and the tests run shares it.
SearchThread MainThread;

inline void updatePv(PrincipalVariation& pv, int height, Move move) {
  auto& row = pv.moves[height];
  const int childLength = pv.length[height + 1];
  row[0] = move;
  std::copy_n(pv.moves[height + 1].begin(), childLength, row.begin() + 1);
  pv.length[height] = childLength + 1;
}

constexpr int ILLEGAL_ROOT_VALUE = -96000;
constexpr std::int64_t FAIL_LOW_ROOT_OFFSET = 268435456;
constexpr int FUTILITY_UNSET = -16000;

// A path from the root makes at most MAX_PLY moves, one key each.
static_assert(MAX_PLY <= SEARCH_HISTORY_ROOM);

// No position before the last capture or pawn move can come back, so the
// walk stops there.
[[nodiscard]] bool isRepetition(const Board& board) {
  const int oldest = std::max(0, board.historyLength - board.halfmoveClock);
  for (int i = board.historyLength - 2; i >= oldest; i -= 2) {
    if (board.keyHistory[i] == board.positionHash) return true;
  }
  return false;
}

// The table holds a mate as its distance from the stored node, so that a hit
// at another height, in this search or a later one, reads it from its own root.
[[nodiscard]] int valueToTable(int value, int height) {
  if (value >= MATE_BOUND) return value + height;
  if (value <= -MATE_BOUND) return value - height;
  return value;
}

[[nodiscard]] int valueFromTable(int value, int height) {
  if (value >= MATE_BOUND) return value - height;
  if (value <= -MATE_BOUND) return value + height;
  return value;
}

[[noreturn]] void failAllocation(const char* what) {
  std::fprintf(stderr, "cannot allocate the %s\n", what);
  std::exit(1);
}

}  // namespace

int canDoNull(const Board& board) {
  const Bitboard own = board.colourBitboards[board.sideToMove];
  return (own & ~(board.typeBitboards[PAWN] | board.typeBitboards[KING])) != 0;
}

// ---- alpha-beta and quiescence ----------------------------------------------

int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, int height) {
  thread.selDepth = std::max(thread.selDepth, height);
  if (height >= MAX_PLY) return evaluateBoard(board, thread.pawnTable);
  thread.nodes++;
  const int eval = evaluateBoard(board, thread.pawnTable);
  int best = eval;
  if (eval > alpha) alpha = eval;
  if (alpha >= beta) return eval;

  const int side = board.sideToMove;
  const int other = !side;
  const bool otherHasQueen = (board.typeBitboards[QUEEN] & board.colourBitboards[other]) != 0;
  const int margin = eval + (otherHasQueen ? 1055 : 1055 - 515);
  const Bitboard pawns = board.typeBitboards[PAWN];
  const bool pawnAboutToPromote = (pawns & board.colourBitboards[WHITE] & RANKS[6]) != 0 ||
                                  (pawns & board.colourBitboards[BLACK] & RANKS[1]) != 0;
  if (margin < alpha && board.pieceCount > 5 && !pawnAboutToPromote) return eval;

  Move moves[MAX_MOVES];
  int values[MAX_MOVES];
  int count = 0;
  genAllNonQuiet(board, moves, count);
  if (count == 0) return eval;
  evaluateMoves(thread, board, values, moves, count, height, 0);

  UndoRecord undo;
  for (int i = 0; i < count; i++) {
    const Move m = getNextMove(moves, values, i, count);
    int gain = eval + 55 + PieceValues[pieceType(board.mailbox[moveTo(m)])];
    if (moveKind(m) == MOVE_PROMOTION) gain += PieceValues[(movePromotion(m) + 1) >> 2];
    if (gain < alpha) continue;

    assert(board.historyLength < KEY_HISTORY_SIZE);
    applyMove(board, m, undo);
    if (inCheck(board, !board.sideToMove)) {
      revertMove(board, m, undo);
      continue;
    }
    const int v = -quiescenceSearch(thread, board, -beta, -alpha, height + 1);
    revertMove(board, m, undo);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
    }
    if (alpha >= beta) return best;
  }
  return best;
}

int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth, int height,
                    int nodeType) {
  thread.pv.length[height] = 0;
  thread.selDepth = std::max(thread.selDepth, height);
  if (timeIsUp(thread)) {
    // Every line cut short counts as lost for the side to move at the root.
    return board.sideToMove == thread.evaluatingPlayer ? -MATE_SCORE : MATE_SCORE;
  }
  if (isRepetition(board)) return DRAW_SCORE;

  const int side = board.sideToMove;
  // Fifty moves without a capture or a pawn move: a draw, unless the move
  // that got here mated.
  if (board.halfmoveClock >= FIFTY_MOVE_PLIES) {
    return inCheck(board, side) && !hasLegalMove(board) ? height - MATE_SCORE : DRAW_SCORE;
  }
  bool checked = false;
  bool extendedAtHorizon = false;
  // Killer rows end at the last height; a line of checks that long is cut
  // off like the horizon (quiescence only evaluates there).
  if (height >= MAX_PLY) return quiescenceSearch(thread, board, alpha, beta, height);
  if (depth <= 0) {
    if (!inCheck(board, side)) return quiescenceSearch(thread, board, alpha, beta, height);
    depth += 1;
    checked = true;
    extendedAtHorizon = true;
  }

  thread.nodes++;

  const TranspositionEntry* entry = getTranspositionEntry(Table, board.positionHash, side);
  Move tableMove = entry != nullptr ? entry->bestMove : 0;
  if (entry != nullptr && nodeType != PVNODE && entry->depth >= depth) {
    const int v = valueFromTable(entry->value, height);
    switch (entry->kind()) {
      case PVNODE:
        return v;
      case CUTNODE:
        if (std::max(alpha, v) >= beta) return v;
        break;
      case ALLNODE:
        if (alpha >= std::min(beta, v)) return v;
        break;
      default:
        if (alpha >= beta) return v;
        break;
    }
  }

  if (!extendedAtHorizon) checked = inCheck(board, side);

  int staticEval = 0;
  if (nodeType != PVNODE) {
    staticEval = evaluateBoard(board, thread.pawnTable);
    if (depth <= 3 && !checked) {
      const int v = staticEval - 115 * depth;
      if (v > beta) return v;
    }
  }

  const int n = board.historyLength;
  if (depth > 1 && nodeType != PVNODE && !checked && canDoNull(board) &&
      !(n > 0 && board.keyHistory[n - 1] == NULL_MOVE_MARKER) && staticEval >= beta) {
    assert(n < KEY_HISTORY_SIZE);
    // Passing is no capture or pawn move: the clock runs on as for any quiet move.
    const int clock = board.halfmoveClock;
    board.sideToMove = !board.sideToMove;
    board.keyHistory[n] = NULL_MOVE_MARKER;
    board.historyLength++;
    board.halfmoveClock = std::min(clock + 1, HALFMOVE_CLOCK_CAP);
    const int v = -alphaBetaSearch(thread, board, -beta, 1 - beta, depth - 4, height + 1, CUTNODE);
    board.halfmoveClock = clock;
    board.historyLength--;
    board.sideToMove = !board.sideToMove;
    // A mate found after passing proves none for the side that must move.
    if (v >= beta) return v >= MATE_BOUND ? beta : v;
  }

  if (depth > 2 && tableMove == 0 && nodeType == PVNODE) {
    const int v = alphaBetaSearch(thread, board, alpha, beta, depth - 2, height, PVNODE);
    if (v <= alpha) (void)alphaBetaSearch(thread, board, -MATE_SCORE, beta, depth - 2, height, PVNODE);
    entry = getTranspositionEntry(Table, board.positionHash, side);
    tableMove = entry != nullptr ? entry->bestMove : 0;
    thread.pv.length[height] = 0;  // the node's own moves make its line
  }

  Move moves[MAX_MOVES];
  int values[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  evaluateMoves(thread, board, values, moves, count, height, tableMove);

  if (checked && !extendedAtHorizon && (nodeType == PVNODE || depth <= 6)) depth++;

  int best = -INFINITE_SCORE;
  Move bestMove = 0;
  int a = alpha;
  int searched = 0;
  int futilityValue = FUTILITY_UNSET;
  const bool futilityAllowed = depth <= 8 && !checked;
  const bool reductionsAllowed = !checked && nodeType != PVNODE;
  Move searchedMoves[MAX_MOVES];
  UndoRecord undo;
  // A searched position has its king (setup refuses one without).
  const Bitboard exposing =
      checked
          ? ~Bitboard{0}
          : pinnedAndKing(board, side, getLsbIndex(board.typeBitboards[KING] & board.colourBitboards[side]));

  for (int i = 0; i < count; i++) {
    const Move m = getNextMove(moves, values, i, count);
    const bool normal = moveKind(m) == MOVE_NORMAL;

    if (searched > 0 && nodeType != PVNODE && futilityAllowed && normal &&
        board.mailbox[moveTo(m)] == EMPTY) {
      if (futilityValue == FUTILITY_UNSET) futilityValue = staticEval + 125 * depth;
      if (futilityValue <= a) continue;
    }

    assert(board.historyLength < KEY_HISTORY_SIZE);
    applyMove(board, m, undo);
    if (mayExposeKing(m, exposing) && inCheck(board, !board.sideToMove)) {
      revertMove(board, m, undo);
      continue;
    }
    searchedMoves[searched++] = m;

    int newDepth = depth - 1;
    if (searched > 4 && depth > 2 && reductionsAllowed && normal && undo.capturedPiece == EMPTY &&
        thread.historyGood[m] * 100 / thread.historyTotal[m] <= 79 && !inCheck(board, board.sideToMove)) {
      newDepth = searched <= 11 ? depth - 2 : depth - 3;
    }

    int v;
    if (searched == 1 || nodeType != PVNODE) {
      v = -alphaBetaSearch(thread, board, -beta, -a, newDepth, height + 1, nodeType);
      if (v > a && newDepth != depth - 1) {
        v = -alphaBetaSearch(thread, board, -beta, -a, depth - 1, height + 1, nodeType);
      }
    } else {
      v = -alphaBetaSearch(thread, board, -a - 1, -a, newDepth, height + 1, CUTNODE);
      if (v > a) v = -alphaBetaSearch(thread, board, -beta, -a, depth - 1, height + 1, PVNODE);
    }
    revertMove(board, m, undo);

    if (v > best) {
      best = v;
      bestMove = m;
      if (v > a) {
        a = v;
        if (nodeType == PVNODE) updatePv(thread.pv, height, m);
      }
    }
    if (a >= beta) {
      if (normal && undo.capturedPiece == EMPTY) updateKillers(thread, height, m);
      break;
    }
  }

  if (searched == 0) return checked ? height - MATE_SCORE : DRAW_SCORE;

  updateHistory(thread, best, beta, bestMove, searchedMoves, searched);

  // An unfinished result must not enter the table.
  if (timeIsUp(thread)) return best;

  const int kind = best <= alpha ? ALLNODE : best >= beta ? CUTNODE : PVNODE;
  thread.tableFills += storeTranspositionEntry(Table, depth, side, kind, valueToTable(best, height), bestMove,
                                               board.positionHash);
  return best;
}

// ---- root -------------------------------------------------------------------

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

namespace {

// ---- helper threads ---------------------------------------------------------
// Helpers run the same iterative deepening on copies of the root, sharing
// only the transposition table; what they store there is what they give.
// They start with each search and stop before it answers: no helper
// searches while the engine waits for input.

struct Helper {
  std::thread thread;
  SearchThread state;
  SearchRequest request;
  int id = 0;
  bool quit = false;
};

struct HelperPool {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::vector<Helper*> helpers;
  unsigned long serial = 0;  // one more for each search they are to run
  int running = 0;
  std::atomic<bool> abort{false};
};

// Never destroyed: the process may exit with helpers waiting for work.
HelperPool& Pool = *new HelperPool;

void restrictRootMoves(RootMoveList& list, const SearchRequest& request);

// Odd helpers search one ply deeper than the iteration count, so that the
// threads spread over two depths instead of all repeating one.
void helperSearch(Helper& helper) {
  SearchThread& thread = helper.state;
  SearchRequest& request = helper.request;
  Board& board = request.board;
  thread.nodes = 0;
  thread.tableFills = 0;
  thread.evaluatingPlayer = board.sideToMove;
  if (!initializePawnTable(thread.pawnTable)) return;
  thread.abort = &Pool.abort;
  beginSearch(thread, request, true);
  RootMoveList list{};
  genAllMoves(board, list.moves.data(), list.size);
  restrictRootMoves(list, request);
  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  int previousScore = 0;
  for (int depth = 1 + (helper.id & 1); depth <= 31; depth++) {
    thread.selDepth = 0;
    const int score = aspirationWindow(thread, board, list, depth, previousScore);
    if (thread.stop.cut) break;
    previousScore = score;
  }
  thread.publishedNodes.store(thread.nodes, std::memory_order_relaxed);
  thread.publishedFills.store(thread.tableFills, std::memory_order_relaxed);
  destroyPawnTable(thread.pawnTable);
}

void helperMain(Helper* helper) {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock lock(Pool.mutex);
      Pool.wake.wait(lock, [&] { return helper->quit || Pool.serial != seen; });
      if (helper->quit) return;
      seen = Pool.serial;
    }
    helperSearch(*helper);
    const std::lock_guard lock(Pool.mutex);
    if (--Pool.running == 0) Pool.idle.notify_all();
  }
}

void startHelpers(const SearchRequest& request) {
  if (Pool.helpers.empty()) return;
  const std::lock_guard lock(Pool.mutex);
  for (Helper* helper : Pool.helpers) {
    helper->request = request;
    // Here, not in the helper: the first info line may come before it starts.
    helper->state.publishedNodes.store(0, std::memory_order_relaxed);
    helper->state.publishedFills.store(0, std::memory_order_relaxed);
  }
  Pool.abort.store(false);
  Pool.running = static_cast<int>(Pool.helpers.size());
  Pool.serial++;
  Pool.wake.notify_all();
}

void stopHelpers() {
  if (Pool.helpers.empty()) return;
  Pool.abort.store(true);
  std::unique_lock lock(Pool.mutex);
  Pool.idle.wait(lock, [] { return Pool.running == 0; });
}

[[nodiscard]] std::int64_t helperNodes() {
  std::int64_t nodes = 0;
  for (const Helper* helper : Pool.helpers)
    nodes += helper->state.publishedNodes.load(std::memory_order_relaxed);
  return nodes;
}

[[nodiscard]] std::uint64_t helperFills() {
  std::uint64_t fills = 0;
  for (const Helper* helper : Pool.helpers)
    fills += helper->state.publishedFills.load(std::memory_order_relaxed);
  return fills;
}

}  // namespace

int searchThreadCount() { return static_cast<int>(Pool.helpers.size()) + 1; }

bool setSearchThreadCount(int count) {
  if (count < 1 || count > MAX_SEARCH_THREADS) return false;
  while (searchThreadCount() > count) {
    Helper* helper = Pool.helpers.back();
    {
      const std::lock_guard lock(Pool.mutex);
      helper->quit = true;
      Pool.helpers.pop_back();
    }
    Pool.wake.notify_all();
    helper->thread.join();
    delete helper;
  }
  while (searchThreadCount() < count) {
    auto* helper = new Helper;
    helper->id = searchThreadCount();
    helper->state.killers = {};
    {
      const std::lock_guard lock(Pool.mutex);
      Pool.helpers.push_back(helper);
    }
    helper->thread = std::thread(helperMain, helper);
  }
  return true;
}

std::int64_t lastSearchNodes() { return MainThread.nodes + helperNodes(); }

void clearSearchMemory() {
  clearTranspositionTable(Table);
  for (auto& row : MainThread.killers) row = {0, 0};
  MainThread.historyGood.fill(1);
  MainThread.historyTotal.fill(1);
  for (Helper* helper : Pool.helpers) helper->state.killers = {};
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

  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  startHelpers(request);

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
    printInfo(thread, thread.nodes + helperNodes(), Table.used + thread.tableFills + helperFills(), depth,
              score, line.data(), lineLength);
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
