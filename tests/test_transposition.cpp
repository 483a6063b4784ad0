/*
 * Checks how the transposition table stores, finds, replaces, ages, sizes and reports its entries.
 * The fixture tests use sixteen buckets of four slots and put most entries in bucket 5, so that
 * placement can be read slot by slot. A store returns what it adds to the count of filled slots,
 * and the caller has to add that to used itself. Initializing again at the same size keeps the
 * entries and advances the generation, which is how these tests make entries stale. Tests outside
 * the fixture create and destroy their own table, and the Linux ones also measure or cap the
 * memory of the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "src/search/transposition.h"

namespace {

// Sixteen buckets: hashes that agree in their low four bits share a bucket.
constexpr int SMALL_KEY_SIZE = 4;

// The high word is what a probe compares and the low bits choose the bucket, so keyFor(0xBEEF) is
// 0xBEEF000000000005. Widening before the shift is essential: a 16-bit value promotes to int,
// which cannot be shifted by 48.
constexpr std::uint64_t keyFor(std::uint16_t high, std::uint64_t bucket = 5) {
  return (std::uint64_t{high} << 48) | bucket;
}

// A fresh table for each test, at generation 0. GoogleTest runs TearDown even after a failed
// assertion, so a test body may stop early without leaking the array.
struct SmallTable : ::testing::Test {
  TranspositionTable table{};
  void SetUp() override { ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE)); }
  void TearDown() override { destroyTranspositionTable(table); }

  // Stores into bucket 5 and keeps the used count in step. Tests that need another bucket or check
  // the returned count call storeTranspositionEntry directly.
  void store(std::uint16_t high, int depth, int turn = WHITE, Bound bound = Bound::Exact, int value = 0,
             Move move = 0) {
    table.used += storeTranspositionEntry(table, depth, turn, bound, value, move, keyFor(high));
  }
  // Hash-high word held by each slot of the test bucket.
  std::array<std::uint16_t, 4> highs() const {
    std::array<std::uint16_t, 4> result{};
    for (int i = 0; i < 4; i++) result[i] = table.buckets[5].entries[i].hashHigh;
    return result;
  }
};

}  // namespace

// The generation counts modulo 32: the 32nd repeat brings it back to 0 and the 33rd gives 1. SetUp
// has already made the first call, which leaves generation 0.
TEST_F(SmallTable, EstablishedEmptyAndAdvancesGenerationWithWrap) {
  EXPECT_EQ(table.numBuckets, 16u);
  EXPECT_EQ(table.keySize, SMALL_KEY_SIZE);
  EXPECT_EQ(table.generation, 0);
  EXPECT_EQ(table.used, 0u);
  TranspositionBucket* buckets = table.buckets;
  for (int search = 1; search <= 33; search++) {
    ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));
    EXPECT_EQ(table.generation, search % 32) << "search " << search;
  }
  EXPECT_EQ(table.buckets, buckets) << "the same size must not reallocate";
}

TEST_F(SmallTable, StoreWritesEveryFieldAndProbeFindsIt) {
  ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));  // generation 1
  table.used += storeTranspositionEntry(table, 9, BLACK, Bound::Upper, -1234, 0x1184, keyFor(0xBEEF));
  const TranspositionEntry& slot = table.buckets[5].entries[0];
  EXPECT_EQ(slot.depth, 9);
  // The flags pack three values: the side in bit 0, the bound from bit 1 and the generation from
  // bit 3, here 1 + 6 + 8 = 15.
  EXPECT_EQ(slot.flags, 1 + 2 * 3 + 8 * 1);  // black, an upper bound, generation 1
  EXPECT_EQ(slot.value, -1234);
  EXPECT_EQ(slot.bestMove, 0x1184);
  EXPECT_EQ(slot.hashHigh, 0xBEEF);
  EXPECT_EQ(table.used, 1u);

  // A hit needs the bucket, the high word and the side to move all to agree. The last probe sets
  // bits 20 to 35, which lie above the four index bits and below the high word, and still finds
  // the same slot.
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF), BLACK), &slot);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF), WHITE), nullptr);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEE), BLACK), nullptr);
  // Bits between the index and the top sixteen take part in nothing.
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0xBEEF) | (0xABCDull << 20), BLACK), &slot);
}

// The side to move is part of an entry's identity, so the same hash for White and Black fills two
// slots. For one side, the newest result wins whatever its depth: depth 2 replaces depth 10 and
// used stays at 1.
TEST_F(SmallTable, SamePositionOverwritesEvenWhenShallowerAndSidesAreApart) {
  store(0x1111, 10, WHITE, Bound::Exact, 50);
  store(0x1111, 2, WHITE, Bound::Lower, 70);
  EXPECT_EQ(table.used, 1u);
  const TranspositionEntry* white = getTranspositionEntry(table, keyFor(0x1111), WHITE);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->depth, 2);
  EXPECT_EQ(white->value, 70);
  EXPECT_EQ(white->bound(), Bound::Lower);

  store(0x1111, 4, BLACK, Bound::Upper, -30);
  EXPECT_EQ(table.used, 2u);
  const TranspositionEntry* black = getTranspositionEntry(table, keyFor(0x1111), BLACK);
  ASSERT_NE(black, nullptr);
  EXPECT_NE(black, white);
  EXPECT_EQ(black->value, -30);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0x1111), WHITE)->value, 70);
}

TEST_F(SmallTable, FifthPositionReplacesShallowestLaterSlotFirst) {
  struct Case {
    // Depths of the entries filling slots 0 to 3 in order; victim is the slot the fifth entry has
    // to take.
    std::array<int, 4> depths;
    int victim;
  };
  const Case cases[] = {
      {{5, 3, 3, 7}, 2},  // equal depths: the higher slot
      {{1, 4, 6, 8}, 0}, {{9, 9, 9, 9}, 3}, {{4, 2, 8, 2}, 3}, {{0, 7, 7, 1}, 0},
  };
  for (const Case& c : cases) {
    clearTranspositionTable(table);
    // Distinct high words make these four different positions, so each takes the next free slot.
    // An entry of depth 0 still occupies its slot: in the last case the second store goes to slot
    // 1, not over slot 0.
    for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), c.depths[i]);
    store(0x999, 6);
    std::array<std::uint16_t, 4> expected = {0x100, 0x101, 0x102, 0x103};
    expected[c.victim] = 0x999;
    EXPECT_EQ(highs(), expected) << "victim " << c.victim;
    // Replacing another position fills no new slot, so the fifth store adds 0 to used.
    EXPECT_EQ(table.used, 4u);
  }
}

// Age is weighed before depth when a victim is chosen. The slots start at depths 10, 11, 12 and
// 13, and each later store takes the shallowest stale slot while there is one; only then does
// depth alone decide.
TEST_F(SmallTable, NewSearchReplacesStaleBeforeCurrentAndHitsRefreshAge) {
  for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), 10 + i);
  ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));  // all four stale now
  store(0x200, 1);  // a stale slot goes, the shallowest: slot 0
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x101, 0x102, 0x103}));
  // The current depth-1 entry survives although shallower than every stale one.
  store(0x201, 20);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x201, 0x102, 0x103}));

  // A probe makes 0x102 current again, so 0x103 is the only stale slot left.
  const TranspositionEntry* hit = getTranspositionEntry(table, keyFor(0x102), WHITE);
  ASSERT_NE(hit, nullptr);
  // The probe itself wrote the current generation into the slot, so looking an entry up changes
  // which one is replaced next. Bound and side share the flags with the age and must survive that
  // write.
  EXPECT_EQ(hit->age(), table.generation);
  EXPECT_EQ(hit->bound(), Bound::Exact);
  EXPECT_EQ(hit->turn(), WHITE);
  // Slot 3 goes although its depth of 13 is greater than the 12 in slot 2, because the probe has
  // just refreshed slot 2.
  store(0x202, 30);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x200, 0x201, 0x102, 0x202}));
  // All current: the shallowest, 0x200 at depth 1.
  store(0x203, 30);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x203, 0x201, 0x102, 0x202}));
  EXPECT_EQ(table.used, 4u);
}

// Age is a test for equality with the current generation, not a distance, so an entry left
// untouched for exactly 32 searches looks fresh again.
TEST_F(SmallTable, GenerationThirtyTwoSearchesLaterCountsAsCurrent) {
  // Depths 10, 10, 1 and 10, all from generation 0.
  for (int i = 0; i < 4; i++) store(static_cast<std::uint16_t>(0x100 + i), i == 2 ? 1 : 10);
  for (int i = 0; i < 31; i++) ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));
  store(0x300, 50);  // generation 31: everything stale, the shallowest is slot 2
  EXPECT_EQ(highs()[2], 0x300);
  ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));  // back to generation 0
  // Slots 0, 1 and 3 count as current again; slot 2, deepest but from
  // generation 31, is the only stale one.
  store(0x301, 5);
  EXPECT_EQ(highs(), (std::array<std::uint16_t, 4>{0x100, 0x101, 0x301, 0x103}));
}

TEST_F(SmallTable, ClearEmptiesEverythingButTheAllZeroMatch) {
  store(0x1111, 3, WHITE, Bound::Lower, 5, 77);
  // This one lies in bucket 3, so the clear is checked beyond the bucket the other tests use.
  table.used += storeTranspositionEntry(table, 3, BLACK, Bound::Exact, 9, 78, 0x0222000000000003ull);
  ASSERT_TRUE(initializeTranspositionTable(table, SMALL_KEY_SIZE));
  clearTranspositionTable(table);
  EXPECT_EQ(table.used, 0u);
  EXPECT_EQ(table.generation, 0);
  EXPECT_EQ(getTranspositionEntry(table, keyFor(0x1111), WHITE), nullptr);
  EXPECT_EQ(getTranspositionEntry(table, 0x0222000000000003ull, BLACK), nullptr);
  // An empty slot looks like a white position whose top bits are zero.
  const TranspositionEntry* zero = getTranspositionEntry(table, 7, WHITE);
  // A probe can therefore return a slot that holds no result. A non-null pointer alone does not
  // prove a stored entry; the bound has to be checked against Bound::None as well.
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->bound(), Bound::None);
  EXPECT_EQ(zero->depth, 0);
  EXPECT_EQ(zero->bestMove, 0);
  EXPECT_EQ(getTranspositionEntry(table, 7, BLACK), nullptr);
}

// Exact bounds are counted under PV, lower bounds under CUT and upper bounds under ALL, with both
// sides added together: the two upper bounds at depth 3 come from White and Black. Depths without
// entries get no row.
TEST_F(SmallTable, DumpReportsUseAndTheDepthHistogram) {
  testing::internal::CaptureStdout();
  dumpTranspositionTable(table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "USED 0 of 64\n\n\n<-----------TRANSPOSITION TABLE---------->\n"
            "| Depth  |   PV    |    CUT    |   ALL   |\n\n\n");

  store(0x1, 3, WHITE, Bound::Exact);
  store(0x2, 3, WHITE, Bound::Upper);
  store(0x3, 3, BLACK, Bound::Upper);
  // Bucket 9 keeps all five entries alive, since a fifth in bucket 5 would replace one. The entry
  // of depth 200 counts in the 5 used but appears in no row.
  table.used += storeTranspositionEntry(table, 12, WHITE, Bound::Lower, 0, 0, keyFor(0x4, 9));
  table.used +=
      storeTranspositionEntry(table, 200, WHITE, Bound::Lower, 0, 0, keyFor(0x5, 9));  // beyond the rows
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
  EXPECT_FALSE(initializeTranspositionTable(table, -1));
  EXPECT_FALSE(initializeTranspositionTable(table, 32));
  EXPECT_EQ(table.buckets, nullptr);
  EXPECT_EQ(table.keySize, 0);
  // A refused size leaves an established table as it was.
  ASSERT_TRUE(initializeTranspositionTable(table, 4));
  TranspositionBucket* buckets = table.buckets;
  EXPECT_FALSE(initializeTranspositionTable(table, 32));
  EXPECT_EQ(table.buckets, buckets);
  EXPECT_EQ(table.keySize, 4);
  destroyTranspositionTable(table);
}

// A bucket takes 32 bytes, so 1 MiB holds 32768 of them, key size 15. 3 MiB rounds down to 2 MiB
// and key size 16, and 1000 MiB to 512 MiB and key size 24. Zero and sizes above the maximum give
// -1, a key size that initialization refuses.
TEST(TranspositionTable, SizeInMibRoundsDownToAPowerOfTwoOfBuckets) {
  struct Case {
    std::size_t mib;
    int keySize;
  };
  const Case cases[] = {
      {0, -1},
      {1, 15},
      {2, 16},
      {3, 16},
      {127, 21},
      {128, 22},
      {129, 22},
      {1000, 24},
      {1024, 25},
      {TABLE_MAX_MIB + 1, -1},
      {~std::size_t{0}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(tableKeySizeForMib(c.mib), c.keySize) << c.mib << " MiB";
  EXPECT_EQ(tableKeySizeForMib(TABLE_DEFAULT_MIB), TABLE_KEY_SIZE);
  const int largest = tableKeySizeForMib(TABLE_MAX_MIB);
  // The shifts run left to right: bytes for the largest table first, then converted to MiB.
  EXPECT_EQ(std::size_t{32} << largest >> 20, TABLE_MAX_MIB) << "the largest size is a power of two";
  EXPECT_LE(largest, 31) << "its bucket count fits the count field";
}

TEST(TranspositionTable, ResizeEstablishesAnEmptyTableOrKeepsTheOldOne) {
  TranspositionTable table{};
  ASSERT_TRUE(resizeTranspositionTable(table, 1));
  EXPECT_EQ(table.numBuckets, 32768u);
  EXPECT_EQ(transpositionTableMib(table), 1u);
  // The low bits select bucket 1 at both sizes used here, so a failed probe after the resize means
  // that the entry is gone, not that it is looked for in another bucket.
  constexpr std::uint64_t key = 0x5000000000000001ull;
  table.used += storeTranspositionEntry(table, 1, WHITE, Bound::Exact, 42, 0, key);
  TranspositionBucket* buckets = table.buckets;
  // The same size keeps the table and what it holds.
  ASSERT_TRUE(resizeTranspositionTable(table, 1));
  EXPECT_EQ(table.buckets, buckets);
  ASSERT_NE(getTranspositionEntry(table, key, WHITE), nullptr);
  // Sizes out of range change nothing.
  for (const std::size_t mib : {std::size_t{0}, TABLE_MAX_MIB + 1}) {
    EXPECT_FALSE(resizeTranspositionTable(table, mib)) << mib;
    EXPECT_EQ(table.buckets, buckets);
    EXPECT_EQ(table.numBuckets, 32768u);
    ASSERT_NE(getTranspositionEntry(table, key, WHITE), nullptr);
  }
  ASSERT_TRUE(resizeTranspositionTable(table, 3));
  EXPECT_EQ(table.numBuckets, 65536u);
  EXPECT_EQ(transpositionTableMib(table), 2u);
  EXPECT_EQ(table.used, 0u);
  EXPECT_EQ(table.generation, 0);
  EXPECT_EQ(getTranspositionEntry(table, key, WHITE), nullptr);
  // A search after a resize keeps the size and advances the generation.
  ASSERT_TRUE(ageTranspositionTable(table));
  EXPECT_EQ(table.numBuckets, 65536u);
  EXPECT_EQ(table.generation, 1);
  destroyTranspositionTable(table);
  // Without an array, a search establishes the default one.
  ASSERT_TRUE(ageTranspositionTable(table));
  EXPECT_EQ(table.keySize, TABLE_KEY_SIZE);
  EXPECT_EQ(table.generation, 1);
  destroyTranspositionTable(table);
}

#if defined(__linux__)
namespace {

// The first two fields of statm are the total and the resident size in pages; with 4096-byte
// pages, 25 resident pages give 100 KiB. A file that cannot be opened or parsed gives 0.
long residentKiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Its one caller is left out of AddressSanitizer builds, where the attribute prevents an
// unused-function warning.
[[maybe_unused]] long virtualKiB() {
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
  std::fclose(statm);
  return pages * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// Every page is in memory once the table exists, so no search faults one in.
TEST(TranspositionTable, EveryPageIsInMemoryOnceEstablished) {
  TranspositionTable table{};
  const long before = residentKiB();
  ASSERT_TRUE(resizeTranspositionTable(table, 64));
  // 64 MiB is 65536 KiB; the check allows 64 KiB less, for pages the process may give back in the
  // meantime.
  EXPECT_GE(residentKiB() - before, 64 * 1024 - 64);
  destroyTranspositionTable(table);
}

#if !defined(__SANITIZE_ADDRESS__)
// In a child whose address space is capped, so that some sizes cannot be allocated.
TEST(TranspositionTable, SizeThatCannotBeAllocatedKeepsATable) {
  // Caps the process at its present address space plus the given extra. The present figure already
  // includes the 16 MiB table, so freeing that table makes its room available again under the cap.
  const auto capAddressSpace = [](long extraKiB) {
    const rlim_t bytes = static_cast<rlim_t>(virtualKiB() + extraKiB) * 1024;
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_AS, &limit) == 0;
  };
  // The limit applies to a whole process, so it is set only in the child that the macro starts.
  // Each step leaves with its own exit code, which tells a failing run where it stopped; only 0
  // passes.
  EXPECT_EXIT(
      {
        TranspositionTable table{};
        constexpr std::uint64_t key = 0x5000000000000001ull;
        if (!resizeTranspositionTable(table, 16)) _exit(2);
        table.used += storeTranspositionEntry(table, 1, WHITE, Bound::Exact, 42, 0, key);
        if (!capAddressSpace(32 * 1024)) _exit(3);
        // Beyond the cap even alone: the old size stays, emptied, and works.
        if (resizeTranspositionTable(table, 1024)) _exit(4);
        if (transpositionTableMib(table) != 16 || table.used != 0) _exit(5);
        table.used += storeTranspositionEntry(table, 1, WHITE, Bound::Exact, 42, 0, key);
        if (getTranspositionEntry(table, key, WHITE) == nullptr) _exit(6);
        // Room for the new table only once the old one has gone.
        if (!resizeTranspositionTable(table, 40)) _exit(7);
        if (transpositionTableMib(table) != 32 || table.used != 0) _exit(8);
        if (resizeTranspositionTable(table, 128)) _exit(9);
        if (transpositionTableMib(table) != 32) _exit(10);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}
#endif
#endif

// Key sizes 3 and 5 give 8 and 32 buckets. The key falls in bucket 1 under both, so the missed
// probe shows that entries are not carried over to the new array.
TEST(TranspositionTable, EstablishingAnotherSizeReplacesTheArray) {
  TranspositionTable table{};
  ASSERT_TRUE(initializeTranspositionTable(table, 3));
  table.used += storeTranspositionEntry(table, 1, WHITE, Bound::Exact, 0, 0, 0x5000000000000001ull);
  ASSERT_TRUE(initializeTranspositionTable(table, 5));
  EXPECT_EQ(table.numBuckets, 32u);
  EXPECT_EQ(table.used, 0u);
  EXPECT_EQ(getTranspositionEntry(table, 0x5000000000000001ull, WHITE), nullptr);
  destroyTranspositionTable(table);
  EXPECT_EQ(table.buckets, nullptr);
}
