#include "search/search.h"

#include <algorithm>
#include <cassert>

#include "eval/evaluate.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "search/ordering.h"
#include "search/tablebase.h"
#include "search/timecontrol.h"
#include "search/transposition.h"

namespace {

constexpr int FUTILITY_UNSET = -MATE_SCORE;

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

// The table holds a mate, and an endgame table's win, as its distance from
// the stored node, so that a hit at another height, in this search or a later
// one, reads it from its own root.
[[nodiscard]] int valueToTable(int value, int height) {
  if (value >= TB_WIN_BOUND) return value + height;
  if (value <= -TB_WIN_BOUND) return value - height;
  return value;
}

[[nodiscard]] int valueFromTable(int value, int height) {
  if (value >= TB_WIN_BOUND) return value - height;
  if (value <= -TB_WIN_BOUND) return value + height;
  return value;
}

// Whether a stored result decides the node at once (the result in value).
[[nodiscard]] inline bool tableCut(const TranspositionEntry& entry, int alpha, int beta, int height,
                                   int& value) {
  value = valueFromTable(entry.value, height);
  switch (entry.bound()) {
    case Bound::Exact:
      return true;
    case Bound::Lower:
      return std::max(alpha, value) >= beta;
    case Bound::Upper:
      return alpha >= std::min(beta, value);
    default:
      return alpha >= beta;
  }
}

// The side to move passes, and the other side's reduced search says whether
// the position is still good enough to cut.
[[nodiscard]] int nullMoveValue(SearchThread& thread, Board& board, int beta, int depth, SearchPly* ss) {
  const int n = board.historyLength;
  assert(n < KEY_HISTORY_SIZE);
  // Passing is no capture or pawn move: the clock runs on as for any quiet move.
  const int clock = board.halfmoveClock;
  board.sideToMove = !board.sideToMove;
  board.keyHistory[n] = NULL_MOVE_MARKER;
  board.historyLength++;
  board.halfmoveClock = std::min(clock + 1, HALFMOVE_CLOCK_CAP);
  ss->currentMove = 0;
  const int v = -alphaBetaSearch(thread, board, -beta, 1 - beta, depth - 4, ss + 1, NodeKind::Cut);
  board.halfmoveClock = clock;
  board.historyLength--;
  board.sideToMove = !board.sideToMove;
  return v;
}

// A PV node without a table move first searches two plies shallower, for the
// move the table then holds.
[[nodiscard]] Move shallowSearchMove(SearchThread& thread, Board& board, int alpha, int beta, int depth,
                                     SearchPly* ss) {
  const int v = alphaBetaSearch(thread, board, alpha, beta, depth - 2, ss, NodeKind::PV);
  if (v <= alpha) (void)alphaBetaSearch(thread, board, -MATE_SCORE, beta, depth - 2, ss, NodeKind::PV);
  const TranspositionEntry* entry = getTranspositionEntry(Table, board.positionHash, board.sideToMove);
  ss->pv.length = 0;  // the node's own moves make its line
  return entry != nullptr ? entry->bestMove : 0;
}

// The endgame tables' result for a position right after a capture or pawn
// move: true when it decides the node (value, stored as the search stores its
// results), else the bound it sets on the node's value, in floor or ceiling.
[[nodiscard]] bool tablebaseCut(SearchThread& thread, const Board& board, int alpha, int beta, int depth,
                                int height, int& value, int& floor, int& ceiling) {
  Bound bound = Bound::None;
  if (!probeTablebase(thread, board, height, value, bound)) return false;
  if (bound == Bound::Exact || (bound == Bound::Lower ? value >= beta : value <= alpha)) {
    // Worth more than a search of this depth: no search below may replace it.
    thread.tableFills += storeTranspositionEntry(Table, std::min(depth + 6, MAX_PLY), board.sideToMove, bound,
                                                 valueToTable(value, height), 0, board.positionHash);
    return true;
  }
  (bound == Bound::Lower ? floor : ceiling) = value;
  return false;
}

// historyGood * 100 / historyTotal <= 79, without the division: the quotient
// truncated is below 80 exactly when good * 100 < total * 80 (total is never 0).
[[nodiscard]] inline bool historyBelowFourFifths(const SearchThread& thread, Move m) {
  return thread.historyGood[m] * 5 < thread.historyTotal[m] * 4;
}

}  // namespace

