/*
 * Checks the scores that put moves in order for the search, and the killers and history those
 * scores draw on. The Ordering tests set up a position, generate and score its moves, then look
 * scores up by a move's text. The MoveOrdering tests call the picking and updating functions
 * directly on small made-up lists. Both kinds work on the one search thread, so killers and
 * history left by one test are still there for the next unless something clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/movegen.h"
#include "src/rules/notation.h"
#include "src/rules/psqt.h"
#include "src/search/ordering.h"
#include "src/search/rootsearch.h"

namespace {

// The engine's search thread, whose state these tests set and read.
SearchThread& Thread = searchThread();

struct Ordering : ::testing::Test {
  Board board{};
  Move moves[MAX_MOVES]{};
  int values[MAX_MOVES]{};
  int count = 0;

  // After clearHistory a move's good count equals its total, so the history term, good * 512 /
  // total, is the 512 that the expected scores below start from.
  void SetUp() override {
    clearKillers(Thread);
    clearHistory(Thread);
  }
  // Killers go on the way out too: KillerUpdateShiftsOnlyNewMoves runs without this fixture and
  // expects height 4 to be empty.
  void TearDown() override { clearKillers(Thread); }
  // Leaves killers and history alone, so a test can set them and score the same position again.
  // The height picks the stack entry whose killers count.
  void score(const char* fen, int height = 0, Move tableMove = 0) {
    initializeBoard(board, fen);
    count = 0;
    genAllMoves(board, moves, count);
    evaluateMoves(Thread, Thread.stack[height], board, values, moves, count, tableMove);
  }
  // Needs a position set up by score. A text that matches no move fails the test and gives 0.
  Move find(const std::string& text) const {
    for (int i = 0; i < count; i++) {
      // Room for a promotion such as a7a8q and the terminator.
      char buffer[6];
      moveToString(buffer, moves[i], board);
      if (text == buffer) return moves[i];
    }
    ADD_FAILURE() << "no move " << text;
    return 0;
  }
  // The two arrays run in parallel: a move's index in moves is its score's index in values.
  int valueOf(const std::string& text) const {
    const Move m = find(text);
    return values[std::find(moves, moves + count, m) - moves];
  }
  // Placement read from the row numbered by the mover's type.
  static int placement(int type, int from, int to) { return PSQTopening[type][to] - PSQTopening[type][from]; }
};

// Squares count from a1 = 0 along the ranks: e4 is 4 + 8 * 3 = 28.
constexpr int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

}  // namespace

TEST_F(Ordering, FreshHistoryAndTheTypeNumberedPlacementRow) {
  score(START_FEN);
  ASSERT_EQ(count, 20);
  // Pawn moves read the white-pawn row, knight moves the black-pawn row.
  EXPECT_EQ(valueOf("e2e4"), 512 + placement(PAWN, sq("e2"), sq("e4")));
  EXPECT_EQ(valueOf("g1f3"), 512 + placement(KNIGHT, sq("g1"), sq("f3")));
  EXPECT_NE(placement(KNIGHT, sq("g1"), sq("f3")),
            PSQTopening[makePiece(KNIGHT, WHITE)][sq("f3")] - PSQTopening[makePiece(KNIGHT, WHITE)][sq("g1")])
      << "the test needs a square pair where the two rows differ";
}

TEST_F(Ordering, VictimKindAndSliderTerms) {
  // Bishop and rook moves score no placement; castling and en passant get
  // their flat bonus, en passant without a victim.
  score("4k3/8/8/3pP3/8/8/8/R3K2B w Q d6 0 1");
  EXPECT_EQ(valueOf("e5d6"), 200 + 512 + placement(PAWN, sq("e5"), sq("d6")));
  EXPECT_EQ(valueOf("e1c1"), 256 + 512 + placement(KING, sq("e1"), sq("c1")));
  EXPECT_EQ(valueOf("h1g2"), 512);
  // A victim adds five times its value: 500 for this pawn, 5 * 325 = 1625 for the knight and 5000
  // for the queen further down.
  EXPECT_EQ(valueOf("h1d5"), 512 + 5 * 100);
  EXPECT_EQ(valueOf("a1a7"), 512);

  // The victim alone counts, whoever takes it.
  score("4k3/8/8/3q4/4P3/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(valueOf("e4d5") - 512 - placement(PAWN, sq("e4"), sq("d5")), 5000);
  EXPECT_EQ(valueOf("d1d5") - 512 - placement(QUEEN, sq("d1"), sq("d5")), 5000);
}

TEST_F(Ordering, PromotionsGetNoBonusOfTheirOwn) {
  score("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  // The placement term follows the pawn's row to a8, so the piece chosen makes no difference.
  EXPECT_EQ(valueOf("a7a8q"), 512 + placement(PAWN, sq("a7"), sq("a8")));
  EXPECT_EQ(valueOf("a7a8n"), valueOf("a7a8q"));
  EXPECT_EQ(valueOf("a7b8r"), 512 + 5 * 325 + placement(PAWN, sq("a7"), sq("b8")));
}

TEST_F(Ordering, TableMoveKillersAndHistory) {
  score(START_FEN);
  const Move e4 = find("e2e4"), d4 = find("d2d4"), nf3 = find("g1f3");
  const int baseE4 = valueOf("e2e4"), baseD4 = valueOf("d2d4"), baseNf3 = valueOf("g1f3");

  Thread.stack[7].killers = {d4, nf3};
  // Three good of seven gives 1536 / 7 = 219 in whole numbers, which takes the place of the fresh
  // 512.
  setHistory(Thread, e4, 3, 7);
  score(START_FEN, 7, e4);
  EXPECT_EQ(valueOf("e2e4"), baseE4 - 512 + 3 * 512 / 7 + 16384);
  EXPECT_EQ(valueOf("d2d4"), baseD4 + 256);
  EXPECT_EQ(valueOf("g1f3"), baseNf3 + 256);
  // Killers belong to their height only.
  score(START_FEN, 6);
  EXPECT_EQ(valueOf("d2d4"), baseD4);
  // One move in both slots counts twice.
  Thread.stack[7].killers = {d4, d4};
  score(START_FEN, 7, d4);
  EXPECT_EQ(valueOf("d2d4"), baseD4 + 512 + 16384);
}

// The third argument is the number of moves already taken, so the live entries are the first 4
// minus that many. The first call picks 11, the earlier of the two nines, and the last live entry,
// 13 with its 1, drops into the gap. The remaining moves therefore do not keep their order.
TEST(MoveOrdering, GetNextMoveTakesTheFirstGreatestAndFillsTheGap) {
  Move moves[] = {10, 11, 12, 13};
  int values[] = {5, 9, 9, 1};
  EXPECT_EQ(getNextMove(moves, values, 0, 4), 11);
  EXPECT_EQ(std::vector<Move>(moves, moves + 3), (std::vector<Move>{10, 13, 12}));
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{5, 1, 9}));
  EXPECT_EQ(getNextMove(moves, values, 1, 4), 12);
  EXPECT_EQ(getNextMove(moves, values, 2, 4), 10);
  EXPECT_EQ(getNextMove(moves, values, 3, 4), 13);

  // The last pick takes entry 0 whatever the values say.
  Move single[] = {40, 41};
  int low[] = {-7, 100};
  EXPECT_EQ(getNextMove(single, low, 1, 2), 40);
}

// A new killer enters slot 0 and pushes the old one to slot 1. A move already in slot 0 changes
// nothing; shifting it would fill both slots with one move.
TEST(MoveOrdering, KillerUpdateShiftsOnlyNewMoves) {
  Thread.stack[5].killers = {0, 0};
  updateKillers(Thread.stack[5], 100);
  EXPECT_EQ(Thread.stack[5].killers, (std::array<Move, 2>{100, 0}));
  updateKillers(Thread.stack[5], 200);
  EXPECT_EQ(Thread.stack[5].killers, (std::array<Move, 2>{200, 100}));
  updateKillers(Thread.stack[5], 200);
  EXPECT_EQ(Thread.stack[5].killers, (std::array<Move, 2>{200, 100}));
  updateKillers(Thread.stack[5], 100);  // the second killer comes back first
  EXPECT_EQ(Thread.stack[5].killers, (std::array<Move, 2>{100, 200}));
  EXPECT_EQ(Thread.stack[4].killers, (std::array<Move, 2>{0, 0}));
  Thread.stack[5].killers = {0, 0};
}

// A total that reaches 16384 is halved together with its good count, which rounds up: 301 goes
// from 5 of 16383 to 3 of 8192.
TEST(MoveOrdering, HistoryCountsAndHalvesAtTheLimit) {
  clearHistory(Thread);
  const Move searched[] = {300, 301, 302, 303};
  setHistory(Thread, 303, 3, 7);
  setHistory(Thread, 301, 5, 16383);
  setHistory(Thread, 302, 4, 16383);
  setHistory(Thread, 300, 1, 16382);
  // The score the ordering reads follows the counts through every update.
  const auto expectScores = [](const char* when) {
    for (const Move m : {0, 300, 301, 302, 303})
      EXPECT_EQ(Thread.historyScore[m], Thread.historyGood[m] * 512 / Thread.historyTotal[m])
          << when << " " << m;
  };
  expectScores("set");

  // All four searched moves count one more try. Move 300 ends at 16383, one short of the limit,
  // and so is not halved yet.
  updateHistory(Thread, 50, 40, 300, searched, 4);  // cut off: 300 counted good
  EXPECT_EQ(Thread.historyGood[300], 2);
  EXPECT_EQ(Thread.historyTotal[300], 16383);
  EXPECT_EQ(Thread.historyTotal[301], 8192);
  EXPECT_EQ(Thread.historyGood[301], 3);
  EXPECT_EQ(Thread.historyTotal[302], 8192);
  EXPECT_EQ(Thread.historyGood[302], 2);
  EXPECT_EQ(Thread.historyTotal[303], 8);
  EXPECT_EQ(Thread.historyScore[303], 3 * 512 / 8);
  expectScores("cut-off");

  updateHistory(Thread, 39, 40, 300, searched, 1);  // no cut-off: only the count
  EXPECT_EQ(Thread.historyGood[300], 1);            // halved from 2 at 16383 + 1
  EXPECT_EQ(Thread.historyTotal[300], 8192);
  expectScores("halved");
  // Starting at searched + 1 with a length of 1 counts a try for 301 alone.
  updateHistory(Thread, 45, 40, 0, searched + 1, 1);  // a cut-off without a move counts nothing good
  EXPECT_EQ(Thread.historyGood[0], 1);
  EXPECT_EQ(Thread.historyTotal[301], 8193);
  expectScores("no move");
  clearHistory(Thread);
}
