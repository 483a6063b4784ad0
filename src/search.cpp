#include "search.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "evaluate.h"
#include "input.h"
#include "move.h"
#include "psqt.h"
#include "transposition.h"
#include "uci.h"

SearchRequest* Info = nullptr;
std::int64_t TotalNodes = 0;
int EvaluatingPlayer = WHITE;
std::array<std::array<Move, 2>, MAX_PLY> KillerMoves{};
std::array<int, 65536> HistoryGood{};
std::array<int, 65536> HistoryTotal{};
int SelDepth = 0;

namespace {

// The line each PV node found, by height: a node's row is its best move and
// then the row its child left, so the root's row is the principal variation.
struct PrincipalVariation {
  std::array<std::array<Move, MAX_PLY + 1>, MAX_PLY + 1> moves;
  std::array<int, MAX_PLY + 2> length;
};
PrincipalVariation Pv;

inline void updatePv(int height, Move move) {
  auto& row = Pv.moves[height];
  const int childLength = Pv.length[height + 1];
  row[0] = move;
  std::copy_n(Pv.moves[height + 1].begin(), childLength, row.begin() + 1);
  Pv.length[height] = childLength + 1;
}

constexpr int TABLE_MOVE_BONUS = 16384;
constexpr int KILLER_BONUS = 256;
constexpr int HISTORY_LIMIT = 16383;
constexpr int ILLEGAL_ROOT_VALUE = -96000;
constexpr std::int64_t FAIL_LOW_ROOT_OFFSET = 268435456;
constexpr int FUTILITY_UNSET = -16000;

// A path from the root makes at most MAX_PLY moves, one key each.
static_assert(MAX_PLY <= SEARCH_HISTORY_ROOM);

// A clock reading costs more than a node's other bookkeeping, so a timed
// search reads it only every so many tests: the spacing doubles while
// readings come less than 0.1 ms apart, up to MAX_CLOCK_INTERVAL tests, and
// halves when they come more than 0.2 ms apart (as while the table's pages are
// first touched), so the end is seen well within a millisecond.
constexpr int MAX_CLOCK_INTERVAL = 256;

struct ClockWatch {
  double end = 0;  // the hard end these readings belong to
  double lastReading = 0;
  int interval = 1;
  int untilReading = 0;
};
ClockWatch Watch;

// How the running search ends. Once cut, every later test says so at once.
struct StopState {
  bool cut = false;            // the current iteration was cut short
  bool watching = false;       // armed, with a limit or a request to test
  bool armed = false;          // the first iteration is never cut
  bool stopRequested = false;  // stop, quit, or the input's end for a search without a limit
  bool inputEnded = false;
};
StopState Stop;

void refreshWatching() {
  Stop.watching =
      Stop.armed && (Stop.stopRequested || Info->nodeLimit != 0 || (Info->timed && !Info->pondering));
}

[[nodiscard]] bool hasNoLimit(const SearchRequest& request) {
  return !request.depthLimited && !(request.timed && !request.pondering) && request.nodeLimit == 0 &&
         request.mateLimit == 0;
}

// Acts on the lines that came for the running search.
void hearInput() {
  const SearchSignals signals = takeSearchSignals();
  for (int i = 0; i < signals.readyRequests; i++) std::printf("readyok\n");
  if (signals.readyRequests > 0) std::fflush(stdout);
  if (signals.ponderhit && Info->pondering) {
    // The clock this go was given starts now; the elapsed time still counts from the go.
    const double start = Info->startTime;
    setSearchLimits(*Info, Info->go, getRealTime());
    Info->startTime = start;
    Info->pondering = false;
  }
  if (signals.quit) Info->quit = true;
  Stop.inputEnded = signals.inputEnded;
  if (signals.stop || signals.quit || (signals.inputEnded && hasNoLimit(*Info))) Stop.stopRequested = true;
  refreshWatching();
}

[[nodiscard]] bool clockHasRunOut() {
  // A new end (a new search, a ponderhit, or a caller that set its own) starts afresh.
  if (Watch.end != Info->hardEndTime) Watch = ClockWatch{Info->hardEndTime};
  if (--Watch.untilReading > 0) return false;
  const double now = getRealTime();
  const double gap = now - Watch.lastReading;
  if (gap < 0.1 && Watch.interval < MAX_CLOCK_INTERVAL) Watch.interval *= 2;
  if (gap > 0.2 && Watch.interval > 1) Watch.interval /= 2;
  Watch.lastReading = now;
  Watch.untilReading = Watch.interval;
  return now >= Info->hardEndTime;
}

// The stop test of every node: an input line, the node count and the clock.
[[nodiscard]] bool timeIsUp() {
  if (Stop.cut) return true;
  if (InputArrived.load(std::memory_order_relaxed)) [[unlikely]]
    hearInput();
  if (!Stop.watching) return false;
  Stop.cut = Stop.stopRequested || (Info->nodeLimit != 0 && TotalNodes >= Info->nodeLimit) ||
             (Info->timed && !Info->pondering && clockHasRunOut());
  return Stop.cut;
}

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

bool hasLegalMove(Board& board) {
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  UndoRecord undo;
  for (int i = 0; i < count; i++) {
    applyMove(board, moves[i], undo);
    const bool legal = !inCheck(board, !board.sideToMove);
    revertMove(board, moves[i], undo);
    if (legal) return true;
  }
  return false;
}

int canDoNull(const Board& board) {
  const Bitboard own = board.colourBitboards[board.sideToMove];
  return (own & ~(board.typeBitboards[PAWN] | board.typeBitboards[KING])) != 0;
}

// ---- move ordering ----------------------------------------------------------

void updateKillers(int height, Move move) {
  auto& killers = KillerMoves[height];
  if (move != killers[0]) {
    killers[1] = killers[0];
    killers[0] = move;
  }
}

void updateHistory(int best, int beta, Move bestMove, const Move* searchedMoves, int searched) {
  if (best >= beta && bestMove != 0) HistoryGood[bestMove]++;
  for (int i = 0; i < searched; i++) {
    const Move m = searchedMoves[i];
    const int total = HistoryTotal[m];
    if (total + 1 > HISTORY_LIMIT) {
      HistoryTotal[m] = (total + 2) / 2;
      HistoryGood[m] = (HistoryGood[m] + 1) / 2;
    } else {
      HistoryTotal[m] = total + 1;
    }
  }
}

void evaluateMoves(const Board& board, int* values, const Move* moves, int size, int height, Move tableMove) {
  const auto& killers = KillerMoves[height];
  for (int i = 0; i < size; i++) {
    const Move m = moves[i];
    const int from = moveFrom(m);
    const int to = moveTo(m);
    int score = 0;
    if (m == tableMove) score += TABLE_MOVE_BONUS;
    if (m == killers[0]) score += KILLER_BONUS;
    if (m == killers[1]) score += KILLER_BONUS;
    score += 5 * PieceValues[pieceType(board.mailbox[to])];
    const int kind = moveKind(m);
    if (kind == MOVE_CASTLE) score += 256;
    if (kind == MOVE_ENPASSANT) score += 200;
    // The mover's type picks the table row directly, not its piece code.
    const auto& row = PSQTopening[pieceType(board.mailbox[from])];
    score += row[to] - row[from];
    score += HistoryGood[m] * 512 / HistoryTotal[m];
    values[i] = score;
  }
}

Move getNextMove(Move* moves, int* values, int index, int size) {
  static_assert(MAX_MOVES <= 256);
  const int remaining = size - index;
  // Ordering scores lie far inside 23 bits (below 23000 in size), so a score
  // and its position's complement share one int: the greatest key is the
  // first greatest score, and the scan has no branch.
  int best = INT_MIN;
  for (int i = 0; i < remaining; i++) {
    assert(values[i] > -(1 << 23) && values[i] < (1 << 23));
    best = std::max(best, values[i] * 256 + (255 - i));
  }
  const int pick = 255 - (best & 255);
  const Move move = moves[pick];
  moves[pick] = moves[remaining - 1];
  values[pick] = values[remaining - 1];
  return move;
}

void sortMoveList(RootMoveList& list) {
  for (int i = 0; i < list.size; i++) {
    for (int j = i + 1; j < list.size; j++) {
      if (list.values[j] > list.values[i]) {
        std::swap(list.values[i], list.values[j]);
        std::swap(list.moves[i], list.moves[j]);
      }
    }
  }
}

// ---- alpha-beta and quiescence ----------------------------------------------

int quiescenceSearch(Board& board, int alpha, int beta, int height) {
  SelDepth = std::max(SelDepth, height);
  if (height >= MAX_PLY) return evaluateBoard(board, PTable);
  TotalNodes++;
  const int eval = evaluateBoard(board, PTable);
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
  evaluateMoves(board, values, moves, count, height, 0);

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
    const int v = -quiescenceSearch(board, -beta, -alpha, height + 1);
    revertMove(board, m, undo);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
    }
    if (alpha >= beta) return best;
  }
  return best;
}

