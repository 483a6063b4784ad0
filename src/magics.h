#pragma once

#include <array>
#include <cstdint>

#include "bitboards.h"

extern std::array<Bitboard, 64> KnightMap;
extern std::array<Bitboard, 64> KingMap;
extern std::array<Bitboard, 64> OccupancyMaskRook;
extern std::array<Bitboard, 64> OccupancyMaskBishop;
extern const std::array<Bitboard, 64> MagicNumberRook;
extern const std::array<Bitboard, 64> MagicNumberBishop;
extern const std::array<int, 64> MagicShiftsRook;
extern const std::array<int, 64> MagicShiftsBishop;
extern const std::array<int, 64> MagicRookIndexes;
extern const std::array<int, 64> MagicBishopIndexes;
extern Bitboard* MoveDatabaseRook;
extern Bitboard* MoveDatabaseBishop;
extern int INITIALIZED_MAGICS;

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
