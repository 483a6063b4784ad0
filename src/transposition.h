/*
 * Keeps two hash caches: searched positions in buckets of four, and pawn scores with one slot per
 * index. The low bits of a position's hash choose its bucket, and the top 16 bits with the side to
 * move tell its entries apart. Both arrays must be allocated before a probe or store, which index
 * them without a null check.
 */
#pragma once

#include <array>
#include <cstdint>

#include "board.h"

// Kinds start at 1 because kind 0 marks an empty slot.
inline constexpr int PVNODE = 1;
inline constexpr int CUTNODE = 2;
inline constexpr int ALLNODE = 3;

// 2^22 buckets of 32 bytes take 128 MiB.
inline constexpr int TABLE_KEY_SIZE = 22;

struct TranspositionEntry {
  std::uint8_t depth;
  // Turn 1, kind 2 and generation 3 pack to 1 + 4 + 24 = 29.
  std::uint8_t flags;  // bit 0 turn, bits 1-2 kind, bits 3-7 age
  std::int16_t value;
  std::uint16_t bestMove;
  std::uint16_t hashHigh;

  [[nodiscard]] int turn() const { return flags & 1; }
  [[nodiscard]] int kind() const { return (flags >> 1) & 3; }
  [[nodiscard]] int age() const { return flags >> 3; }
};

struct TranspositionBucket {
  std::array<TranspositionEntry, 4> entries;
};

static_assert(sizeof(TranspositionEntry) == 8);
static_assert(sizeof(TranspositionBucket) == 32);

struct TranspositionTable {
  TranspositionBucket* buckets;
  std::uint32_t numBuckets;
  std::int32_t keySize;
  std::uint8_t generation;
  std::uint32_t used;
};

extern TranspositionTable Table;

// Establishes the table with 2^size buckets, or only advances the generation
// when it already has that size. Returns false when the array cannot be allocated.
[[nodiscard]] bool initalizeTranspositionTable(TranspositionTable& table, int size);
void destroyTranspositionTable(TranspositionTable& table);
void clearTranspositionTable(TranspositionTable& table);
// A hit also stamps the current generation on the entry, so replacement treats it as fresh.
[[nodiscard]] TranspositionEntry* getTranspositionEntry(TranspositionTable& table, std::uint64_t hash,
                                                        int turn);
void storeTranspositionEntry(TranspositionTable& table, int depth, int turn, int kind, int value,
                             Move bestMove, std::uint64_t hash);
void dumpTranspositionTable(const TranspositionTable& table);

struct PawnEntry {
  std::uint64_t pawnHash;
  std::int32_t opening;
  std::int32_t endgame;
};

static_assert(sizeof(PawnEntry) == 16);

inline constexpr int PAWN_TABLE_ENTRIES = 65536;

struct PawnTable {
  PawnEntry* entries;
};

extern PawnTable PTable;

// Returns false when the entries cannot be allocated.
[[nodiscard]] bool initalizePawnTable(PawnTable& table);
void destoryPawnTable(PawnTable& table);

// The top 16 bits pick one of 65536 slots; the full key is then compared, so another key in that
// slot gives null.
[[nodiscard]] inline PawnEntry* getPawnEntry(PawnTable& table, std::uint64_t pawnHash) {
  PawnEntry* entry = &table.entries[pawnHash >> 48];
  return entry->pawnHash == pawnHash ? entry : nullptr;
}

inline void storePawnEntry(PawnTable& table, std::uint64_t pawnHash, int opening, int endgame) {
  PawnEntry& entry = table.entries[pawnHash >> 48];
  entry.pawnHash = pawnHash;
  entry.opening = opening;
  entry.endgame = endgame;
}
