/*
 * Spells out packed moves, whose low 12 bits are four 3-bit fields: from file, from rank, to file,
 * to rank.
 */
#include "notation.h"

#include <cstdio>

void moveToString(char* out, Move move) {
  // Move bits 1804 give e2e4: the fields are 4, 1, 4 and 3.
  out[0] = static_cast<char>('a' + (move & 7));
  out[1] = static_cast<char>('1' + ((move >> 3) & 7));
  out[2] = static_cast<char>('a' + ((move >> 6) & 7));
  out[3] = static_cast<char>('1' + ((move >> 9) & 7));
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
