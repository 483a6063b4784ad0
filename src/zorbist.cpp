#include "zorbist.h"

#include "board.h"

KeyTable ZorbistKeys{};
KeyTable PawnKeys{};
int INITALIZED_ZORBIST = 0;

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

void initalizeZorbist() {
  if (INITALIZED_ZORBIST) return;
  seedGenerator(0);
  ZorbistKeys = {};
  PawnKeys = {};
  for (int type = PAWN; type <= KING; type++) {
    for (int square = 0; square < 64; square++) {
      ZorbistKeys[makePiece(type, WHITE)][square] = genRandomBitstring();
      ZorbistKeys[makePiece(type, BLACK)][square] = genRandomBitstring();
    }
  }
  PawnKeys[makePiece(PAWN, WHITE)] = ZorbistKeys[makePiece(PAWN, WHITE)];
  PawnKeys[makePiece(PAWN, BLACK)] = ZorbistKeys[makePiece(PAWN, BLACK)];
  INITALIZED_ZORBIST = 1;
}
