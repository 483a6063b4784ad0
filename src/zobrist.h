#pragma once

#include <array>
#include <cstdint>

using KeyTable = std::array<std::array<std::uint64_t, 64>, 32>;

extern KeyTable ZobristKeys;
extern KeyTable PawnKeys;
extern int INITIALIZED_ZOBRIST;

void initializeZobrist();

// Next key from the engine's own generator, so every platform draws the same keys.
[[nodiscard]] std::uint64_t genRandomBitstring();
