#pragma once

#include <array>
#include <cstdint>

#include "rules/bitboards.h"
#include "rules/types.h"

namespace detail {
inline constexpr std::uint64_t DE_BRUIJN = 0x03F79D71B4CB0A89ull;

constexpr std::array<int, 64> makeLsbTable() {
  std::array<int, 64> table{};
  for (int i = 0; i < 64; i++) {
    std::uint64_t lowBits = (i == 63) ? ~0ull : ((1ull << (i + 1)) - 1);
    table[(lowBits * DE_BRUIJN) >> 58] = i;
  }
  return table;
}
}  // namespace detail

inline constexpr std::array<int, 64> LsbLookupTable = detail::makeLsbTable();

// The lowest set bit's index without a processor instruction; b is not 0.
[[nodiscard]] constexpr int lsbIndexByTable(Bitboard b) {
  return LsbLookupTable[((b ^ (b - 1)) * detail::DE_BRUIJN) >> 58];
}

// The set bits of every 16-bit number, for processors without a
// population-count instruction; built at compile time.
extern const std::array<int, 65536> BitCounts;

[[nodiscard]] inline Square getLsbIndex(Bitboard b) {
#if defined(__GNUC__)
  return static_cast<Square>(__builtin_ctzll(b));
#else
  return static_cast<Square>(lsbIndexByTable(b));
#endif
}

[[nodiscard]] constexpr int countSetBits(Bitboard b) {
  int count = 0;
  while (b) {
    count++;
    b &= b - 1;
  }
  return count;
}

// Writes the indexes of b's set bits in ascending order, then -1; out needs
// room for popcount(b) + 1 ints.
void getSetBits(Bitboard b, int* out);

// WebAssembly has the instruction everywhere (i64.popcnt): the table's four
// loads cost more, and its 256 KiB would be three fifths of the engine's file.
[[nodiscard]] inline int popcount(Bitboard b) {
#if defined(__POPCNT__) || defined(__wasm__)
  return __builtin_popcountll(b);
#else
  return BitCounts[b & 0xFFFF] + BitCounts[(b >> 16) & 0xFFFF] + BitCounts[(b >> 32) & 0xFFFF] +
         BitCounts[b >> 48];
#endif
}
