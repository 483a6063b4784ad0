#include "search/ordering.h"

#include "rules/psqt.h"

namespace {

constexpr int TABLE_MOVE_BONUS = 16384;
constexpr int KILLER_BONUS = 256;
constexpr int HISTORY_LIMIT = 16383;
constexpr int HISTORY_SCALE = 512;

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
    score += 5 * PieceValues[pieceType(board.mailbox[to])];
    const int kind = moveKind(m);
    if (kind == MOVE_CASTLE) score += 256;
    if (kind == MOVE_ENPASSANT) score += 200;
    // The mover's type picks the table row directly, not its piece code.
    const auto& row = PSQTopening[pieceType(board.mailbox[from])];
    score += row[to] - row[from];
    score += thread.historyScore[m];
    values[i] = score;
  }
}
