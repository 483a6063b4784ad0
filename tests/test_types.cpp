// The vocabulary: its types do not mix with ints or with each other, and the
// score helpers tell where mates and the endgame tables' results begin, for
// either side.

#include <gtest/gtest.h>

#include <type_traits>

#include "src/rules/bitboards.h"
#include "src/rules/board.h"
#include "src/rules/movegen.h"
#include "src/rules/types.h"

// An int is none of them, and none of them is another.
static_assert(!std::is_convertible_v<int, Square> && !std::is_convertible_v<int, Colour> &&
              !std::is_convertible_v<int, Piece> && !std::is_convertible_v<int, PieceType>);
static_assert(!std::is_convertible_v<Colour, Square> && !std::is_convertible_v<Square, Colour> &&
              !std::is_convertible_v<Piece, Square> && !std::is_convertible_v<Square, Piece> &&
              !std::is_convertible_v<PieceType, Piece> && !std::is_convertible_v<Piece, PieceType> &&
              !std::is_convertible_v<Colour, PieceType> && !std::is_convertible_v<Colour, Piece>);
// The mix-ups the engine's calls could make, beside the calls as written.
static_assert(std::is_invocable_v<decltype(&makePiece), PieceType, Colour> &&
              !std::is_invocable_v<decltype(&makePiece), Colour, PieceType> &&
              !std::is_invocable_v<decltype(&makePiece), int, int>);
static_assert(std::is_invocable_v<decltype(&squareIsAttacked), const Board&, Colour, Square> &&
              !std::is_invocable_v<decltype(&squareIsAttacked), const Board&, Square, Colour> &&
              !std::is_invocable_v<decltype(&squareIsAttacked), const Board&, int, int>);
static_assert(std::is_invocable_v<decltype(&squareBit), Square> &&
              !std::is_invocable_v<decltype(&squareBit), int>);
static_assert(std::is_invocable_v<decltype(&makeMove), Square, Square, int, int> &&
              !std::is_invocable_v<decltype(&makeMove), int, int, int, int>);
// A square stepped on stays a square; two squares apart are a distance.
static_assert(std::is_same_v<decltype(E2 + 8), Square> && std::is_same_v<decltype(E4 - 16), Square> &&
              std::is_same_v<decltype(E4 - E2), int> && std::is_same_v<decltype(!WHITE), Colour>);
static_assert((!WHITE) == BLACK && (!BLACK) == WHITE && E2 + 16 == E4 && E4 - E2 == 16);

TEST(Scores, MatesAndTableResultsAreTellableForEitherSide) {
  struct Case {
    int score;
    bool mate, decisive;
  };
  const Case cases[] = {
      {mateIn(0), true, true},
      {mateIn(1), true, true},
      {mateIn(MAX_PLY), true, true},  // the longest path's mate
      {mateIn(MAX_PLY) - 1, false, true},
      {TB_WIN_SCORE, false, true},
      {TB_WIN_SCORE - MAX_PLY, false, true},  // a table's win at the deepest height
      {TB_WIN_BOUND - 1, false, false},
      {8000, false, false},
      {1, false, false},
      {0, false, false},
  };
  for (const Case& c : cases) {
    for (const int score : {c.score, -c.score}) {
      EXPECT_EQ(isMateScore(score), c.mate) << score;
      EXPECT_EQ(isDecisiveScore(score), c.decisive) << score;
    }
  }
  // Being mated mirrors mating, at every height a path reaches.
  for (int ply = 0; ply <= MAX_PLY; ply++) EXPECT_EQ(matedIn(ply), -mateIn(ply)) << ply;
}
