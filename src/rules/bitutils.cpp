/*
 * Holds the compile-time 16-bit count table and lists a bitboard's set bits.
 */
#include "rules/bitutils.h"

constexpr std::array<int, 65536> BitCounts = [] {
  std::array<int, 65536> counts{};
  // The half is smaller, so its count is ready: counts[6] = counts[3] + 0 = 2.
  for (int i = 1; i < 65536; i++) counts[i] = counts[i >> 1] + (i & 1);
  return counts;
}();

static_assert(LsbLookupTable[0] == 0 && LsbLookupTable[1] == 47 && LsbLookupTable[7] == 60 &&
              LsbLookupTable[63] == 63);

void getSetBits(Bitboard b, int* out) {
  int n = 0;
  while (b) {
    const Square square = getLsbIndex(b);
    out[n++] = square;
    b ^= squareBit(square);
  }
  out[n] = -1;
}
