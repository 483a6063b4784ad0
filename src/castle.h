#pragma once

#include <array>

inline constexpr std::array<int, 64> CastleMask = [] {
  std::array<int, 64> mask{};
  for (int& m : mask) m = 15;
  mask[0] = 13;
  mask[4] = 12;
  mask[7] = 14;
  mask[56] = 7;
  mask[60] = 3;
  mask[63] = 11;
  return mask;
}();

// Indexed by to - from + 2 of the king's move.
inline constexpr std::array<int, 8> RookFromLookupTable = {-4, 0, 0, 0, 3, 0, 0, 0};
inline constexpr std::array<int, 8> RookToLookupTable = {-1, 0, 0, 0, 1, 0, 0, 0};
