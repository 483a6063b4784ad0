#pragma once

#include <array>
#include <cstdint>

using KeyTable = std::array<std::array<std::uint64_t, 64>, 32>;

// [piece code][square], built at compile time; the EMPTY row is zero.
// PawnKeys holds only the pawns' rows, for the pawn-structure key.
extern const KeyTable ZobristKeys;
extern const KeyTable PawnKeys;
