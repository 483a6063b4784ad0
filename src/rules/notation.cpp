/*
 * Turns move words into coordinate text, in the caller's buffer or straight to standard output.
 */
#include "rules/notation.h"

#include <cstdio>

void moveToString(char* out, Move move, const Board& board) {
  Square to = moveTo(move);
  if (moveKind(move) == MOVE_CASTLE && board.chess960) {
    // A castle's target is on the c-file (2) or the g-file (6), so one bit tells the wings apart:
    // 2 & 4 is 0, 6 & 4 is not.
    const bool queenside = (to & 4) == 0;
    to = board.castlingPaths[castlingIndex(rankOf(to) == 7 ? BLACK : WHITE, queenside)].rookFrom;
  }
  out[0] = static_cast<char>('a' + fileOf(moveFrom(move)));
  out[1] = static_cast<char>('1' + rankOf(moveFrom(move)));
  out[2] = static_cast<char>('a' + fileOf(to));
  out[3] = static_cast<char>('1' + rankOf(to));
  if (moveKind(move) == MOVE_PROMOTION) {
    out[4] = PROMOTION_LETTERS[movePromotion(move)];
    out[5] = '\0';
  } else {
    out[4] = '\0';
  }
}

void printMove(Move move) {
  std::printf("%c%c%c%c", 'a' + (move & 7), '1' + ((move >> 3) & 7), 'a' + ((move >> 6) & 7),
              '1' + ((move >> 9) & 7));
}
