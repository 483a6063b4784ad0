/*
 * Keeps search results in one power-of-two array of four-slot buckets, which probes and stores
 * index with the low bits of the position's hash. A search is expected to begin with
 * ageTranspositionTable, which makes sure there is an array and moves the generation on; probes
 * and stores use the array without a null check. The generation stamped into each entry links the
 * two paths: a probe renews it, and a store into a full bucket gives up entries with another
 * generation first.
 */
#include "search/transposition.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "platform/memory.h"

TranspositionTable Table{};

bool initializeTranspositionTable(TranspositionTable& table, int size) {
  if (size == table.keySize && table.buckets != nullptr) {
    // The age has five bits in an entry's flags, so the generation wraps from 31 to 0.
    table.generation = static_cast<std::uint8_t>((table.generation + 1) & 31);
    return true;
  }
  // 2^31 is the largest power of two numBuckets can hold; 2^32 would become 0.
  if (size < 0 || size > 31) return false;
  const std::size_t count = std::size_t{1} << size;
  const std::size_t bytes = count * sizeof(TranspositionBucket);
  // With a 32-bit size_t, size 27 gives 2^27 * 32 = 2^32, which wraps to 0, and 0 / 32 no longer
  // equals the count.
  if (bytes / sizeof(TranspositionBucket) != count) return false;  // beyond a 32-bit address space
  // The new array comes first, so that a failure keeps the old one; where
  // both do not fit at once, the old one makes room and, failing that, comes back.
  void* block = allocateZeroed(bytes);
  if (block == nullptr && table.buckets != nullptr) {
    // Saved first, because destroying the table sets keySize to 0. The nested call below cannot
    // enter this branch again, as buckets is null by then.
    const int oldSize = table.keySize;
    destroyTranspositionTable(table);
    block = allocateZeroed(bytes);
    if (block == nullptr) {
      (void)initializeTranspositionTable(table, oldSize);
      return false;
    }
  }
  if (block == nullptr) return false;
  // Must come before the fields are set: it releases the array they still describe, and resets
  // generation and used for the empty one.
  destroyTranspositionTable(table);
  touchPages(block, bytes);
  table.buckets = static_cast<TranspositionBucket*>(block);
  table.numBuckets = static_cast<std::uint32_t>(count);
  table.keySize = size;
  return true;
}

int tableKeySizeForMib(std::size_t mib) {
  if (mib < TABLE_MIN_MIB || mib > TABLE_MAX_MIB) return -1;
  // A MiB holds 2^15 buckets; the size rounds down to a power of two.
  int log = 0;
  while ((mib >> (log + 1)) != 0) log++;
  // For 100 MiB, 100 >> 6 is 1 and 100 >> 7 is 0, so log is 6 and the result 21: 2^21 buckets, or
  // 64 MiB.
  return 15 + log;
}

bool resizeTranspositionTable(TranspositionTable& table, std::size_t mib) {
  const int size = tableKeySizeForMib(mib);
  if (size < 0) return false;
  // Returning here keeps the generation as it is, which initializeTranspositionTable would
  // advance.
  if (size == table.keySize && table.buckets != nullptr) return true;
  return initializeTranspositionTable(table, size);
}

std::size_t transpositionTableMib(const TranspositionTable& table) {
  return std::size_t{table.numBuckets} * sizeof(TranspositionBucket) >> 20;
}

bool ageTranspositionTable(TranspositionTable& table) {
  if (table.buckets == nullptr && !initializeTranspositionTable(table, TABLE_KEY_SIZE)) return false;
  table.generation = static_cast<std::uint8_t>((table.generation + 1) & 31);
  return true;
}

void destroyTranspositionTable(TranspositionTable& table) {
  // The release needs the byte count, so numBuckets is cleared only afterwards.
  releaseZeroed(table.buckets, std::size_t{table.numBuckets} * sizeof(TranspositionBucket));
  table.buckets = nullptr;
  table.numBuckets = 0;
  table.keySize = 0;
  table.generation = 0;
  table.used = 0;
}

void clearTranspositionTable(TranspositionTable& table) {
  table.generation = 0;
  table.used = 0;
  if (table.buckets != nullptr) {
    zeroLarge(table.buckets, std::size_t{table.numBuckets} * sizeof(TranspositionBucket));
  }
}

