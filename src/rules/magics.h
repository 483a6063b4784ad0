/*
 * Declares the attack tables and finds a slider's attacks with one multiplication and one table
 * read. The occupancy is masked to the squares that matter, multiplied by the square's magic and
 * shifted down to an index within that square's block.
 */
#pragma once

#include <array>
#include <cstdint>

#include "rules/bitboards.h"
#include "rules/types.h"

// Four corners of 4096 entries, 24 other edge squares of 2048 and 36 inner squares of 1024.
inline constexpr int ROOK_DATABASE_SIZE = 102400;
inline constexpr int BISHOP_DATABASE_SIZE = 5248;

// Every table here is built at compile time: the program builds nothing at start.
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
// The sliders' attack sets, each square's block indexed as below.
extern const std::array<Bitboard, ROOK_DATABASE_SIZE> MoveDatabaseRook;
extern const std::array<Bitboard, BISHOP_DATABASE_SIZE> MoveDatabaseBishop;

// The set includes the first blocker of either colour, so callers mask out their own pieces. For
// a1 with a piece on a3, the index is 34 and the set is a2, a3 and b1 to h1.
[[nodiscard]] inline Bitboard getRookAttacks(Square square, Bitboard occupancy) {
  return MoveDatabaseRook[MagicRookIndexes[square] +
                          (((occupancy & OccupancyMaskRook[square]) * MagicNumberRook[square]) >>
                           MagicShiftsRook[square])];
}

[[nodiscard]] inline Bitboard getBishopAttacks(Square square, Bitboard occupancy) {
  return MoveDatabaseBishop[MagicBishopIndexes[square] +
                            (((occupancy & OccupancyMaskBishop[square]) * MagicNumberBishop[square]) >>
                             MagicShiftsBishop[square])];
}
