/*
 * Checks the pawn masks on hand-picked squares and then by relations that run over the board. The
 * passed-pawn masks of the two colours are tied together by mirroring, and the outpost masks are
 * derived from the passed-pawn masks, so a fault in the latter can show up in both tests.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "src/eval/masks.h"
#include "src/rules/board.h"

namespace {

// Expects a lower-case file letter and a rank digit and checks neither: "e4" gives file 4 and rank
// 3, square 28.
constexpr Square sq(std::string_view name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

Bitboard squares(std::initializer_list<std::string_view> names) {
  Bitboard b = 0;
  for (std::string_view name : names) b |= squareBit(sq(name));
  return b;
}

TEST(Masks, IsolatedPawnMasksAreTheNeighbouringFiles) {
  EXPECT_EQ(IsolatedPawnMasks[sq("a5")], FILES[1]);
  EXPECT_EQ(IsolatedPawnMasks[sq("h3")], FILES[6]);
  EXPECT_EQ(IsolatedPawnMasks[sq("e4")], FILES[3] | FILES[5]);
  // s & 7 is the square on the same file's first rank, so the mask may depend on the file alone.
  for (int s = 0; s < 64; s++) EXPECT_EQ(IsolatedPawnMasks[s], IsolatedPawnMasks[s & 7]) << s;
}

TEST(Masks, PassedPawnMasksCoverTheThreeFilesAhead) {
  EXPECT_EQ(PassedPawnMasks[WHITE][sq("e4")],
            squares({"d5", "d6", "d7", "d8", "e5", "e6", "e7", "e8", "f5", "f6", "f7", "f8"}));
  EXPECT_EQ(PassedPawnMasks[BLACK][sq("e4")],
            squares({"d1", "d2", "d3", "e1", "e2", "e3", "f1", "f2", "f3"}));
  // On the a-file there is one neighbour, so two files remain, less the pawn's own rank and the
  // one behind it.
  EXPECT_EQ(PassedPawnMasks[WHITE][sq("a2")], (FILES[0] | FILES[1]) & ~(RANKS[0] | RANKS[1]));
  EXPECT_EQ(PassedPawnMasks[WHITE][sq("h8")], 0u);
  EXPECT_EQ(PassedPawnMasks[BLACK][sq("c1")], 0u);
  // Each colour's mask is the other's seen from the far side of the board.
  for (int s = 0; s < 64; s++) {
    Bitboard mirrored = 0;
    for (int t = 0; t < 64; t++)
      if (PassedPawnMasks[WHITE][s] & squareBit(static_cast<Square>(t)))
        mirrored |= squareBit(static_cast<Square>(t ^ 56));
    // The index is flipped as well as the squares in the mask, or the two would describe different
    // pawns.
    EXPECT_EQ(PassedPawnMasks[BLACK][s ^ 56], mirrored) << s;
  }
}

TEST(Masks, OutpostMasksLeaveOutTheOwnFile) {
  EXPECT_EQ(OutpostSquareMasks[WHITE][sq("d5")], squares({"c6", "c7", "c8", "e6", "e7", "e8"}));
  EXPECT_EQ(OutpostSquareMasks[BLACK][sq("d4")], squares({"c3", "c2", "c1", "e3", "e2", "e1"}));
  for (int colour : {WHITE, BLACK})
    for (int s = 0; s < 64; s++)
      EXPECT_EQ(OutpostSquareMasks[colour][s], PassedPawnMasks[colour][s] & ~FILES[s & 7]) << colour << s;
  // One byte is one rank, lowest first: these are ranks 4 to 6 for White and, below, 3 to 5 for
  // Black.
  EXPECT_EQ(OutpostRanks[WHITE], 0x0000ffffff000000u);
  EXPECT_EQ(OutpostRanks[BLACK], 0x000000ffffff0000u);
}

TEST(Masks, ConnectedMasksHoldTheSidesAndTheSquaresBehind) {
  EXPECT_EQ(PawnConnectedMasks[WHITE][sq("e4")], squares({"d4", "f4", "d3", "f3"}));
  EXPECT_EQ(PawnConnectedMasks[BLACK][sq("e5")], squares({"d5", "f5", "d6", "f6"}));
  EXPECT_EQ(PawnConnectedMasks[WHITE][sq("a2")], squares({"b2", "b1"}));
  EXPECT_EQ(PawnConnectedMasks[WHITE][sq("h7")], squares({"g7", "g6"}));
  EXPECT_EQ(PawnConnectedMasks[BLACK][sq("g7")], squares({"f7", "h7", "f8", "h8"}));
  EXPECT_EQ(PawnConnectedMasks[WHITE][sq("e2")], squares({"d2", "f2", "d1", "f1"}));
  for (int colour : {WHITE, BLACK}) {
    // The masks are empty on both back ranks, though neighbouring squares exist there.
    for (int s : {sq("a1"), sq("e1"), sq("h1"), sq("a8"), sq("d8"), sq("h8")})
      EXPECT_EQ(PawnConnectedMasks[colour][s], 0u) << colour << s;
  }
}

}  // namespace