int canDoNull(const Board& board) {
  const Bitboard own = board.colourBitboards[board.sideToMove];
  return (own & ~(board.typeBitboards[PAWN] | board.typeBitboards[KING])) != 0;
}

// ---- alpha-beta and quiescence ----------------------------------------------

int quiescenceSearch(SearchThread& thread, Board& board, int alpha, int beta, SearchPly* ss) {
  const int height = ss->ply;
  thread.selDepth = std::max(thread.selDepth, height);
  if (height >= MAX_PLY) return evaluateBoard(board, thread.pawnTable, thread.evalCache);
  thread.nodes++;
  const int eval = evaluateBoard(board, thread.pawnTable, thread.evalCache);
  int best = eval;
  if (eval > alpha) alpha = eval;
  if (alpha >= beta) return eval;

  const Colour side = board.sideToMove;
  const Colour other = !side;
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
  evaluateMoves(thread, *ss, board, values, moves, count, 0);

  UndoRecord undo(board);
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
    ss->currentMove = m;
    const int v = -quiescenceSearch(thread, board, -beta, -alpha, ss + 1);
    revertMove(board, m, undo);
    if (v > best) {
      best = v;
      if (v > alpha) alpha = v;
    }
    if (alpha >= beta) return best;
  }
  return best;
}

