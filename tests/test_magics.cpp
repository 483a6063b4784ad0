/*
 * Checks the slider attack tables and the knight and king maps against slow walks over the board
 * done here with plain file and rank steps. The walkers for attacks and for masks share one ray
 * builder, and the tests compare their results with the looked-up values, next to listed constants
 * that do not depend on the walkers. Squares are numbered rank * 8 + file, so a1 is 0, d4 is 27
 * and h8 is 63. The lookups read prepared tables, which must be filled before the first test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "src/rules/bitutils.h"
#include "src/rules/board.h"
#include "src/rules/magics.h"
#include "tests/core_helpers.h"

namespace {

// File and rank are kept apart so that a step over the board's edge can be seen. As one square
// offset, a step right from h1 would land on a2.
struct Direction {
  int file, rank;
};
constexpr std::array<Direction, 4> ROOK_DIRECTIONS = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
constexpr std::array<Direction, 4> BISHOP_DIRECTIONS = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};

// The squares of each ray from square, outwards, in order.
std::vector<std::vector<int>> rays(int square, const std::array<Direction, 4>& directions) {
  std::vector<std::vector<int>> result;
  for (Direction d : directions) {
    std::vector<int> ray;
    // The walk starts one step away, so the square itself is never part of a ray.
    for (int f = (square & 7) + d.file, r = (square >> 3) + d.rank; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += d.file, r += d.rank)
      ray.push_back(r * 8 + f);
    // A ray that leaves the board at once is kept as an empty vector: a rook on a1 has two of
    // them.
    result.push_back(ray);
  }
  return result;
}

// Occupancy carries no colour, so the first occupied square of a ray counts as attacked whoever
// owns it.
Bitboard walkAttacks(int square, Bitboard occupancy, const std::array<Direction, 4>& directions) {
  Bitboard attacks = 0;
  for (const auto& ray : rays(square, directions)) {
    for (int s : ray) {
      attacks |= 1ull << s;
      // The test comes after the square is added; the other way round the blocker itself would be
      // missing from the set.
      if (occupancy & (1ull << s)) break;
    }
  }
  return attacks;
}

// The squares whose occupancy can change the attack set. The last square of a ray is left out,
// since nothing lies behind it to be hidden.
Bitboard walkMask(int square, const std::array<Direction, 4>& directions) {
  Bitboard mask = 0;
  // Written as i + 1 < size because size - 1 would wrap to a huge number on an empty ray.
  for (const auto& ray : rays(square, directions))
    for (std::size_t i = 0; i + 1 < ray.size(); i++) mask |= 1ull << ray[i];
  return mask;
}

// Jumps that leave the board are dropped one by one. A knight on a1 keeps c2 (10) and b3 (17),
// which gives 0x20400.
Bitboard leaperMap(int square, const std::vector<Direction>& jumps) {
  Bitboard map = 0;
  for (Direction d : jumps) {
    const int f = (square & 7) + d.file, r = (square >> 3) + d.rank;
    if (f >= 0 && f < 8 && r >= 0 && r < 8) map |= 1ull << (r * 8 + f);
  }
  return map;
}

Bitboard squares(std::initializer_list<int> list) {
  Bitboard b = 0;
  for (int s : list) b |= 1ull << s;
  return b;
}

}  // namespace

TEST(Magics, RookLookupEqualsRayWalkForEverySubsetOfEveryMask) {
  for (Square s = A1; s <= H8; ++s) {
    const Bitboard mask = OccupancyMaskRook[s];
    Bitboard subset = 0;
    do {
      ASSERT_EQ(getRookAttacks(s, subset), walkAttacks(s, subset, ROOK_DIRECTIONS))
          << "square " << int{s} << " occupancy " << std::hex << subset;
      // Steps to the next subset of mask and returns to 0 after the full mask. With mask 1010 in
      // binary the order is 0000, 0010, 1000, 1010, 0000. As 0 is both the first subset and the
      // end mark, the loop must test at its bottom.
      subset = (subset - mask) & mask;
    } while (subset);
  }
}

TEST(Magics, BishopLookupEqualsRayWalkForEverySubsetOfEveryMask) {
  for (Square s = A1; s <= H8; ++s) {
    const Bitboard mask = OccupancyMaskBishop[s];
    Bitboard subset = 0;
    do {
      ASSERT_EQ(getBishopAttacks(s, subset), walkAttacks(s, subset, BISHOP_DIRECTIONS))
          << "square " << int{s} << " occupancy " << std::hex << subset;
      subset = (subset - mask) & mask;
    } while (subset);
  }
}

TEST(Magics, LookupIgnoresSquaresOutsideTheMask) {
  std::mt19937_64 random(7);
  for (Square s = A1; s <= H8; ++s) {
    for (int i = 0; i < 100; i++) {
      // ANDing two random words leaves about a quarter of the squares set, so that rays of varied
      // length occur.
      Bitboard occupancy = random() & random();
      // The full board also sets the slider's own square and the ray ends, which the lookup has to
      // ignore.
      if (i == 0) occupancy = ~0ull;
      ASSERT_EQ(getRookAttacks(s, occupancy), walkAttacks(s, occupancy, ROOK_DIRECTIONS)) << int{s};
      ASSERT_EQ(getBishopAttacks(s, occupancy), walkAttacks(s, occupancy, BISHOP_DIRECTIONS)) << int{s};
    }
  }
}

TEST(Magics, ListedAttackSets) {
  EXPECT_EQ(getRookAttacks(A1, 0), 0x01010101010101FEull);
  // 7 and 56 are the far ends of both rays from a1, so the blockers change nothing against the
  // empty board.
  EXPECT_EQ(getRookAttacks(A1, squares({7, 56})), 0x01010101010101FEull);
  EXPECT_EQ(getRookAttacks(D4, squares({43, 29, 25, 11})), 0x0000080836080800ull);
  EXPECT_EQ(getBishopAttacks(D4, 0), 0x8041221400142241ull);
  EXPECT_EQ(getBishopAttacks(D4, squares({45, 18})), 0x0001221400142040ull);
  EXPECT_EQ(getRookAttacks(H8, 0), 0x7F80808080808080ull);
  EXPECT_EQ(getBishopAttacks(H8, 0), 0x0040201008040201ull);
  EXPECT_EQ(countSetBits(getRookAttacks(A1, 0)), 14);
  EXPECT_EQ(countSetBits(getBishopAttacks(D4, 0)), 13);
  // The blocker on 45 hides g7 and h8, and the one on 18 hides b2 and a1: 13 - 4 = 9.
  EXPECT_EQ(countSetBits(getBishopAttacks(D4, squares({45, 18}))), 9);
}

TEST(Magics, Masks) {
  EXPECT_EQ(OccupancyMaskRook[0], 0x000101010101017Eull);
  EXPECT_EQ(OccupancyMaskRook[4], 0x001010101010106Eull);
  EXPECT_EQ(OccupancyMaskRook[27], 0x0008080876080800ull);
  EXPECT_EQ(OccupancyMaskBishop[0], 0x0040201008040200ull);
  // a1 and h8 share the long diagonal, and without its two ends the same six squares b2 to g7
  // remain.
  EXPECT_EQ(OccupancyMaskBishop[63], 0x0040201008040200ull);
  EXPECT_EQ(OccupancyMaskBishop[4], 0x0000000002442800ull);
  EXPECT_EQ(OccupancyMaskBishop[27], 0x0040221400142200ull);
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(OccupancyMaskRook[s], walkMask(s, ROOK_DIRECTIONS)) << s;
    EXPECT_EQ(OccupancyMaskBishop[s], walkMask(s, BISHOP_DIRECTIONS)) << s;
  }
}

TEST(Magics, ShiftsAndOffsets) {
  int rookOffset = 0, bishopOffset = 0;
  for (int s = 0; s < 64; s++) {
    const int file = s & 7, rank = s >> 3;
    const bool fileEdge = file == 0 || file == 7, rankEdge = rank == 0 || rank == 7;
    // The shift is 64 less the mask's bit count: 12 squares from a corner, 11 from another edge
    // square, 10 from inside.
    const int rookShift = fileEdge && rankEdge ? 52 : fileEdge || rankEdge ? 53 : 54;
    // Doubling avoids halves: files 3 and 4 both give 1, files 0 and 7 both give 7.
    const int ring = std::max(std::abs(2 * file - 7), std::abs(2 * rank - 7));  // 1 centre .. 7 edge
    int bishopShift = ring == 1 ? 55 : ring == 3 ? 57 : 59;
    // A corner has one diagonal with six inner squares, against five for the rest of the edge, so
    // it overrides the ring's value.
    if (fileEdge && rankEdge) bishopShift = 58;
    EXPECT_EQ(MagicShiftsRook[s], rookShift) << s;
    EXPECT_EQ(MagicShiftsBishop[s], bishopShift) << s;
    EXPECT_EQ(MagicShiftsRook[s], 64 - countSetBits(OccupancyMaskRook[s])) << s;
    EXPECT_EQ(MagicShiftsBishop[s], 64 - countSetBits(OccupancyMaskBishop[s])) << s;
    EXPECT_EQ(MagicRookIndexes[s], rookOffset) << s;
    EXPECT_EQ(MagicBishopIndexes[s], bishopOffset) << s;
    // A square's block holds one entry per subset of its mask and the next block follows without a
    // gap: a1 takes 1 << 12 = 4096 entries, so b1 starts at 4096.
    rookOffset += 1 << (64 - MagicShiftsRook[s]);
    bishopOffset += 1 << (64 - MagicShiftsBishop[s]);
  }
  EXPECT_EQ(rookOffset, ROOK_DATABASE_SIZE);
  EXPECT_EQ(bishopOffset, BISHOP_DATABASE_SIZE);
  // For the rook, 4 corners of 4096, 24 edge squares of 2048 and 36 inner squares of 1024 add up
  // to 102400.
  EXPECT_EQ(ROOK_DATABASE_SIZE, 102400);
  EXPECT_EQ(BISHOP_DATABASE_SIZE, 5248);

  struct Offset {
    int square, rook, bishop;
  };
  const Offset offsets[] = {{0, 0, 0},       {1, 4096, 64},   {2, 6144, 96},     {7, 16384, 256},
                            {8, 20480, 320}, {9, 22528, 352}, {27, 45056, 1408}, {63, 98304, 5184}};
  for (const Offset& o : offsets) {
    EXPECT_EQ(MagicRookIndexes[o.square], o.rook) << o.square;
    EXPECT_EQ(MagicBishopIndexes[o.square], o.bishop) << o.square;
  }
}

TEST(Magics, ListedMultipliersAndCollisionFreeBlocks) {
  struct Row {
    int square;
    Bitboard rook, bishop;
  };
  const Row rows[] = {
      {0, 0xA180022080400230ull, 0x2910054208004104ull},  {7, 0x008000A041000880ull, 0x812A020205010840ull},
      {27, 0x0010080080100080ull, 0x0102C04004010200ull}, {28, 0x2204080080800400ull, 0x020408204C002010ull},
      {56, 0x008080010A601241ull, 0x2400202602104000ull}, {63, 0x0001000200608243ull, 0x0138200122002900ull}};
  for (const Row& row : rows) {
    EXPECT_EQ(MagicNumberRook[row.square], row.rook) << row.square;
    EXPECT_EQ(MagicNumberBishop[row.square], row.bishop) << row.square;
  }
  // Any two subsets that share an entry must share the attack set too.
  for (int s = 0; s < 64; s++) {
    for (int piece = 0; piece < 2; piece++) {
      const Bitboard mask = piece ? OccupancyMaskBishop[s] : OccupancyMaskRook[s];
      const Bitboard magic = piece ? MagicNumberBishop[s] : MagicNumberRook[s];
      const int shift = piece ? MagicShiftsBishop[s] : MagicShiftsRook[s];
      const auto& directions = piece ? BISHOP_DIRECTIONS : ROOK_DIRECTIONS;
      // All bits set marks an entry no subset has claimed yet. It cannot be a real attack set, as
      // a slider never attacks its own square.
      std::vector<Bitboard> owner(std::size_t{1} << (64 - shift), ~0ull);
      Bitboard subset = 0;
      do {
        // The product wraps modulo 2^64 and the shift keeps its top bits. A shift of 52 leaves 12
        // bits, an index below 4096.
        const std::size_t index = (subset * magic) >> shift;
        ASSERT_LT(index, owner.size());
        const Bitboard attacks = walkAttacks(s, subset, directions);
        if (owner[index] != ~0ull) {
          ASSERT_EQ(owner[index], attacks) << "square " << s << " piece " << piece;
        }
        owner[index] = attacks;
        subset = (subset - mask) & mask;
      } while (subset);
    }
  }
}

TEST(Magics, LeaperMaps) {
  EXPECT_EQ(KnightMap[0], 0x0000000000020400ull);
  EXPECT_EQ(KnightMap[4], 0x0000000000284400ull);
  EXPECT_EQ(KnightMap[27], 0x0000142200221400ull);
  EXPECT_EQ(KingMap[0], 0x0000000000000302ull);
  EXPECT_EQ(KingMap[4], 0x0000000000003828ull);
  EXPECT_EQ(KingMap[63], 0x40C0000000000000ull);
  const std::vector<Direction> knight = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                         {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  const std::vector<Direction> king = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(KnightMap[s], leaperMap(s, knight)) << s;
    EXPECT_EQ(KingMap[s], leaperMap(s, king)) << s;
  }
}
