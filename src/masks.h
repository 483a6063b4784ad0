/*
 * Declares mask tables shared between source files, indexed by square, by side, or by side and
 * then square.
 */
#pragma once

#include <array>

#include "bitboards.h"

extern std::array<Bitboard, 64> IsolatedPawnMasks;
extern std::array<std::array<Bitboard, 64>, 2> PassedPawnMasks;
extern std::array<std::array<Bitboard, 64>, 2> OutpostSquareMasks;
extern std::array<Bitboard, 2> OutpostRanks;
extern std::array<std::array<Bitboard, 64>, 2> PawnConnectedMasks;
extern int INITIALIZED_MASKS;

void initializeMasks();
