#pragma once

#include <array>
#include <cstdint>

// What the placement alone decides of a position's score, kept by the key of
// its placement: a position met again, or the same placement with the other
// side to move (after a null move), skips the piece and pawn terms. The side
// to move, the castling terms and the blend are added on every use, so an
// entry serves either side and any rights. One cache per search thread.
struct EvalEntry {
  std::uint64_t key;  // the position's hash (placement only)
  std::int16_t opening;
  std::int16_t endgame;
  std::int16_t scaledPhase;
  std::int16_t unused;
};
static_assert(sizeof(EvalEntry) == 16);

inline constexpr int EVAL_CACHE_ENTRIES = 1 << 14;

struct EvalCache {
  std::array<EvalEntry, EVAL_CACHE_ENTRIES> entries{};
};

[[nodiscard]] inline EvalEntry& evalCacheSlot(EvalCache& cache, std::uint64_t key) {
  return cache.entries[key & (EVAL_CACHE_ENTRIES - 1)];
}
