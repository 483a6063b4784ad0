/*
 * Declares two 32 by 64 score tables and builds a square flip at compile time.
 */
#pragma once

#include <array>

using ScoreTable = std::array<std::array<int, 64>, 32>;

extern ScoreTable PSQTopening;
extern ScoreTable PSQTendgame;
extern int INITIALIZED_PSQT;

// Square mirrored across the board's middle (s ^ 56).
inline constexpr std::array<int, 64> InversionTable = [] {
  std::array<int, 64> table{};
  // Flips the rank and keeps the file: 12 becomes 52.
  for (int s = 0; s < 64; s++) table[s] = s ^ 56;
  return table;
}();

void initializePSQT();
