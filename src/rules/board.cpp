/*
 * Prints a position as a text diagram from the mailbox alone, White's pieces starred and Black's
 * in lower case.
 */
#include "rules/board.h"

#include <cstdio>

void printBoard(const Board& board) {
  static constexpr const char* Letters = "PNBRQK";
  // Rank 8 goes first, which puts White at the bottom.
  for (int rank = 7; rank >= 0; rank--) {
    std::printf("\n     |----|----|----|----|----|----|----|----|\n");
    std::printf("    %d", rank + 1);
    for (int file = 0; file < 8; file++) {
      const Piece piece = board.mailbox[makeSquare(file, rank)];
      // Colour is tested first because EMPTY's type, 6, would index the string's closing null.
      if (pieceColour(piece) == WHITE)
        std::printf("| *%c ", Letters[pieceType(piece)]);
      else if (pieceColour(piece) == BLACK)
        std::printf("|  %c ", Letters[pieceType(piece)] + ('a' - 'A'));
      else
        std::printf("|    ");
    }
    std::printf("|");
  }
  std::printf("\n     |----|----|----|----|----|----|----|----|");
  std::printf("\n        A    B    C    D    E    F    G    H\n");
}
