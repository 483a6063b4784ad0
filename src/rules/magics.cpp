/*
 * Computes the attack sets of knights, kings, rooks and bishops for all 64 squares as constant
 * expressions. For the sliders, the rays of a square give its mask of relevant blockers, the
 * mask's bit count gives a shift, and the shifts give each square's offset into one shared table.
 * makeDatabase then stores the attack set of each blocker pattern at the index that the lookups in
 * magics.h compute, so both sides have to keep the same multiply, shift and offset. The
 * definitions stand in order of dependence, since each constant is evaluated from those above it.
 */
#include "rules/magics.h"

#include "rules/bitutils.h"

// Each maps the occupancy variations of its square onto its block without a
// single collision.
constexpr std::array<Bitboard, 64> MagicNumberRook = {
    0xA180022080400230ull, 0x0040200010004000ull, 0x2100110008402002ull, 0x0880080081041000ull,
    0x0200020020041008ull, 0x2300040008010012ull, 0x0C00283004008201ull, 0x008000A041000880ull,
    0x0000801020804000ull, 0x8008804000802000ull, 0x4680801000802000ull, 0x5001800800811000ull,
    0x0012001200082004ull, 0x4203001204000900ull, 0x0221000100820024ull, 0x4081000042208100ull,
    0x1080004000200044ull, 0x0400420022010080ull, 0x000202001040208Aull, 0x0000090010010220ull,
    0x0008008004000880ull, 0x0244008002000480ull, 0x0000040010810208ull, 0x2000020000448534ull,
    0x4104400480008033ull, 0x0000810100204000ull, 0x0440430900200010ull, 0x0010080080100080ull,
    0x2204080080800400ull, 0x0002008080020400ull, 0x0102420400811008ull, 0x2008208200004421ull,
    0x0069008046002200ull, 0x0000200048401000ull, 0x0040805002806000ull, 0x001010010100200Aull,
    0x0011800401800800ull, 0xA012003806001004ull, 0x0020100104008802ull, 0x0004808402000041ull,
    0x0010400170898000ull, 0x0080500020004004ull, 0x1040408012020020ull, 0x8010040008004040ull,
    0x2001080100110004ull, 0x0000020004008080ull, 0x0021010810040002ull, 0x0800008C43020024ull,
    0x0000800021005100ull, 0x0070201040008080ull, 0x0000D04282006A00ull, 0x0010014400080240ull,
    0x0001080110050100ull, 0x0012000810240600ull, 0x0402000801040200ull, 0x028100108A004100ull,
    0x008080010A601241ull, 0x340012400081002Bull, 0x0500084010200101ull, 0x0010208508100101ull,
    0x0A03008800021005ull, 0x0081000400880241ull, 0x0000009008024124ull, 0x0001000200608243ull,
};

// Indexed by square from a1, like the rook's. An entry can only give way to another number that is
// collision-free for that square's shift, because makeDatabase lets a second pattern overwrite the
// first without notice.
constexpr std::array<Bitboard, 64> MagicNumberBishop = {
    0x2910054208004104ull, 0x8802480204004001ull, 0x400820841080A800ull, 0x00A1104500002080ull,
    0x80E1104000A00000ull, 0x4002080208300000ull, 0x4504008410090000ull, 0x812A020205010840ull,
    0x00408408100C0094ull, 0x0500100108008088ull, 0x0400040C24264000ull, 0x0580040400830AA8ull,
    0x0100211041108840ull, 0x0001220804058080ull, 0x0090088088201005ull, 0x4811004058049001ull,
    0x0144202004908A02ull, 0x1004020250022200ull, 0x0010000104002040ull, 0x02D4040824001000ull,
    0x1804001088A00400ull, 0x0010800808010802ull, 0x00024002190C2010ull, 0x1240800042009058ull,
    0x0020044021282211ull, 0x0108021020240148ull, 0x0000220910208200ull, 0x0102C04004010200ull,
    0x020408204C002010ull, 0x0010008011004140ull, 0x2E48221000863100ull, 0x00050222804A0800ull,
    0x2008021003410400ull, 0x0040909080140401ull, 0x1022804402204807ull, 0x00048E0080580080ull,
    0x0040102020020080ull, 0x0028010440080807ull, 0x4601041108008800ull, 0x8040810E04104200ull,
    0x901210110400088Aull, 0xA003080212081050ull, 0x00C1004048401004ull, 0x900000A014400800ull,
    0x0008021040405401ull, 0x4020008206002090ull, 0x0004190424030100ull, 0x0424008A02026250ull,
    0x8004088250900040ull, 0x1C00430088A04200ull, 0x0001020094040001ull, 0x8040210020880061ull,
    0x2010040450442032ull, 0x0800840850044001ull, 0x0004040802140004ull, 0x0004080A04222020ull,
    0x2400202602104000ull, 0x1081A10416114400ull, 0x0205010A24060820ull, 0x0000000720411080ull,
    0x1008000208430400ull, 0x580C026028810840ull, 0x802020441020A110ull, 0x0138200122002900ull,
};

