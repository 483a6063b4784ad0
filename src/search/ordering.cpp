#include "search/ordering.h"

#include <array>

#include "rules/psqt.h"

namespace {

constexpr int TABLE_MOVE_BONUS = 16384;
constexpr int KILLER_BONUS = 256;
constexpr int HISTORY_LIMIT = 16383;
constexpr int HISTORY_SCALE = 512;

// By piece code on the target square: five times the victim's value (0 for EMPTY).
constexpr std::array<int, 32> VICTIM_SCORES = [] {
  std::array<int, 32> scores{};
  for (int piece = 0; piece < 32; piece++)
    scores[piece] = 5 * PieceValues[pieceType(static_cast<Piece>(piece))];
  return scores;
}();
// By move kind (bits 12-13): castles and en passant take a flat bonus.
constexpr std::array<int, 4> KIND_SCORES = {0, 256, 200, 0};
static_assert(MOVE_CASTLE >> 12 == 1 && MOVE_ENPASSANT >> 12 == 2);

[[nodiscard]] int historyScoreOf(const SearchThread& thread, Move m) {
  return thread.historyGood[m] * HISTORY_SCALE / thread.historyTotal[m];
}

}  // namespace

void clearHistory(SearchThread& thread) {
  thread.historyGood.fill(1);
  thread.historyTotal.fill(1);
  thread.historyScore.fill(HISTORY_SCALE);
}

void setHistory(SearchThread& thread, Move move, int good, int total) {
  thread.historyGood[move] = good;
  thread.historyTotal[move] = total;
  thread.historyScore[move] = historyScoreOf(thread, move);
}

void clearKillers(SearchThread& thread) {
  for (SearchPly& ply : thread.stack) ply.killers = {0, 0};
}

void updateKillers(SearchPly& ss, Move move) {
  auto& killers = ss.killers;
  if (move != killers[0]) {
    killers[1] = killers[0];
    killers[0] = move;
  }
}

void updateHistory(SearchThread& thread, int best, int beta, Move bestMove, const Move* searchedMoves,
                   int searched) {
  auto& HistoryGood = thread.historyGood;
  auto& HistoryTotal = thread.historyTotal;
  const bool good = best >= beta && bestMove != 0;
  if (good) HistoryGood[bestMove]++;
  for (int i = 0; i < searched; i++) {
    const Move m = searchedMoves[i];
    const int total = HistoryTotal[m];
    if (total + 1 > HISTORY_LIMIT) {
      HistoryTotal[m] = (total + 2) / 2;
      HistoryGood[m] = (HistoryGood[m] + 1) / 2;
    } else {
      HistoryTotal[m] = total + 1;
    }
    thread.historyScore[m] = historyScoreOf(thread, m);
  }
  // The best move is one of the searched, so its score is new already; this
  // only keeps the scores true for a caller that names another.
  if (good) thread.historyScore[bestMove] = historyScoreOf(thread, bestMove);
}

void evaluateMoves(const SearchThread& thread, const SearchPly& ss, const Board& board, int* values,
                   const Move* moves, int size, Move tableMove) {
  const auto& killers = ss.killers;
  for (int i = 0; i < size; i++) {
    const Move m = moves[i];
    const int from = moveFrom(m);
    const int to = moveTo(m);
    int score = 0;
    if (m == tableMove) score += TABLE_MOVE_BONUS;
    if (m == killers[0]) score += KILLER_BONUS;
    if (m == killers[1]) score += KILLER_BONUS;
    score += VICTIM_SCORES[board.mailbox[to]];
    score += KIND_SCORES[moveKind(m) >> 12];
    // The mover's type picks the table row directly, not its piece code.
    const auto& row = PSQTopening[pieceType(board.mailbox[from])];
    score += row[to] - row[from];
    score += thread.historyScore[m];
    values[i] = score;
  }
}
