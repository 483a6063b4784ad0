#pragma once

#include "bitutils.h"
#include "board.h"

inline constexpr int MAX_MOVES = 256;

// Append to moves[count...]; the caller provides MAX_MOVES entries and sets
// count to 0. Generation stops short rather than overflow the list, which only
// positions with far more pieces than chess allows can reach.
void genAllMoves(const Board& board, Move* moves, int& count);
void genAllNonQuiet(const Board& board, Move* moves, int& count);

// colour names the defender: is square attacked by the other side?
[[nodiscard]] int squareIsAttacked(const Board& board, int colour, int square);
[[nodiscard]] int isNotInCheck(const Board& board, int colour);

// Where a pseudo-legal move of side must start to be able to leave side's own
// king attacked: the king's square and the squares of side's pinned pieces,
// for a king not in check; every square when it is in check or missing. En
// passant also empties the captured pawn's square, so it is always tested.
[[nodiscard]] inline Bitboard exposingSquares(const Board& board, int side) {
  const Bitboard king = board.typeBitboards[KING] & board.colourBitboards[side];
  if (!king) return ~Bitboard{0};
  const int square = getLsbIndex(king);
  if (squareIsAttacked(board, side, square)) return ~Bitboard{0};
  const auto& types = board.typeBitboards;
  const Bitboard enemy = board.colourBitboards[!side];
  const Bitboard occupied = enemy | board.colourBitboards[side];
  Bitboard snipers = (BishopRays[square] & enemy & (types[BISHOP] | types[QUEEN])) |
                     (RookRays[square] & enemy & (types[ROOK] | types[QUEEN]));
  Bitboard exposing = king;
  for (; snipers; snipers &= snipers - 1) {
    const Bitboard between = BetweenSquares[square][getLsbIndex(snipers)] & occupied;
    // A lone piece between them is pinned when it is side's own.
    if (between && !(between & (between - 1))) exposing |= between;
  }
  return exposing;
}

// Whether a move needs the check test after it is made; see exposingSquares.
[[nodiscard]] inline bool mayExposeKing(Move move, Bitboard exposing) {
  return ((exposing >> moveFrom(move)) & 1) != 0 || moveKind(move) == MOVE_ENPASSANT;
}