int alphaBetaSearch(Board& board, int alpha, int beta, int depth, int height, int nodeType) {
  Pv.length[height] = 0;
  SelDepth = std::max(SelDepth, height);
  if (timeIsUp()) {
    // Every line cut short counts as lost for the side to move at the root.
    return board.sideToMove == EvaluatingPlayer ? -MATE_SCORE : MATE_SCORE;
  }
  if (isRepetition(board)) return 0;

  const int side = board.sideToMove;
  // Fifty moves without a capture or a pawn move: a draw, unless the move
  // that got here mated.
  if (board.halfmoveClock >= FIFTY_MOVE_PLIES) {
    return inCheck(board, side) && !hasLegalMove(board) ? height - MATE_SCORE : 0;
  }
  bool checked = false;
  bool extendedAtHorizon = false;
  // Killer rows end at the last height; a line of checks that long is cut
  // off like the horizon (quiescence only evaluates there).
  if (height >= MAX_PLY) return quiescenceSearch(board, alpha, beta, height);
  if (depth <= 0) {
    if (!inCheck(board, side)) return quiescenceSearch(board, alpha, beta, height);
    depth += 1;
    checked = true;
    extendedAtHorizon = true;
  }

  TotalNodes++;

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
    staticEval = evaluateBoard(board, PTable);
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
    const int v = -alphaBetaSearch(board, -beta, 1 - beta, depth - 4, height + 1, CUTNODE);
    board.halfmoveClock = clock;
    board.historyLength--;
    board.sideToMove = !board.sideToMove;
    // A mate found after passing proves none for the side that must move.
    if (v >= beta) return v >= MATE_BOUND ? beta : v;
  }

  if (depth > 2 && tableMove == 0 && nodeType == PVNODE) {
    const int v = alphaBetaSearch(board, alpha, beta, depth - 2, height, PVNODE);
    if (v <= alpha) (void)alphaBetaSearch(board, -MATE_SCORE, beta, depth - 2, height, PVNODE);
    entry = getTranspositionEntry(Table, board.positionHash, side);
    tableMove = entry != nullptr ? entry->bestMove : 0;
    Pv.length[height] = 0;  // the node's own moves make its line
  }

  Move moves[MAX_MOVES];
  int values[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  evaluateMoves(board, values, moves, count, height, tableMove);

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
        HistoryGood[m] * 100 / HistoryTotal[m] <= 79 && !inCheck(board, board.sideToMove)) {
      newDepth = searched <= 11 ? depth - 2 : depth - 3;
    }

    int v;
    if (searched == 1 || nodeType != PVNODE) {
      v = -alphaBetaSearch(board, -beta, -a, newDepth, height + 1, nodeType);
      if (v > a && newDepth != depth - 1) {
        v = -alphaBetaSearch(board, -beta, -a, depth - 1, height + 1, nodeType);
      }
    } else {
      v = -alphaBetaSearch(board, -a - 1, -a, newDepth, height + 1, CUTNODE);
      if (v > a) v = -alphaBetaSearch(board, -beta, -a, depth - 1, height + 1, PVNODE);
    }
    revertMove(board, m, undo);

    if (v > best) {
      best = v;
      bestMove = m;
      if (v > a) {
        a = v;
        if (nodeType == PVNODE) updatePv(height, m);
      }
    }
    if (a >= beta) {
      if (normal && undo.capturedPiece == EMPTY) updateKillers(height, m);
      break;
    }
  }

  if (searched == 0) return checked ? height - MATE_SCORE : 0;

  updateHistory(best, beta, bestMove, searchedMoves, searched);

  // An unfinished result must not enter the table.
  if (timeIsUp()) return best;

  const int kind = best <= alpha ? ALLNODE : best >= beta ? CUTNODE : PVNODE;
  storeTranspositionEntry(Table, depth, side, kind, valueToTable(best, height), bestMove, board.positionHash);
  return best;
}

