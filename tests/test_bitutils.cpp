/*
 * Checks the bit helpers against slow, obvious loops over all 64 squares. Lowest-bit lookup, bit
 * counting and the listing of set bits are each tried on hand-picked edge values and then on the
 * shared boards from sampleBoards. Tests that count bits call buildTables first, because the
 * BitCounts table is filled by board setup.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "src/rules/bitboards.h"
#include "src/rules/bitutils.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"

namespace {

// The board is thrown away; only the tables filled during setup matter.
void buildTables() {
  Board board{};
  initializeBoard(board, START_FEN);
}

// Random boards of every density, so that counts and lowest bits are tried
// well away from single-bit values.
std::vector<Bitboard> sampleBoards() {
  // The fixed seed gives the same boards on every run, so a failure can be repeated.
  std::mt19937_64 random(20240601);
  std::vector<Bitboard> boards = {0, ~0ull, 1, 1ull << 63, 0x18, 0x8000000000000001ull};
  for (int i = 0; i < 3000; i++) {
    Bitboard b = random();
    // Each extra AND halves the expected number of bits: about 32 for plain draws, 16 here and 4
    // on the next line.
    if (i % 3 == 1) b &= random();
    if (i % 3 == 2) b &= random() & random() & random();
    boards.push_back(b);
  }
  return boards;
}

}  // namespace

TEST(BitUtils, LsbOfEverySingleBit) {
  for (int i = 0; i < 64; i++) EXPECT_EQ(getLsbIndex(1ull << i), i);
  EXPECT_EQ(getLsbIndex(1), 0);
  EXPECT_EQ(getLsbIndex(1ull << 63), 63);
  EXPECT_EQ(getLsbIndex(0x18), 3);
}

TEST(BitUtils, LsbIgnoresTheHigherBits) {
  for (Bitboard b : sampleBoards()) {
    // Zero has no lowest bit, and the loop below would never find one.
    if (!b) continue;
    int lowest = 0;
    while (!(b & (1ull << lowest))) lowest++;
    ASSERT_EQ(getLsbIndex(b), lowest) << std::hex << b;
  }
}

// The table path serves compilers without a bit-scan builtin.
TEST(BitUtils, LsbByTableAgreesWithTheBuiltin) {
  for (int i = 0; i < 64; i++) ASSERT_EQ(lsbIndexByTable(1ull << i), i);
  for (Bitboard b : sampleBoards()) {
    if (b) {
      ASSERT_EQ(lsbIndexByTable(b), getLsbIndex(b)) << std::hex << b;
    }
  }
}

TEST(BitUtils, CountsAgreeEverywhere) {
  buildTables();
  EXPECT_EQ(countSetBits(0), 0);
  EXPECT_EQ(countSetBits(~0ull), 64);
  EXPECT_EQ(popcount(0), 0);
  EXPECT_EQ(popcount(~0ull), 64);
  EXPECT_EQ(countSetBits(0x8000000000000001ull), 2);
  for (Bitboard b : sampleBoards()) {
    int expected = 0;
    for (int i = 0; i < 64; i++) expected += (b >> i) & 1;
    ASSERT_EQ(countSetBits(b), expected) << std::hex << b;
    ASSERT_EQ(popcount(b), expected) << std::hex << b;
  }
}

TEST(BitUtils, BitCountsFilledBySetup) {
  buildTables();
  EXPECT_EQ(BitCounts[0], 0);
  EXPECT_EQ(BitCounts[0xFFFF], 16);
  // Covers every 16-bit index of the table.
  for (int i = 0; i < 65536; i++) ASSERT_EQ(BitCounts[i], countSetBits(i)) << i;
}

TEST(BitUtils, GetSetBitsListsAscendingThenMinusOne) {
  // Room for 64 indexes, the -1 terminator and one spare entry that shows an overrun.
  std::array<int, 66> out;
  out.fill(99);
  getSetBits(0, out.data());
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 99) << "nothing is written past the terminator";

  out.fill(99);
  // Bits 0 and 63 must give 0, 63, -1 and leave the 99 in out[3] untouched.
  getSetBits(1ull | (1ull << 63), out.data());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 63);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(out[3], 99);

  out.fill(99);
  getSetBits(~0ull, out.data());
  for (int i = 0; i < 64; i++) EXPECT_EQ(out[i], i);
  EXPECT_EQ(out[64], -1);
  EXPECT_EQ(out[65], 99);

  for (Bitboard b : sampleBoards()) {
    out.fill(99);
    getSetBits(b, out.data());
    int n = 0;
    for (int i = 0; i < 64; i++) {
      if (b & (1ull << i)) {
        ASSERT_EQ(out[n++], i);
      }
    }
    // After the loop n is the number of set bits, at most 64, so the terminator's place is inside
    // the array.
    ASSERT_EQ(out[n], -1);
  }
}
