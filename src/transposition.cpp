#include "transposition.h"

#include <cstdlib>

TranspositionTable Table{};
PawnTable PTable{};

bool initalizePawnTable(PawnTable& table) {
  table.entries = static_cast<PawnEntry*>(std::calloc(PAWN_TABLE_ENTRIES, sizeof(PawnEntry)));
  return table.entries != nullptr;
}

void destoryPawnTable(PawnTable& table) {
  std::free(table.entries);
  table.entries = nullptr;
}

// Provisional table management until the full table lands.
bool initalizeTranspositionTable(TranspositionTable& table, int size) {
  if (table.keySize == size) {
    table.generation = (table.generation + 1) & 31;
    return true;
  }
  std::free(table.buckets);
  table.buckets = static_cast<TranspositionBucket*>(std::calloc(std::size_t{1} << size, sizeof(TranspositionBucket)));
  if (!table.buckets) return false;
  table.numBuckets = 1u << size;
  table.keySize = size;
  table.generation = 0;
  table.used = 0;
  return true;
}

void destroyTranspositionTable(TranspositionTable& table) {
  std::free(table.buckets);
  table = {};
}

void clearTranspositionTable(TranspositionTable& table) {
  for (std::uint32_t i = 0; i < table.numBuckets; i++) table.buckets[i] = {};
  table.generation = 0;
  table.used = 0;
}