// ---- root -------------------------------------------------------------------

int rootSearch(Board& board, RootMoveList& list, int alpha, int beta, int depth) {
  if (list.size <= 0) return -INFINITE_SCORE;
  int best = -INFINITE_SCORE;
  int searched = 0;
  UndoRecord undo;
  for (int j = 0; j < list.size; j++) {
    const Move m = list.moves[j];
    const std::int64_t nodesBefore = TotalNodes;
    applyMove(board, m, undo);
    if (inCheck(board, !board.sideToMove)) {
      revertMove(board, m, undo);
      list.values[j] = ILLEGAL_ROOT_VALUE;
      continue;
    }
    int v;
    if (searched == 0) {
      v = -alphaBetaSearch(board, -beta, -alpha, depth - 1, 1, PVNODE);
    } else {
      v = -alphaBetaSearch(board, -alpha - 1, -alpha, depth - 1, 1, CUTNODE);
      if (v > alpha) v = -alphaBetaSearch(board, -beta, -alpha, depth - 1, 1, PVNODE);
    }
    revertMove(board, m, undo);

    if (v > alpha) {
      list.values[j] = std::min(v, beta);
    } else {
      // Subtree size orders the fail-low moves; kept within int for very long searches.
      const std::int64_t value = TotalNodes - nodesBefore - FAIL_LOW_ROOT_OFFSET;
      list.values[j] = static_cast<int>(std::min<std::int64_t>(value, INT32_MAX));
    }
    if (v > best) {
      best = v;
      list.bestMove = m;
      updatePv(0, m);
      if (v > alpha) alpha = v;
    }
    searched++;
    if (alpha >= beta) break;
  }
  sortMoveList(list);
  return best;
}

