#include <gtest/gtest.h>

#include <string>

#include "src/transposition.h"

namespace {

// Sixteen buckets: hashes that agree in their low four bits share a bucket.
constexpr int SMALL_KEY_SIZE = 4;

constexpr std::uint64_t keyFor(std::uint16_t high, std::uint64_t bucket = 5) {
  return (std::uint64_t{high} << 48) | bucket;
}

struct SmallTable : ::testing::Test {
  TranspositionTable table{};
  void SetUp() override { ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE)); }
  void TearDown() override { destroyTranspositionTable(table); }

  void store(std::uint16_t high, int depth, int turn = WHITE, int kind = PVNODE, int value = 0,
             Move move = 0) {
    storeTranspositionEntry(table, depth, turn, kind, value, move, keyFor(high));
  }
  // Hash-high word held by each slot of the test bucket.
  std::array<std::uint16_t, 4> highs() const {
    std::array<std::uint16_t, 4> result{};
    for (int i = 0; i < 4; i++) result[i] = table.buckets[5].entries[i].hashHigh;
    return result;
  }
};

}  // namespace

TEST_F(SmallTable, EstablishedEmptyAndAdvancesGenerationWithWrap) {
  EXPECT_EQ(table.numBuckets, 16u);
  EXPECT_EQ(table.keySize, SMALL_KEY_SIZE);
  EXPECT_EQ(table.generation, 0);
  EXPECT_EQ(table.used, 0u);
  TranspositionBucket* buckets = table.buckets;
  for (int search = 1; search <= 33; search++) {
    ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));
    EXPECT_EQ(table.generation, search % 32) << "search " << search;
  }
  EXPECT_EQ(table.buckets, buckets) << "the same size must not reallocate";
}

TEST_F(SmallTable, StoreWritesEveryFieldAndProbeFindsIt) {
  ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));  // generation 1
  storeTranspositionEntry(table, 9, BLACK, ALLNODE, -1234, 0x1184, keyFor(0xBEEF));
  const TranspositionEntry& slot = table.buckets[5].entries[0];
  EXPECT_EQ(slot.depth, 9);
  EXPECT_EQ(slot.flags, 1 + 2 * ALLNODE + 8 * 1);
  EXPECT_EQ(slot.value, -1234);
  EXPECT_EQ(slot.bestMove, 0x1184);
  EXPECT_EQ(slot.hashHigh, 0xBEEF);
  EXPECT_EQ(table.used, 1u);

  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF), BLACK), &slot);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF), WHITE), nullptr);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEE), BLACK), nullptr);
  // Bits between the index and the top sixteen take part in nothing.
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF) | (0xABCDull << 20), BLACK), &slot);
}

TEST_F(SmallTable, SamePositionOverwritesEvenWhenShallowerAndSidesAreApart) {
  store(0x1111, 10, WHITE, PVNODE, 50);
  store(0x1111, 2, WHITE, CUTNODE, 70);
  EXPECT_EQ(table.used, 1u);
  const TranspositionEntry* white = getTranspositionEntry(table, keyFor(0x1111), WHITE);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->depth, 2);
  EXPECT_EQ(white->value, 70);
  EXPECT_EQ(white->kind(), CUTNODE);

  store(0x1111, 4, BLACK, ALLNODE, -30);
  EXPECT_EQ(table.used, 2u);
  const TranspositionEntry* black = getTranspositionEntry(table, keyFor(0x1111), BLACK);
  ASSERT_NE(black, nullptr);
  EXPECT_NE(black, white);
  EXPECT_EQ(black->value, -30);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0x1111), WHITE)->value, 70);
}

TEST_F(SmallTable, FifthPositionReplacesShallowestLaterSlotFirst) {
  struct Case {
    std::array<int, 4> depths;
    int victim;
  };
  const Case cases[] = {
      {{5, 3, 3, 7}, 2},  // equal depths: the higher slot
      {{1, 4, 6, 8}, 0}, {{9, 9, 9, 9}, 3}, {{4, 2, 8, 2}, 3}, {{0, 7, 7, 1}, 0},
  };
  for (const Case& c : cases) {
    clearTranspositionTable(table);
    for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), c.depths[i]);
    store(0x999, 6);
    std::array<std::uint16_t, 4> expected = {0x100, 0x101, 0x102, 0x103};
    expected[c.victim] = 0x999;
    EXPECT_EQ(highs(), expected) << "victim " << c.victim;
    EXPECT_EQ(table.used, 4u);
  }
}

