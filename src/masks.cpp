/*
 * Defines zeroed mask tables and a flag that makes every call of the initializer after the first
 * return at once.
 */
#include "masks.h"

std::array<Bitboard, 64> IsolatedPawnMasks{};
std::array<std::array<Bitboard, 64>, 2> PassedPawnMasks{};
std::array<std::array<Bitboard, 64>, 2> OutpostSquareMasks{};
std::array<Bitboard, 2> OutpostRanks{};
std::array<std::array<Bitboard, 64>, 2> PawnConnectedMasks{};
int INITALIZED_MASKS = 0;

void initalizeMasks() {
  if (INITALIZED_MASKS) return;
  // TODO: build the masks
  INITALIZED_MASKS = 1;
}