namespace {

// One step along a ray. Rank and file are kept apart so that onBoard sees a step over the side,
// which a single square offset would turn into a wrap to another rank.
struct Direction {
  int rank;
  int file;
};

constexpr std::array<Direction, 4> RookDirections = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
constexpr std::array<Direction, 4> BishopDirections = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};

constexpr bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// Rays from square, each stopping one short of the board's edge.
constexpr Bitboard relevantOccupancy(int square, const std::array<Direction, 4>& directions) {
  Bitboard mask = 0;
  for (const Direction& d : directions) {
    int rank = (square >> 3) + d.rank;
    int file = (square & 7) + d.file;
    // The test looks one square ahead: a piece on a ray's last square has nothing behind it to
    // shield, so it cannot change the attack set. A rook on a1 gets a2 to a7 and b1 to g1, 12
    // squares instead of 14, which makes its block four times smaller.
    while (onBoard(rank + d.rank, file + d.file)) {
      mask |= squareBit(makeSquare(file, rank));
      rank += d.rank;
      file += d.file;
    }
  }
  return mask;
}

template <const std::array<Direction, 4>& Directions>
constexpr std::array<int, 64> makeShifts() {
  std::array<int, 64> shifts{};
  // The index takes one bit per relevant square from the top of the 64-bit product: a1's 12 rook
  // squares give 64 - 12 = 52.
  for (int s = 0; s < 64; s++) shifts[s] = 64 - countSetBits(relevantOccupancy(s, Directions));
  return shifts;
}

constexpr std::array<int, 64> makeOffsets(const std::array<int, 64>& shifts) {
  std::array<int, 64> offsets{};
  int next = 0;
  for (int s = 0; s < 64; s++) {
    offsets[s] = next;
    // A block has one entry per blocker pattern. The rook's a1 takes 1 << 12 = 4096 entries, so b1
    // starts at 4096 and c1 at 4096 + 2048 = 6144.
    next += 1 << (64 - shifts[s]);
  }
  return offsets;
}

constexpr std::array<int, 64> RookShifts = makeShifts<RookDirections>();
constexpr std::array<int, 64> BishopShifts = makeShifts<BishopDirections>();
constexpr std::array<int, 64> RookOffsets = makeOffsets(RookShifts);
constexpr std::array<int, 64> BishopOffsets = makeOffsets(BishopShifts);

static_assert(RookShifts[0] == 52 && RookShifts[1] == 53 && RookShifts[27] == 54);
static_assert(BishopShifts[27] == 55 && BishopShifts[18] == 57 && BishopShifts[0] == 58 &&
              BishopShifts[1] == 59);
// The last offset plus h8's own block must come to the sizes declared in magics.h: 98304 + 4096 =
// 102400 and 5184 + 64 = 5248.
static_assert(RookOffsets[63] == 98304 && BishopOffsets[63] == 5184);

constexpr Bitboard leaperMap(int square, const std::array<int, 8>& offsets, int maxFileDistance) {
  Bitboard map = 0;
  for (int offset : offsets) {
    const int target = square + offset;
    if (target < 0 || target > 63) continue;
    const int fileDistance = (target & 7) - (square & 7);
    // A step over the side lands on a far file: a king on h1 (7) plus 1 gives a2 (8), seven files
    // away, so it is dropped. The range test above only catches steps past the first and last
    // rank.
    if (fileDistance > maxFileDistance || -fileDistance > maxFileDistance) continue;
    map |= squareBit(static_cast<Square>(target));
  }
  return map;
}

template <typename Fn>
constexpr std::array<Bitboard, 64> bySquare(Fn&& fn) {
  std::array<Bitboard, 64> table{};
  for (int s = 0; s < 64; s++) table[s] = fn(s);
  return table;
}

// Every blocker pattern of one ray (its squares short of the edge, the first
// in bit 0) with the attacks it leaves: up to the first blocker, or the whole
// ray. Plain arrays, not std::array: at compile time GCC indexes them without
// a call per element, which makes building the databases six times as fast.
struct RayVariations {
  int count;
  Bitboard occupancy[64];
  Bitboard attacks[64];
};