TEST_F(SmallTable, NewSearchReplacesStaleBeforeCurrentAndHitsRefreshAge) {
  for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), 10 + i);
  ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));  // all four stale now
  store(0x200, 1);  // a stale slot goes, the shallowest: slot 0
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x101, 0x102, 0x103}));
  // The current depth-1 entry survives although shallower than every stale one.
  store(0x201, 20);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x201, 0x102, 0x103}));

  // A probe makes 0x102 current again, so 0x103 is the only stale slot left.
  const TranspositionEntry* hit = getTranspositionEntry(table, keyFor(0x102), WHITE);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->age(), table.generation);
  EXPECT_EQ(hit->kind(), PVNODE);
  EXPECT_EQ(hit->turn(), WHITE);
  store(0x202, 30);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x201, 0x102, 0x202}));
  // All current: the shallowest, 0x200 at depth 1.
  store(0x203, 30);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x203, 0x201, 0x102, 0x202}));
  EXPECT_EQ(table.used, 4u);
}

TEST_F(SmallTable, GenerationThirtyTwoSearchesLaterCountsAsCurrent) {
  for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), i == 2 ? 1 : 10);
  for (int i = 0; i < 31; i++) ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));
  store(0x300, 50);  // generation 31: everything stale, the shallowest is slot 2
  EXPECT_EQ(highs()[2], 0x300);
  ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));  // back to generation 0
  // Slots 0, 1 and 3 count as current again; slot 2, deepest but from
  // generation 31, is the only stale one.
  store(0x301, 5);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x100, 0x101, 0x301, 0x103}));
}

TEST_F(SmallTable, ClearEmptiesEverythingButTheAllZeroMatch) {
  store(0x1111, 3, WHITE, CUTNODE, 5, 77);
  storeTranspositionEntry(table, 3, BLACK, PVNODE, 9, 78, 0x0222000000000003ull);
  ASSERT_TRUE(initalizeTranspositionTable(table, SMALL_KEY_SIZE));
  clearTranspositionTable(table);
  EXPECT_EQ(table.used, 0u);
  EXPECT_EQ(table.generation, 0);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0x1111), WHITE), nullptr);
  EXPECT_EQ(getTranspositionEntry(table, 0x0222000000000003ull, BLACK), nullptr);
  // An empty slot looks like a white position whose top bits are zero.
  const TranspositionEntry* zero = getTranspositionEntry(table, 7, WHITE);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->kind(), 0);
  EXPECT_EQ(zero->depth, 0);
  EXPECT_EQ(zero->bestMove, 0);
  EXPECT_EQ(getTranspositionEntry(table, 7, BLACK), nullptr);
}

TEST_F(SmallTable, DumpReportsUseAndTheDepthHistogram) {
  testing::internal::CaptureStdout();
  dumpTranspositionTable(table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "USED 0 of 64\n\n\n<-----------TRANSPOSITION TABLE---------->\n"
            "| Depth  |   PV    |    CUT    |   ALL   |\n\n\n");

  store(0x1, 3, WHITE, PVNODE);
  store(0x2, 3, WHITE, ALLNODE);
  store(0x3, 3, BLACK, ALLNODE);
  storeTranspositionEntry(table, 12, WHITE, CUTNODE, 0, 0, keyFor(0x4, 9));
  storeTranspositionEntry(table, 200, WHITE, CUTNODE, 0, 0, keyFor(0x5, 9));  // beyond the rows
  testing::internal::CaptureStdout();
  dumpTranspositionTable(table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "USED 5 of 64\n\n\n<-----------TRANSPOSITION TABLE---------->\n"
            "| Depth  |   PV    |    CUT    |   ALL   |\n"
            "|       3|        1|          0|        2|\n"
            "|      12|        0|          1|        0|\n\n\n");
}

TEST(TranspositionTable, SizesItCannotHaveAreRefused) {
  TranspositionTable table{};
  EXPECT_FALSE(initalizeTranspositionTable(table, -1));
  EXPECT_FALSE(initalizeTranspositionTable(table, 32));
  EXPECT_EQ(table.buckets, nullptr);
  EXPECT_EQ(table.keySize, 0);
}

TEST(TranspositionTable, EstablishingAnotherSizeReplacesTheArray) {
  TranspositionTable table{};
  ASSERT_TRUE(initalizeTranspositionTable(table, 3));
  storeTranspositionEntry(table, 1, WHITE, PVNODE, 0, 0, 0x5000000000000001ull);
  ASSERT_TRUE(initalizeTranspositionTable(table, 5));
  EXPECT_EQ(table.numBuckets, 32u);
  EXPECT_EQ(table.used, 0u);
  EXPECT_EQ(getTranspositionEntry(table, 0x5000000000000001ull, WHITE), nullptr);
  destroyTranspositionTable(table);
  EXPECT_EQ(table.buckets, nullptr);
}
