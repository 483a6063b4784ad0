/*
 * Sets of squares as 64-bit masks, where the square at file f and rank r, both from 0, is bit 8 *
 * r + f. The slider tables are filled at compile time by walking file and rank steps outward from
 * each square to the board's edge. They know nothing of the pieces standing on a board, so
 * blockers are left to the reader of a table.
 */
#pragma once

#include <array>
#include <cstdint>

#include "rules/types.h"

using Bitboard = std::uint64_t;

inline constexpr std::array<Bitboard, 8> RANKS = {
    0xFFull,         0xFF00ull,         0xFF0000ull,         0xFF000000ull,
    0xFF00000000ull, 0xFF0000000000ull, 0xFF000000000000ull, 0xFF00000000000000ull};

inline constexpr std::array<Bitboard, 8> FILES = {
    0x0101010101010101ull, 0x0202020202020202ull, 0x0404040404040404ull, 0x0808080808080808ull,
    0x1010101010101010ull, 0x2020202020202020ull, 0x4040404040404040ull, 0x8080808080808080ull};

// Clears what wraps when a set is shifted one file up: h1 (bit 7) would land on a2 (bit 8).
inline constexpr Bitboard NOT_FILE_A = 0xFEFEFEFEFEFEFEFEull;
inline constexpr Bitboard NOT_FILE_H = 0x7F7F7F7F7F7F7F7Full;
inline constexpr Bitboard RANK_1 = 0xFFull;
inline constexpr Bitboard RANK_3 = 0xFF0000ull;
inline constexpr Bitboard RANK_6 = 0xFF0000000000ull;
inline constexpr Bitboard RANK_8 = 0xFF00000000000000ull;

// square must be 0 to 63; a shift by a negative count or by 64 and more is undefined.
[[nodiscard]] constexpr Bitboard squareBit(Square square) { return Bitboard{1} << square; }

namespace detail {
// Squares a slider on square reaches on an empty board along the given steps.
constexpr Bitboard emptyBoardRays(int square, const int (&steps)[4][2]) {
  Bitboard rays = 0;
  for (const auto& step : steps) {
    int file = (square & 7) + step[0];
    int rank = (square >> 3) + step[1];
    // File and rank are bounded apart, so a ray ends at the edge instead of wrapping: from h1,
    // step {1, 0} gives file 8 and adds nothing.
    for (; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += step[0], rank += step[1])
      rays |= squareBit(makeSquare(file, rank));
  }
  return rays;
}
inline constexpr int DIAGONAL_STEPS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
inline constexpr int STRAIGHT_STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
}  // namespace detail

inline constexpr std::array<Bitboard, 64> BishopRays = [] {
  std::array<Bitboard, 64> rays{};
  for (int s = 0; s < 64; s++) rays[s] = detail::emptyBoardRays(s, detail::DIAGONAL_STEPS);
  return rays;
}();

inline constexpr std::array<Bitboard, 64> RookRays = [] {
  std::array<Bitboard, 64> rays{};
  for (int s = 0; s < 64; s++) rays[s] = detail::emptyBoardRays(s, detail::STRAIGHT_STEPS);
  return rays;
}();

// [a][b]: the squares strictly between a and b when they share a line, else 0.
inline constexpr std::array<std::array<Bitboard, 64>, 64> BetweenSquares = [] {
  std::array<std::array<Bitboard, 64>, 64> table{};
  constexpr int steps[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int from = 0; from < 64; from++) {
    for (const auto& step : steps) {
      Bitboard between = 0;
      int file = (from & 7) + step[0];
      int rank = (from >> 3) + step[1];
      for (; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += step[0], rank += step[1]) {
        // Stored before this square joins the set, which keeps both ends out: from a1 along the
        // rank, b1 gets 0, c1 gets b1, d1 gets b1 and c1.
        table[from][rank * 8 + file] = between;
        between |= squareBit(makeSquare(file, rank));
      }
    }
  }
  return table;
}();
