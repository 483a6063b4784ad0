/*
 * Scores a position by the board's opening sum, negated when Black is to move, so higher favours
 * the side to move.
 */
#include "evaluate.h"

#include "transposition.h"

void evaluatePawns(int&, int&, const Board&) {}

void evaluatePieces(int&, int&, const Board&, int&, int&, int&, int&) {}

int evaluateBoard(const Board& board, PawnTable&) {
  // TODO: the full evaluation
  int score = board.openingScore;
  return board.sideToMove == WHITE ? score : -score;
}

int evaluateBoardTraced(const Board& board, PawnTable& pawnTable, EvalTrace&) {
  return evaluateBoard(board, pawnTable);
}
