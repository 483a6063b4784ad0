#pragma once

#include <cstdint>

// The pawn-structure scores of a search, keyed by the pawns' hash: one table
// per search thread, made at the search's start and dropped at its end.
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

// Returns false when the entries cannot be allocated.
[[nodiscard]] bool initializePawnTable(PawnTable& table);
void destroyPawnTable(PawnTable& table);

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
