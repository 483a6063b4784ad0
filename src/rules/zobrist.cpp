#include "rules/zobrist.h"

#include "rules/types.h"

namespace {

// A linear congruential generator with the constants and output of the
// classic Windows C runtime, seeded with 0: the keys are the same on every
// platform and every build.
struct KeyGenerator {
  std::uint32_t state = 0;

  constexpr int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }

  constexpr std::uint64_t key() {
    std::uint64_t key = 0;
    for (int i = 0; i < 64; i++) key ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(next())) << i;
    return key;
  }
};

constexpr KeyTable buildKeys() {
  KeyGenerator generator;
  KeyTable keys{};
  for (PieceType type = PAWN; type <= KING; ++type) {
    for (int square = 0; square < 64; square++) {
      keys[makePiece(type, WHITE)][square] = generator.key();
      keys[makePiece(type, BLACK)][square] = generator.key();
    }
  }
  return keys;
}

constexpr KeyTable buildPawnKeys(const KeyTable& keys) {
  KeyTable pawnKeys{};
  pawnKeys[makePiece(PAWN, WHITE)] = keys[makePiece(PAWN, WHITE)];
  pawnKeys[makePiece(PAWN, BLACK)] = keys[makePiece(PAWN, BLACK)];
  return pawnKeys;
}

}  // namespace

constexpr KeyTable ZobristKeys = buildKeys();
constexpr KeyTable PawnKeys = buildPawnKeys(ZobristKeys);
