#pragma once

#include <array>

#include "rules/bitboards.h"

// The evaluation's pawn-structure and outpost masks, built at compile time.
extern const std::array<Bitboard, 64> IsolatedPawnMasks;
extern const std::array<std::array<Bitboard, 64>, 2> PassedPawnMasks;
extern const std::array<std::array<Bitboard, 64>, 2> OutpostSquareMasks;
extern const std::array<Bitboard, 2> OutpostRanks;
extern const std::array<std::array<Bitboard, 64>, 2> PawnConnectedMasks;