int aspirationWindow(Board& board, RootMoveList& list, int depth, int previousScore) {
  if (depth <= 4 || previousScore > 7999) {
    return rootSearch(board, list, -INFINITE_SCORE, INFINITE_SCORE, depth);
  }
  int window = 30;
  for (int attempt = 0; attempt < 4; attempt++) {
    const int lo = previousScore - window;
    const int hi = previousScore + window;
    const int r = rootSearch(board, list, lo, hi, depth);
    if (lo < r && r < hi) return r;
    if (r > 8000) break;
    window *= 2;
  }
  return rootSearch(board, list, -INFINITE_SCORE, INFINITE_SCORE, depth);
}

namespace {

void printInfo(const SearchRequest& request, int depth, int score, const Move* line, int length) {
  const double elapsed = getRealTime() - request.startTime;
  const std::uint64_t hashfull = std::uint64_t{Table.used} * 1000 / (std::uint64_t{Table.numBuckets} * 4);
  const auto nps =
      static_cast<std::int64_t>(static_cast<double>(TotalNodes) * 1000.0 / std::max(elapsed, 1.0));
  // Mated at height h scores h - MATE_SCORE: h plies, so h / 2 moves (rounded up for the winner).
  char scoreText[24];
  if (score >= MATE_BOUND) {
    std::snprintf(scoreText, sizeof(scoreText), "mate %d", (MATE_SCORE - score + 1) / 2);
  } else if (score <= -MATE_BOUND) {
    std::snprintf(scoreText, sizeof(scoreText), "mate %d", -(MATE_SCORE + score) / 2);
  } else {
    std::snprintf(scoreText, sizeof(scoreText), "cp %d", score);
  }
  std::printf("info depth %d seldepth %d score %s nodes %" PRId64 " nps %" PRId64 " hashfull %d time %d pv",
              depth, SelDepth, scoreText, TotalNodes, nps, static_cast<int>(hashfull),
              static_cast<int>(elapsed));
  if (length == 0) std::printf(" 0000");
  for (int i = 0; i < length; i++) {
    char text[6];
    moveToString(text, line[i]);
    std::printf(" %s", text);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

void clearSearchMemory() {
  clearTranspositionTable(Table);
  for (auto& row : KillerMoves) row = {0, 0};
  HistoryGood.fill(1);
  HistoryTotal.fill(1);
}

void beginSearch(SearchRequest& request, bool armed) {
  Info = &request;
  Watch = ClockWatch{request.hardEndTime};
  Stop = StopState{};
  Stop.armed = armed;
  request.quit = false;
  refreshWatching();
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

// An infinite or pondering search answers only after stop (or ponderhit),
// even when it has nothing left to search.
void waitForStop(SearchRequest& request) {
  if (!inputThreadStarted()) return;
  while (!Stop.stopRequested && !Stop.inputEnded && (request.infinite || request.pondering)) {
    waitForInput();
    hearInput();
  }
}

}  // namespace

Move getBestMove(SearchRequest& request) {
  Board& board = request.board;
  // Every path adds at most one key per ply, and heights stop at MAX_PLY.
  assert(board.historyLength + SEARCH_HISTORY_ROOM <= KEY_HISTORY_SIZE);

  TotalNodes = 0;
  EvaluatingPlayer = board.sideToMove;
  if (!ageTranspositionTable(Table)) failAllocation("transposition table");
  if (!initializePawnTable(PTable)) failAllocation("pawn table");
  beginSearch(request);
  // A stop or isready may already wait behind the go line.
  hearInput();

  RootMoveList list{};
  genAllMoves(board, list.moves.data(), list.size);
  restrictRootMoves(list, request);

  HistoryGood.fill(1);
  HistoryTotal.fill(1);

  int previousScore = 0;
  // The last complete iteration's line: the answer when a later one is cut.
  std::array<Move, MAX_PLY + 1> line{};
  int lineLength = 0;
  for (int depth = 1; depth <= 31; depth++) {
    // The first iteration takes microseconds and must give an answer, so
    // nothing cuts it. A later one that is cut short holds scores of
    // unsearched moves: it is dropped, and the last complete one answers.
    Stop.armed = depth > 1;
    refreshWatching();
    SelDepth = 0;
    int score = aspirationWindow(board, list, depth, previousScore);
    if (Stop.cut) break;
    previousScore = score;
    lineLength = list.bestMove != 0 ? Pv.length[0] : 0;
    std::copy_n(Pv.moves[0].begin(), lineLength, line.begin());
    // No legal move at the root: checkmate, or stalemate, which is a draw.
    if (list.bestMove == 0) score = !inCheck(board, board.sideToMove) ? 0 : -MATE_SCORE;
    printInfo(request, depth, score, line.data(), lineLength);
    if (InputArrived.load(std::memory_order_relaxed)) hearInput();
    if (Stop.stopRequested) break;
    if (request.depthLimited && depth == request.depthLimit) break;
    if (request.nodeLimit != 0 && TotalNodes >= request.nodeLimit) break;
    if (request.mateLimit != 0 &&
        (mateWithin(score, request.mateLimit) || depth >= 2 * request.mateLimit - 1))
      break;
    if (request.timed && !request.pondering) {
      if (getRealTime() > request.hardEndTime) break;
      if (getRealTime() > request.softEndTime) break;
    }
  }
  Stop.armed = false;
  waitForStop(request);

  destroyPawnTable(PTable);
  request.ponderMove = lineLength >= 2 ? line[1] : 0;
  return lineLength >= 1 ? line[0] : 0;
}