// The pointer leads into the table itself, so it must not be used after a resize or destroy.
TranspositionEntry* getTranspositionEntry(TranspositionTable& table, std::uint64_t hash, int turn) {
  TranspositionBucket& bucket = table.buckets[hash & (table.numBuckets - 1)];
  const auto high = static_cast<std::uint16_t>(hash >> 48);
  for (TranspositionEntry& entry : bucket.entries) {
    if (entry.hashHigh == high && entry.turn() == turn) {
      // Written only when it changes: a write to a line other threads read
      // takes it from their caches, and most hits find this search's age.
      const auto aged = static_cast<std::uint8_t>((entry.flags & 7) | (table.generation << 3));
      if (entry.flags != aged) entry.flags = aged;
      return &entry;
    }
  }
  return nullptr;
}

// A slot already holding this position is overwritten whatever its depth, best move included.
bool storeTranspositionEntry(TranspositionTable& table, int depth, int turn, Bound bound, int value,
                             Move bestMove, std::uint64_t hash) {
  TranspositionBucket& bucket = table.buckets[hash & (table.numBuckets - 1)];
  const auto high = static_cast<std::uint16_t>(hash >> 48);
  TranspositionEntry* slot = nullptr;
  bool filled = false;
  for (TranspositionEntry& entry : bucket.entries) {
    if (entry.bound() == Bound::None) {
      filled = true;
      slot = &entry;
      break;
    }
    if (entry.hashHigh == high && entry.turn() == turn) {
      slot = &entry;
      break;
    }
  }
  if (slot == nullptr) {
    // Prefer entries from earlier searches; among equals the shallowest,
    // and on equal depth the later slot.
    TranspositionEntry* stale = nullptr;
    TranspositionEntry* current = nullptr;
    for (TranspositionEntry& entry : bucket.entries) {
      // With depths 5, 3, 3, 8 all of this generation, the third slot goes; were the 8 from
      // another generation, it would go instead, despite its depth.
      TranspositionEntry*& pick = entry.age() != table.generation ? stale : current;
      if (pick == nullptr || entry.depth <= pick->depth) pick = &entry;
    }
    slot = stale != nullptr ? stale : current;
  }
  slot->depth = static_cast<std::uint8_t>(depth);
  slot->value = static_cast<std::int16_t>(value);
  slot->bestMove = bestMove;
  slot->hashHigh = high;
  // Turn 1, a bound numbered 2 and generation 3 give 1 + 4 + 24 = 29, which the entry's accessors
  // take apart again.
  slot->flags = static_cast<std::uint8_t>(turn + 2 * static_cast<int>(bound) + 8 * table.generation);
  return filled;
}

// A 1 MiB table has 32768 * 4 = 131072 slots, so 32768 used gives 250.
int tableHashfull(const TranspositionTable& table, std::uint64_t used) {
  const std::uint64_t slots = std::uint64_t{table.numBuckets} * 4;
  // Two threads filling one slot at once both count it.
  return slots == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(used * 1000 / slots, 1000));
}

void dumpTranspositionTable(const TranspositionTable& table) {
  int histogram[128][4] = {};
  for (std::uint32_t b = 0; b < table.numBuckets; b++) {
    for (const TranspositionEntry& entry : table.buckets[b].entries) {
      if (entry.depth < 128) histogram[entry.depth][static_cast<int>(entry.bound())]++;
    }
  }
  // This count is the stored one, not a sum of the histogram below, which leaves out depths from
  // 128 up.
  std::printf("USED %" PRIu64 " of %" PRIu64 "\n", table.used, std::uint64_t{table.numBuckets} * 4);
  std::printf("\n\n<-----------TRANSPOSITION TABLE---------->\n| Depth  |   PV    |    CUT    |   ALL   |\n");
  for (int depth = 0; depth < 128; depth++) {
    const int exact = histogram[depth][static_cast<int>(Bound::Exact)];
    const int lower = histogram[depth][static_cast<int>(Bound::Lower)];
    const int upper = histogram[depth][static_cast<int>(Bound::Upper)];
    if (exact || lower || upper) {
      std::printf("|%8d|%9d|%11d|%9d|\n", depth, exact, lower, upper);
    }
  }
  std::printf("\n\n");
  std::fflush(stdout);
}
