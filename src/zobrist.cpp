#include "zobrist.h"

#include "board.h"

KeyTable ZobristKeys{};
KeyTable PawnKeys{};
int INITIALIZED_ZOBRIST = 0;

namespace {

// A linear congruential generator with the constants and output of the
// classic Windows C runtime: the keys are the same on every platform.
std::uint32_t generatorState = 0;

void seedGenerator(std::uint32_t seed) { generatorState = seed; }

int nextRandom() {
  generatorState = generatorState * 214013u + 2531011u;
  return static_cast<int>((generatorState >> 16) & 0x7FFF);
}

}  // namespace

std::uint64_t genRandomBitstring() {
  std::uint64_t key = 0;
  for (int i = 0; i < 64; i++)
    key ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(nextRandom())) << i;
  return key;
}

void initializeZobrist() {
  if (INITIALIZED_ZOBRIST) return;
  seedGenerator(0);
  ZobristKeys = {};
  PawnKeys = {};
  for (int type = PAWN; type <= KING; type++) {
    for (int square = 0; square < 64; square++) {
      ZobristKeys[makePiece(type, WHITE)][square] = genRandomBitstring();
      ZobristKeys[makePiece(type, BLACK)][square] = genRandomBitstring();
    }
  }
  PawnKeys[makePiece(PAWN, WHITE)] = ZobristKeys[makePiece(PAWN, WHITE)];
  PawnKeys[makePiece(PAWN, BLACK)] = ZobristKeys[makePiece(PAWN, BLACK)];
  INITIALIZED_ZOBRIST = 1;
}
