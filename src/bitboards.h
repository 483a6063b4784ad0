/*
 * Gives compile-time masks for ranks, files and single squares. A square is 8 * rank + file, both
 * from zero, so a1 is bit 0 and h8 is bit 63.
 */
#pragma once

#include <array>
#include <cstdint>

using Bitboard = std::uint64_t;

inline constexpr std::array<Bitboard, 8> RANKS = {
    0xFFull,         0xFF00ull,         0xFF0000ull,         0xFF000000ull,
    0xFF00000000ull, 0xFF0000000000ull, 0xFF000000000000ull, 0xFF00000000000000ull};

inline constexpr std::array<Bitboard, 8> FILES = {
    0x0101010101010101ull, 0x0202020202020202ull, 0x0404040404040404ull, 0x0808080808080808ull,
    0x1010101010101010ull, 0x2020202020202020ull, 0x4040404040404040ull, 0x8080808080808080ull};

inline constexpr Bitboard NOT_FILE_A = 0xFEFEFEFEFEFEFEFEull;
inline constexpr Bitboard NOT_FILE_H = 0x7F7F7F7F7F7F7F7Full;
inline constexpr Bitboard RANK_1 = 0xFFull;
inline constexpr Bitboard RANK_3 = 0xFF0000ull;
inline constexpr Bitboard RANK_6 = 0xFF0000000000ull;
inline constexpr Bitboard RANK_8 = 0xFF00000000000000ull;

/* The square must be 0 to 63, as a longer shift is undefined. */
[[nodiscard]] constexpr Bitboard squareBit(int square) { return Bitboard{1} << square; }
