#pragma once

#include <array>
#include <cstdint>

#include "bitboards.h"

// Built at compile time.
extern const std::array<Bitboard, 64> KnightMap;
extern const std::array<Bitboard, 64> KingMap;
extern const std::array<Bitboard, 64> OccupancyMaskRook;
extern const std::array<Bitboard, 64> OccupancyMaskBishop;
extern const std::array<Bitboard, 64> MagicNumberRook;
extern const std::array<Bitboard, 64> MagicNumberBishop;
extern const std::array<int, 64> MagicShiftsRook;
extern const std::array<int, 64> MagicShiftsBishop;
extern const std::array<int, 64> MagicRookIndexes;
extern const std::array<int, 64> MagicBishopIndexes;
// The sliders' attack databases: the one table built at run time, by
// initializeMagics, which main (and every other entry: the web build's, the
// fuzzer's, the test runner's) calls once before any board is set up.
extern Bitboard* MoveDatabaseRook;
extern Bitboard* MoveDatabaseBishop;

inline constexpr int ROOK_DATABASE_SIZE = 102400;
inline constexpr int BISHOP_DATABASE_SIZE = 5248;

void initializeMagics();

[[nodiscard]] inline Bitboard getRookAttacks(int square, Bitboard occupancy) {
  return MoveDatabaseRook[MagicRookIndexes[square] +
                          (((occupancy & OccupancyMaskRook[square]) * MagicNumberRook[square]) >>
                           MagicShiftsRook[square])];
}

[[nodiscard]] inline Bitboard getBishopAttacks(int square, Bitboard occupancy) {
  return MoveDatabaseBishop[MagicBishopIndexes[square] +
                            (((occupancy & OccupancyMaskBishop[square]) * MagicNumberBishop[square]) >>
                             MagicShiftsBishop[square])];
}