int alphaBetaSearch(SearchThread& thread, Board& board, int alpha, int beta, int depth, SearchPly* ss,
                    NodeKind nodeKind) {
  const int height = ss->ply;
  ss->pv.length = 0;
  thread.selDepth = std::max(thread.selDepth, height);
  if (timeIsUp(thread)) {
    // Every line cut short counts as lost for the side to move at the root.
    return board.sideToMove == thread.evaluatingPlayer ? -MATE_SCORE : MATE_SCORE;
  }
  if (isRepetition(board)) return DRAW_SCORE;

  const Colour side = board.sideToMove;
  // Fifty moves without a capture or a pawn move: a draw, unless the move
  // that got here mated.
  if (board.halfmoveClock >= FIFTY_MOVE_PLIES) {
    return inCheck(board, side) && !hasLegalMove(board) ? matedIn(height) : DRAW_SCORE;
  }
  bool checked = false;
  bool extendedAtHorizon = false;
  // The stack ends at the last height; a line of checks that long is cut off
  // like the horizon (quiescence only evaluates there).
  if (height >= MAX_PLY) return quiescenceSearch(thread, board, alpha, beta, ss);
  if (depth <= 0) {
    if (!inCheck(board, side)) return quiescenceSearch(thread, board, alpha, beta, ss);
    depth += 1;
    checked = true;
    extendedAtHorizon = true;
  }

  thread.nodes++;

  const TranspositionEntry* entry = getTranspositionEntry(Table, board.positionHash, side);
  Move tableMove = entry != nullptr ? entry->bestMove : 0;
  if (entry != nullptr && nodeKind != NodeKind::PV && entry->depth >= depth) {
    int v;
    if (tableCut(*entry, alpha, beta, height, v)) return v;
  }

  int tableFloor = -INFINITE_SCORE;
  int tableCeiling = INFINITE_SCORE;
  if (board.pieceCount <= tablebaseSearchPieces() && board.halfmoveClock == 0 && board.castlingRights == 0 &&
      depth >= Tablebases.probeDepth) {
    int v;
    if (tablebaseCut(thread, board, alpha, beta, depth, height, v, tableFloor, tableCeiling)) return v;
  }

  if (!extendedAtHorizon) checked = inCheck(board, side);

  int staticEval = 0;
  // Only the pruning reads the static evaluation, and none of it is done in
  // check: a node in check never evaluates.
  if (nodeKind != NodeKind::PV && !checked) {
    staticEval = evaluateBoard(board, thread.pawnTable, thread.evalCache);
    ss->staticEval = staticEval;
    if (depth <= 3) {
      const int v = staticEval - 115 * depth;
      if (v > beta) return v;
    }
  }

  const int n = board.historyLength;
  if (depth > 1 && nodeKind != NodeKind::PV && !checked && canDoNull(board) &&
      !(n > 0 && board.keyHistory[n - 1] == NULL_MOVE_MARKER) && staticEval >= beta) {
    const int v = nullMoveValue(thread, board, beta, depth, ss);
    // A mate found after passing proves none for the side that must move.
    if (v >= beta) return v >= TB_WIN_BOUND ? beta : v;
  }

  if (depth > 2 && tableMove == 0 && nodeKind == NodeKind::PV) {
    tableMove = shallowSearchMove(thread, board, alpha, beta, depth, ss);
  }

  Move moves[MAX_MOVES];
  int values[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  evaluateMoves(thread, *ss, board, values, moves, count, tableMove);

  if (checked && !extendedAtHorizon && (nodeKind == NodeKind::PV || depth <= 6)) depth++;

  int best = -INFINITE_SCORE;
  Move bestMove = 0;
  int a = alpha;
  int searched = 0;
  int futilityValue = FUTILITY_UNSET;
  const bool futilityAllowed = depth <= 8 && !checked;
  const bool reductionsAllowed = !checked && nodeKind != NodeKind::PV;
  Move searchedMoves[MAX_MOVES];
  UndoRecord undo(board);
  // A searched position has its king (setup refuses one without).
  const Bitboard exposing =
      checked
          ? ~Bitboard{0}
          : pinnedAndKing(board, side, getLsbIndex(board.typeBitboards[KING] & board.colourBitboards[side]));

  for (int i = 0; i < count; i++) {
    const Move m = getNextMove(moves, values, i, count);
    const bool normal = moveKind(m) == MOVE_NORMAL;

    if (searched > 0 && nodeKind != NodeKind::PV && futilityAllowed && normal &&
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
    ss->currentMove = m;

    int newDepth = depth - 1;
    if (searched > 4 && depth > 2 && reductionsAllowed && normal && undo.capturedPiece == EMPTY &&
        historyBelowFourFifths(thread, m) && !inCheck(board, board.sideToMove)) {
      newDepth = searched <= 11 ? depth - 2 : depth - 3;
    }

    int v;
    if (searched == 1 || nodeKind != NodeKind::PV) {
      v = -alphaBetaSearch(thread, board, -beta, -a, newDepth, ss + 1, nodeKind);
      if (v > a && newDepth != depth - 1) {
        v = -alphaBetaSearch(thread, board, -beta, -a, depth - 1, ss + 1, nodeKind);
      }
    } else {
      v = -alphaBetaSearch(thread, board, -a - 1, -a, newDepth, ss + 1, NodeKind::Cut);
      if (v > a) v = -alphaBetaSearch(thread, board, -beta, -a, depth - 1, ss + 1, NodeKind::PV);
    }
    revertMove(board, m, undo);

    if (v > best) {
      best = v;
      bestMove = m;
      if (v > a) {
        a = v;
        if (nodeKind == NodeKind::PV) updatePv(ss, m);
      }
    }
    if (a >= beta) {
      if (normal && undo.capturedPiece == EMPTY) updateKillers(*ss, m);
      break;
    }
  }

  if (searched == 0) return checked ? matedIn(height) : DRAW_SCORE;

  updateHistory(thread, best, beta, bestMove, searchedMoves, searched);
  best = std::clamp(best, tableFloor, tableCeiling);

  // An unfinished result must not enter the table.
  if (timeIsUp(thread)) return best;
  if (depth < thread.leastStoredDepth) return best;

  const Bound bound = best <= alpha ? Bound::Upper : best >= beta ? Bound::Lower : Bound::Exact;
  thread.tableFills += storeTranspositionEntry(Table, depth, side, bound, valueToTable(best, height),
                                               bestMove, board.positionHash);
  return best;
}
