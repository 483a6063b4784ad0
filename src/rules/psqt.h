#pragma once

#include <array>

using ScoreTable = std::array<std::array<int, 64>, 32>;

// [piece code][square]: material and placement, White positive; built at compile time.
extern const ScoreTable PSQTopening;
extern const ScoreTable PSQTendgame;

// Square mirrored across the board's middle (s ^ 56).
inline constexpr std::array<int, 64> InversionTable = [] {
  std::array<int, 64> table{};
  for (int s = 0; s < 64; s++) table[s] = s ^ 56;
  return table;
}();
