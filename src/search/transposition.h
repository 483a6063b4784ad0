#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rules/types.h"

// The default table: 2^22 buckets, 128 MiB.
inline constexpr int TABLE_KEY_SIZE = 22;
inline constexpr std::size_t TABLE_DEFAULT_MIB = 128;
inline constexpr std::size_t TABLE_MIN_MIB = 1;
// The most a build can hold: 64 GiB (2^31 buckets, as far as the bucket count
// reaches) on 64-bit builds; 2 GiB, half the address space, on 32-bit ones;
// 128 MiB in WebAssembly, whose memory is fixed at start.
#if defined(__EMSCRIPTEN__)
inline constexpr std::size_t TABLE_MAX_MIB = 128;
#else
inline constexpr std::size_t TABLE_MAX_MIB = sizeof(void*) >= 8 ? 65536 : 2048;
#endif

struct TranspositionEntry {
  std::uint8_t depth;
  std::uint8_t flags;  // bit 0 turn, bits 1-2 bound, bits 3-7 age
  std::int16_t value;
  std::uint16_t bestMove;
  std::uint16_t hashHigh;

  [[nodiscard]] int turn() const { return flags & 1; }
  [[nodiscard]] Bound bound() const { return static_cast<Bound>((flags >> 1) & 3); }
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
  // Slots filled since the table was emptied, as of the last search's end:
  // each search thread counts its own and they are added here afterwards, so
  // that no two threads write one counter beside the fields every probe reads.
  std::uint64_t used;
};

extern TranspositionTable Table;

// Establishes the table with 2^size buckets, or only advances the generation
// when it already has that size. Every page of a new array is written once
// here, so that no search meets a first-touch fault. Returns false when the
// array cannot be allocated: the table keeps its old size, emptied (the old
// array makes room for a last try).
[[nodiscard]] bool initializeTranspositionTable(TranspositionTable& table, int size);
// log2 of the bucket count of a table of mib MiB: the most 32-byte buckets,
// a power of two, that fit in it (-1 outside TABLE_MIN_MIB..TABLE_MAX_MIB).
[[nodiscard]] int tableKeySizeForMib(std::size_t mib);
// Establishes the table at mib MiB as above (an empty table of
// tableKeySizeForMib(mib)), or leaves it as it is when it has that size
// already. Returns false for a size out of range or that cannot be allocated.
[[nodiscard]] bool resizeTranspositionTable(TranspositionTable& table, std::size_t mib);
// The size of the table's array in MiB (0 without one).
[[nodiscard]] std::size_t transpositionTableMib(const TranspositionTable& table);
// Starts a search: advances the generation, after establishing the default
// size when the table has no array. Returns false when that cannot be allocated.
[[nodiscard]] bool ageTranspositionTable(TranspositionTable& table);
void destroyTranspositionTable(TranspositionTable& table);
void clearTranspositionTable(TranspositionTable& table);
[[nodiscard]] TranspositionEntry* getTranspositionEntry(TranspositionTable& table, std::uint64_t hash,
                                                        int turn);
// Returns true when the entry took an empty slot (the caller counts the fills).
bool storeTranspositionEntry(TranspositionTable& table, int depth, int turn, Bound bound, int value,
                             Move bestMove, std::uint64_t hash);
// Per mille of the table's slots filled, given the count of filled slots.
[[nodiscard]] int tableHashfull(const TranspositionTable& table, std::uint64_t used);
void dumpTranspositionTable(const TranspositionTable& table);
