/*
 * Gives storage to the tables that getRookAttacks and getBishopAttacks index: a mask, multiplier,
 * shift and offset for each square, and one database pointer for each slider.
 */
#include "magics.h"
std::array<Bitboard, 64> KnightMap{};
std::array<Bitboard, 64> KingMap{};
std::array<Bitboard, 64> OccupancyMaskRook{};
std::array<Bitboard, 64> OccupancyMaskBishop{};
const std::array<Bitboard, 64> MagicNumberRook{};
const std::array<Bitboard, 64> MagicNumberBishop{};
const std::array<int, 64> MagicShiftsRook{};
const std::array<int, 64> MagicShiftsBishop{};
const std::array<int, 64> MagicRookIndexes{};
const std::array<int, 64> MagicBishopIndexes{};
Bitboard* MoveDatabaseRook = nullptr;
Bitboard* MoveDatabaseBishop = nullptr;
int INITIALIZED_MAGICS = 0;
void initalizeMagics() {}
