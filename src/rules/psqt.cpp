/*
 * Builds, at compile time, the opening and endgame tables that score a piece on a square as
 * material plus placement. The maps hold files a to d only; buildTables mirrors them onto files h
 * to e for White, then flips the ranks and negates for Black. Maps are picked by PieceType, so
 * OpeningMaps and EndgameMaps must both keep that enum's order. A changed map entry therefore
 * moves four squares' scores, two for each colour.
 */
#include "rules/psqt.h"

#include "rules/types.h"

namespace {

using Map32 = std::array<int, 32>;

// clang-format off

// One row per rank from rank 1, files a..d; files h..e mirror them.
constexpr Map32 PawnOpeningMap32 = {
     -15,  -10,    0,    5,
     -15,  -10,    0,    5,
     -15,  -10,    0,   15,
     -15,  -10,    0,   25,
     -15,  -10,    0,   15,
     -15,  -10,    0,    5,
     -15,  -10,    0,    5,
     -15,  -10,    0,    5,
};
// The empty braces give 32 zeros, so a pawn's endgame score is its material alone, 100.
constexpr Map32 PawnEndgameMap32 = {};

// The last row is rank 8, so White's knight on a8 or h8 scores 325 - 135 = 190, against 275 on a1
// or h1.
constexpr Map32 KnightOpeningMap32 = {
     -50,  -40,  -30,  -25,
     -35,  -25,  -15,  -10,
     -20,  -10,    0,    5,
     -10,    0,   10,   15,
      -5,    5,   15,   20,
      -5,    5,   15,   20,
     -20,  -10,    0,    5,
    -135,  -25,  -15,  -10,
};
constexpr Map32 KnightEndgameMap32 = {
     -40,  -30,  -20,  -15,
     -30,  -20,  -10,   -5,
     -20,  -10,    0,    5,
     -15,   -5,    5,   10,
     -15,   -5,    5,   10,
     -20,  -10,    0,    5,
     -30,  -20,  -10,   -5,
     -40,  -30,  -20,  -15,
};

constexpr Map32 BishopOpeningMap32 = {
     -18,  -18,  -16,  -14,
      -8,    0,   -2,    0,
      -6,   -2,    4,    2,
      -4,    0,    2,    8,
      -4,    0,    2,    8,
      -6,   -2,    4,    2,
      -8,    0,   -2,    0,
      -8,   -8,   -6,   -4,
};
constexpr Map32 BishopEndgameMap32 = {
     -18,  -12,   -9,   -6,
     -12,   -6,   -3,    0,
      -9,   -3,    0,    3,
      -6,    0,    3,    6,
      -6,    0,    3,    6,
      -9,   -3,    0,    3,
     -12,   -6,   -3,    0,
     -18,  -12,   -9,   -6,
};

constexpr Map32 RookOpeningMap32 = {
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
      -2,   -1,    0,    0,
};
constexpr Map32 RookEndgameMap32 = {};

constexpr Map32 QueenOpeningMap32 = {
      -5,   -5,   -5,   -5,
       0,    0,    0,    0,
       0,    0,    0,    0,
       0,    0,    0,    0,
       0,    0,    0,    0,
       0,    0,    0,    0,
       0,    0,    0,    0,
       0,    0,    0,    0,
};
constexpr Map32 QueenEndgameMap32 = {
     -24,  -16,  -12,   -8,
     -16,   -8,   -4,    0,
     -12,   -4,    0,    4,
      -8,    0,    4,    8,
      -8,    0,    4,    8,
     -12,   -4,    0,    4,
     -16,   -8,   -4,    0,
     -24,  -16,  -12,   -8,
};

// The second column serves both the b- and the g-file, so 50 is the bonus on b1 and g1 alike.
// Values fall with each rank up to rank 4 and beyond, down to -70 on d8 and e8.
constexpr Map32 KingOpeningMap32 = {
      40,   50,   30,   10,
      30,   40,   20,    0,
      10,   20,    0,  -20,
       0,   10,  -10,  -30,
     -10,    0,  -20,  -40,
     -20,  -10,  -30,  -50,
     -30,  -20,  -40,  -60,
     -40,  -30,  -50,  -70,
};
constexpr Map32 KingEndgameMap32 = {
     -72,  -48,  -36,  -24,
     -48,  -24,  -12,    0,
     -36,  -12,    0,   12,
     -24,    0,   12,   24,
     -24,    0,   12,   24,
     -36,  -12,    0,   12,
     -48,  -24,  -12,    0,
     -72,  -48,  -36,  -24,
};

// clang-format on

constexpr std::array<const Map32*, 6> OpeningMaps = {&PawnOpeningMap32,   &KnightOpeningMap32,
                                                     &BishopOpeningMap32, &RookOpeningMap32,
                                                     &QueenOpeningMap32,  &KingOpeningMap32};
constexpr std::array<const Map32*, 6> EndgameMaps = {&PawnEndgameMap32,   &KnightEndgameMap32,
                                                     &BishopEndgameMap32, &RookEndgameMap32,
                                                     &QueenEndgameMap32,  &KingEndgameMap32};

// The braces zero all 32 rows of each table; buildTables fills only the 12 that stand for a piece
// and a colour.
struct ScoreTables {
  ScoreTable opening{};
  ScoreTable endgame{};
};

// White's rows from the maps, with the material added; Black's mirror them,
// negated. The EMPTY row and the unused codes stay zero.
constexpr ScoreTables buildTables() {
  ScoreTables tables;
  for (PieceType type = PAWN; type <= KING; ++type) {
    const int value = PieceValues[type];
    auto& whiteOpening = tables.opening[makePiece(type, WHITE)];
    auto& whiteEndgame = tables.endgame[makePiece(type, WHITE)];
    for (int rank = 0; rank < 8; rank++) {
      for (int i = 0; i < 4; i++) {
        // Each map entry lands on a square and its mirror on the same rank: rank 0 with i = 1
        // gives squares 1 and 6, b1 and g1, where an opening knight scores -40 + 325 = 285.
        for (int square : {rank * 8 + i, rank * 8 + 7 - i}) {
          whiteOpening[square] = (*OpeningMaps[type])[rank * 4 + i] + value;
          whiteEndgame[square] = (*EndgameMaps[type])[rank * 4 + i] + value;
        }
      }
    }
    for (int square = 0; square < 64; square++) {
      // Reads White's finished rows, so it must follow the loops above. A black knight on b8 (57)
      // looks up 57 ^ 56 = 1, White's b1, and scores -285 in the opening.
      tables.opening[makePiece(type, BLACK)][square] = -whiteOpening[InversionTable[square]];
      tables.endgame[makePiece(type, BLACK)][square] = -whiteEndgame[InversionTable[square]];
    }
  }
  return tables;
}

constexpr ScoreTables Tables = buildTables();

}  // namespace

// constexpr alone would make these names private to this source file; the extern declarations in
// the included header give them external linkage, so other files can link to them.
constexpr ScoreTable PSQTopening = Tables.opening;
constexpr ScoreTable PSQTendgame = Tables.endgame;