constexpr RayVariations rayVariations(int square, Direction d) {
  // Seven squares is the longest ray, so at most six are relevant, and their 1 << 6 = 64 patterns
  // just fit the arrays of RayVariations.
  Square ray[7]{};
  int length = 0;
  for (int rank = (square >> 3) + d.rank, file = (square & 7) + d.file; onBoard(rank, file);
       rank += d.rank, file += d.file)
    ray[length++] = makeSquare(file, rank);
  // A ray of no squares still yields one variation, the empty one. A count of zero would stop
  // makeDatabase's nested loops from writing anything for squares on the edge.
  const int relevant = length > 0 ? length - 1 : 0;
  RayVariations variations{};
  variations.count = 1 << relevant;
  for (int j = 0; j < variations.count; j++) {
    Bitboard occupancy = 0, attacks = 0;
    bool blocked = false;
    for (int k = 0; k < length; k++) {
      // The square is added before the blocker test, so the blocker's own square is part of the
      // set and can be captured on. On a ray of three squares, j = 2 blocks the second: the first
      // two are attacked, the third is not.
      if (!blocked) attacks |= squareBit(ray[k]);
      if (k < relevant && ((j >> k) & 1)) {
        occupancy |= squareBit(ray[k]);
        blocked = true;
      }
    }
    variations.occupancy[j] = occupancy;
    variations.attacks[j] = attacks;
  }
  return variations;
}

// A square's subsets are the unions of one variation of each of its four rays,
// and so are their attack sets: no ray walk per entry.
template <std::size_t Size>
constexpr std::array<Bitboard, Size> makeDatabase(const std::array<Direction, 4>& directions,
                                                  const std::array<Bitboard, 64>& magics,
                                                  const std::array<int, 64>& shifts,
                                                  const std::array<int, 64>& offsets) {
  std::array<Bitboard, Size> database{};
  Bitboard* entries = database.data();
  for (int s = 0; s < 64; s++) {
    const RayVariations r0 = rayVariations(s, directions[0]), r1 = rayVariations(s, directions[1]),
                        r2 = rayVariations(s, directions[2]), r3 = rayVariations(s, directions[3]);
    Bitboard* block = entries + offsets[s];
    const Bitboard magic = magics[s];
    const int shift = shifts[s];
    // The four counts multiply to the size of the square's block, for a rook on a1 64 * 1 * 64 * 1
    // = 4096, so a collision-free magic writes each entry exactly once.
    for (int a = 0; a < r0.count; a++)
      for (int b = 0; b < r1.count; b++)
        for (int c = 0; c < r2.count; c++) {
          const Bitboard occupancy = r0.occupancy[a] | r1.occupancy[b] | r2.occupancy[c];
          const Bitboard attacks = r0.attacks[a] | r1.attacks[b] | r2.attacks[c];
          for (int d = 0; d < r3.count; d++)
            block[((occupancy | r3.occupancy[d]) * magic) >> shift] = attacks | r3.attacks[d];
        }
  }
  return database;
}

}  // namespace

// The lookups read these names, while the databases are computed from the file-local constants
// behind them, so the two cannot drift apart.
const std::array<int, 64> MagicShiftsRook = RookShifts;
const std::array<int, 64> MagicShiftsBishop = BishopShifts;
const std::array<int, 64> MagicRookIndexes = RookOffsets;
const std::array<int, 64> MagicBishopIndexes = BishopOffsets;

// The extern declarations in magics.h give this and the other constexpr tables external linkage;
// without that include they would be private to this file and the lookups would not link.
constexpr std::array<Bitboard, 64> KnightMap = bySquare([](int s) {
  return leaperMap(s, {17, 15, 10, 6, -6, -10, -15, -17}, 2);
});
constexpr std::array<Bitboard, 64> KingMap = bySquare([](int s) {
  return leaperMap(s, {1, -1, 7, -7, 8, -8, 9, -9}, 1);
});
constexpr std::array<Bitboard, 64> OccupancyMaskRook =
    bySquare([](int s) { return relevantOccupancy(s, RookDirections); });
constexpr std::array<Bitboard, 64> OccupancyMaskBishop =
    bySquare([](int s) { return relevantOccupancy(s, BishopDirections); });

// Eight entries fill 64 bytes, and every block's length is a multiple of 32 entries, so aligning
// the table puts the start of each block on a 64-byte boundary too.
alignas(64) constexpr std::array<Bitboard, ROOK_DATABASE_SIZE> MoveDatabaseRook =
    makeDatabase<ROOK_DATABASE_SIZE>(RookDirections, MagicNumberRook, RookShifts, RookOffsets);
alignas(64) constexpr std::array<Bitboard, BISHOP_DATABASE_SIZE> MoveDatabaseBishop =
    makeDatabase<BISHOP_DATABASE_SIZE>(BishopDirections, MagicNumberBishop, BishopShifts, BishopOffsets);

// The empty board's sets of a1 and d4.
static_assert(MoveDatabaseRook[0] == 0x01010101010101FEull);
// With no blockers the product is zero, so a block's first entry is the empty-board set whatever
// the magic.
static_assert(MoveDatabaseBishop[BishopOffsets[27]] == 0x8041221400142241ull);
