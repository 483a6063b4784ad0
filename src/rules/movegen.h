#pragma once

#include "rules/bitutils.h"
#include "rules/board.h"

// Append to moves[count...]; the caller provides MAX_MOVES entries and sets
// count to 0. Generation stops short rather than overflow the list, which only
// positions with far more pieces than chess allows can reach.
void genAllMoves(const Board& board, Move* moves, int& count);
void genAllNonQuiet(const Board& board, Move* moves, int& count);

// colour names the defender: is square attacked by the other side?
[[nodiscard]] bool squareIsAttacked(const Board& board, Colour colour, Square square);
[[nodiscard]] bool inCheck(const Board& board, Colour colour);

// Whether move (generated for board) leaves the mover's king unattacked; the
// board is left as it was. The one legal-move test outside the search's and
// perft's own loops, which keep the made move.
[[nodiscard]] bool isLegal(Board& board, Move move);
// Appends the legal moves in generation order; the caller provides MAX_MOVES
// entries and sets count to 0.
void genLegalMoves(Board& board, Move* moves, int& count);
// Whether the side to move has a legal move; the board is left as it was.
[[nodiscard]] bool hasLegalMove(Board& board);

// The king on square with side's pieces that stand alone between it and an
// enemy slider: the squares a move of side must start from to be able to
// leave the king attacked, when it is not in check now. En passant also
// empties the captured pawn's square, so it is always tested.
[[nodiscard]] inline Bitboard pinnedAndKing(const Board& board, Colour side, Square square) {
  const auto& types = board.typeBitboards;
  const Bitboard enemy = board.colourBitboards[!side];
  const Bitboard occupied = enemy | board.colourBitboards[side];
  Bitboard snipers = (BishopRays[square] & enemy & (types[BISHOP] | types[QUEEN])) |
                     (RookRays[square] & enemy & (types[ROOK] | types[QUEEN]));
  Bitboard exposing = squareBit(square);
  for (; snipers; snipers &= snipers - 1) {
    const Bitboard between = BetweenSquares[square][getLsbIndex(snipers)] & occupied;
    // A lone enemy piece there is harmless: no move of side starts on it.
    if (between && !(between & (between - 1))) exposing |= between;
  }
  return exposing;
}

// As pinnedAndKing, or every square when side's king is in check or missing.
[[nodiscard]] inline Bitboard exposingSquares(const Board& board, Colour side) {
  const Bitboard king = board.typeBitboards[KING] & board.colourBitboards[side];
  if (!king) return ~Bitboard{0};
  const Square square = getLsbIndex(king);
  if (squareIsAttacked(board, side, square)) return ~Bitboard{0};
  return pinnedAndKing(board, side, square);
}

// Whether a move needs the check test after it is made; see exposingSquares.
[[nodiscard]] inline bool mayExposeKing(Move move, Bitboard exposing) {
  return ((exposing >> moveFrom(move)) & 1) != 0 || moveKind(move) == MOVE_ENPASSANT;
}
