// The vocabulary's score helpers: where mates and the endgame tables' results
// begin, for either side.

#include <gtest/gtest.h>

#include "src/rules/types.h"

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
