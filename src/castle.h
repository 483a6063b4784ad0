#pragma once

#include <array>

#include "types.h"

// The rights a move from or to each square keeps: a king's or rook's home
// square takes the rights that piece stands for.
inline constexpr std::array<int, 64> CastleMask = [] {
  std::array<int, 64> mask{};
  for (int& m : mask) m = ALL_CASTLING;
  mask[A1] = ALL_CASTLING & ~WHITE_QUEENSIDE;
  mask[E1] = ALL_CASTLING & ~WHITE_CASTLING;
  mask[H1] = ALL_CASTLING & ~WHITE_KINGSIDE;
  mask[A8] = ALL_CASTLING & ~BLACK_QUEENSIDE;
  mask[E8] = ALL_CASTLING & ~BLACK_CASTLING;
  mask[H8] = ALL_CASTLING & ~BLACK_KINGSIDE;
  return mask;
}();

// Indexed by to - from + 2 of the king's move.
inline constexpr std::array<int, 8> RookFromLookupTable = {-4, 0, 0, 0, 3, 0, 0, 0};
inline constexpr std::array<int, 8> RookToLookupTable = {-1, 0, 0, 0, 1, 0, 0, 0};
