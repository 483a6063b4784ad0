// Win chances: the model's shape, and UCI_ShowWDL's field on the info lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "src/eval/wdl.h"
#include "src/rules/board.h"
#include "src/rules/position.h"
#include "src/rules/types.h"
#include "tests/go_helpers.h"
#include "tests/program.h"

namespace {

int materialOf(const std::string& fen) {
  static Board board;
  EXPECT_EQ(setupFromFen(board, fen), nullptr) << fen;
  return wdlMaterial(board);
}

}  // namespace

// Every 7 cp from -3000 to 3000: the exact 0 is checked on its own.
TEST(Wdl, ChancesSumTo1000AndTurnWithTheScore) {
  for (int material = 0; material <= 80; material++) {
    WinChances last{0, 0, 1000};
    for (int score = -3000; score <= 3000; score += 7) {
      const WinChances c = winChances(score, material);
      ASSERT_EQ(c.win + c.draw + c.loss, 1000) << score << " " << material;
      ASSERT_TRUE(c.win >= 0 && c.draw >= 0 && c.loss >= 0) << score << " " << material;
      // The win chance never falls and the loss chance never rises as the score grows.
      ASSERT_GE(c.win, last.win) << score << " " << material;
      ASSERT_LE(c.loss, last.loss) << score << " " << material;
      // A score and its negation are the same position seen from the other side.
      const WinChances other = winChances(-score, material);
      ASSERT_EQ(other.win, c.loss) << score << " " << material;
      last = c;
    }
    EXPECT_GT(winChances(1000, material).win, 900) << material;
    EXPECT_LT(winChances(-1000, material).win, 10) << material;
    // An exact 0, the search's draw, is drawn more often than a centipawn either way;
    // the expected points still rise through it.
    const WinChances below = winChances(-1, material), level = winChances(0, material),
                     above = winChances(1, material);
    EXPECT_EQ(level.win, level.loss) << material;
    EXPECT_GT(level.draw, std::max(below.draw, above.draw)) << material;
    EXPECT_LT(expectedPoints(below), expectedPoints(level)) << material;
    EXPECT_LT(expectedPoints(level), expectedPoints(above)) << material;
  }
}

TEST(Wdl, DrawsAreLikeliestNearALevelScoreAndMostInLongEndgames) {
  for (int material : {8, 14, 20}) {
    const int atZero = winChances(0, material).draw;
    for (int score = -2000; score <= 2000; score += 5) {
      if (std::abs(score) > 30) {
        EXPECT_LT(winChances(score, material).draw, atZero) << score << " " << material;
      }
    }
    // Fewer pieces, more draws at a level score.
    EXPECT_GT(atZero, winChances(0, 78).draw) << material;
    EXPECT_GT(winChances(50, material).draw, winChances(50, 78).draw) << material;
  }
}

TEST(Wdl, MatesAndTableWinsAreCertain) {
  for (const int score : {MATE_SCORE - 1, MATE_SCORE - 40, MATE_BOUND, TB_WIN_SCORE, TB_WIN_BOUND}) {
    const WinChances win = winChances(score, 40), loss = winChances(-score, 40);
    EXPECT_EQ(win.win, 1000) << score;
    EXPECT_EQ(loss.loss, 1000) << score;
  }
  EXPECT_EQ(expectedPoints(WinChances{400, 301, 299}), 550.5);
}

TEST(Wdl, MaterialCountsPiecesOfBothSides) {
  EXPECT_EQ(materialOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 78);
  EXPECT_EQ(materialOf("8/4k3/8/4K3/4P3/8/8/8 w - - 0 1"), 1);
  EXPECT_EQ(materialOf("6k1/5ppp/8/8/8/8/q4PPP/3R2K1 w - - 0 1"), 20);
}

// With UCI_ShowWDL every scored line says its chances right after the score;
// without it (the default) none does.
TEST(Wdl, ShowWdlAddsTheChancesToEveryScoredLine) {
  const std::regex scored(
      R"( score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? wdl (\d+) (\d+) (\d+) nodes )");
  EngineProcess engine;
  ASSERT_TRUE(engine.started());
  engine.send("uci");
  const std::vector<std::string> reply = engine.readUntil("uciok");
  EXPECT_NE(std::find(reply.begin(), reply.end(), "option name UCI_ShowWDL type check default false"),
            reply.end());

  const std::string kiwipete =
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const GoReply plain = go(engine, kiwipete, "go depth 6");
  for (const std::string& info : plain.infos) EXPECT_EQ(info.find(" wdl "), std::string::npos) << info;

  engine.send("setoption name UCI_ShowWDL value true");
  engine.send("setoption name MultiPV value 3");
  struct Case {
    std::string position;
    std::string firstScore;  // the first line's score and chances, where it is known
  };
  const Case cases[] = {
      {kiwipete, ""},
      {"position fen 6k1/5ppp/8/8/8/8/q4PPP/3R2K1 w - - 0 1", "score mate 1 wdl 1000 0 0"},
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1", "score mate 0 wdl 0 0 1000"},
  };
  for (const Case& c : cases) {
    const GoReply reply = go(engine, c.position, "go depth 6");
    ASSERT_FALSE(reply.infos.empty()) << c.position;
    for (const std::string& info : reply.infos) {
      std::smatch match;
      ASSERT_TRUE(std::regex_search(info, match, scored)) << info;
      EXPECT_EQ(std::stoi(match[3]) + std::stoi(match[4]) + std::stoi(match[5]), 1000) << info;
    }
    if (!c.firstScore.empty()) {
      EXPECT_NE(reply.infos.front().find(c.firstScore), std::string::npos) << reply.infos.front();
    }
  }
  engine.send("quit");
  engine.finish();
}
