/*
 * Checks the opening and endgame piece-square tables, first against fixed figures, then for the
 * symmetries that every square must obey, and last through the running sums a board holds after
 * being set up from a FEN. The figures include the piece's material value, and Black's are
 * negative, so a board's score is a plain sum over its pieces.
 */
#include <gtest/gtest.h>

#include "src/rules/board.h"
#include "src/rules/psqt.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"

namespace {

// A code is the piece type times 4 plus the colour in bit 0, so 20 and 21 are the two kings, while
// 2, 3 and 22 belong to no piece.
bool isPieceRow(int code) { return code <= 21 && (code & 3) < 2; }

}  // namespace

TEST(Psqt, Figures) {
  struct Case {
    int code, square, opening, endgame;
  };
  // Squares: a1 0, c1 2, d1 3, e1 4, g1 6, h1 7, a2 8, d3 19, d4 27, e4 28,
  // d5 35, e5 36, g7 54, h7 55, a8 56, b8 57, e8 60, g8 62, h8 63.
  const Case cases[] = {
      {0, 28, 125, 100},   {0, 8, 85, 100},     {0, 55, 85, 100},    {0, 19, 115, 100}, {1, 36, -125, -100},
      {4, 56, 190, 285},   {4, 63, 190, 285},   {4, 27, 340, 335},   {4, 6, 285, 295},  {5, 0, -190, -285},
      {5, 7, -190, -285},  {5, 57, -285, -295}, {8, 2, 309, 316},    {8, 28, 333, 331}, {8, 56, 317, 307},
      {12, 0, 503, 505},   {12, 35, 505, 505},  {12, 54, 504, 505},  {16, 3, 995, 992}, {16, 36, 1000, 1008},
      {16, 56, 1000, 976}, {20, 6, 150, 52},    {20, 4, 110, 76},    {20, 2, 130, 64},  {20, 60, 30, 76},
      {20, 35, 60, 124},   {21, 60, -110, -76}, {21, 62, -150, -52},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PSQTopening[c.code][c.square], c.opening) << c.code << " on " << c.square;
    EXPECT_EQ(PSQTendgame[c.code][c.square], c.endgame) << c.code << " on " << c.square;
  }
}

TEST(Psqt, Shape) {
  for (int code = 0; code < 32; code++) {
    for (int s = 0; s < 64; s++) {
      if (!isPieceRow(code)) {
        ASSERT_EQ(PSQTopening[code][s], 0) << code;
        ASSERT_EQ(PSQTendgame[code][s], 0) << code;
        continue;
      }
      // Files a-d mirror onto h-e.
      ASSERT_EQ(PSQTopening[code][s], PSQTopening[code][s ^ 7]) << code << " " << s;
      ASSERT_EQ(PSQTendgame[code][s], PSQTendgame[code][s ^ 7]) << code << " " << s;
      if (code & 1) {
        // XOR with 56 flips the rank and keeps the file: code 21 on e8 (60) holds -110, the
        // negative of code 20 on e1 (4).
        ASSERT_EQ(PSQTopening[code][s], -PSQTopening[code - 1][s ^ 56]) << code << " " << s;
        ASSERT_EQ(PSQTendgame[code][s], -PSQTendgame[code - 1][s ^ 56]) << code << " " << s;
      }
    }
  }
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(PSQTendgame[makePiece(ROOK, WHITE)][s], 505) << s;
    EXPECT_EQ(PSQTendgame[makePiece(PAWN, WHITE)][s], 100) << s;
  }
}

TEST(Psqt, BoardSums) {
  auto start = boardFromFen(START_FEN);
  EXPECT_EQ(start->openingScore, 0);
  EXPECT_EQ(start->endgameScore, 0);

  // Kings alone: the two kings' placement values, the 100s cancelling.
  auto kings = boardFromFen("4k3/8/8/8/8/8/8/6K1 w - - 0 1");
  // The g1 king's 150 and the e8 king's -110 add up to 40.
  EXPECT_EQ(kings->openingScore, 50 - 10);
  EXPECT_EQ(kings->endgameScore, -48 - (-24));

  auto pawn = boardFromFen("4k3/8/8/8/4P3/8/8/6K1 w - - 0 1");
  // Subtracting the kings' sums leaves the e4 pawn's own entry.
  EXPECT_EQ(pawn->openingScore - kings->openingScore, 125);
  EXPECT_EQ(pawn->endgameScore - kings->endgameScore, 100);

  // A position and its colour-flipped mirror have opposite sums.
  auto a = boardFromFen(PERFT_POSITION_4);
  auto b = boardFromFen(PERFT_POSITION_4_MIRRORED);
  // Without this, two zero sums would pass the negation checks below.
  EXPECT_NE(a->openingScore, 0);
  EXPECT_EQ(a->openingScore, -b->openingScore);
  EXPECT_EQ(a->endgameScore, -b->endgameScore);
}
