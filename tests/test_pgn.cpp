// The PGN reader: a text cut into its games, each game's tags, moves and
// comments, and moves between SAN and coordinate text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/commands/pgn.h"

namespace {

// Runs sample PGN texts through splitPgnGames and the resulting records through readPgnGame, then
// checks the records' boundaries and the games' tags, moves, comments and problem text. A second
// group of tests works on moves alone: sanToUci turns SAN into coordinate text from a given FEN,
// and uciToSan turns the result back, so each direction checks the other. Failures come back as a
// problem text that is empty on success, and the tests compare that text or search it for a
// phrase.
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Returns the coordinate moves, while the outcome goes to the caller's problem and failedAt. Each
// call overwrites both, so check them before the next call.
std::vector<std::string> uciOf(const std::string& fen, bool chess960, const std::vector<std::string>& san,
                               std::string& problem, int& failedAt) {
  std::vector<std::string> uci;
  problem = sanToUci(fen, chess960, san, uci, failedAt);
  return uci;
}

}  // namespace

TEST(Pgn, ATextIsCutIntoItsGames) {
  const std::string text =
      "[Event \"one\"]\n\n"
      "1. e4 {a comment that runs on\n"
      "[%clk 0:01:00] to a line that starts like a tag} e5 1-0\n"
      "[Event \"two\"]\n"
      "1. d4 d5 ; a comment to the line's end: {\n"
      "2. c4 *\n\n"
      "% an escaped line\n"
      "[Event \"three\"]\n\n"
      "1. c4 {a comment left open\n\n"
      "[Event \"four\"]\n\n"
      "1. Nf3 1/2-1/2\n"
      "1. g3 g6";
  const std::vector<PgnRecord> records = splitPgnGames(text);
  // An assertion rather than an expectation: the loop below indexes three arrays of five entries
  // by record number.
  ASSERT_EQ(records.size(), 5u);
  const bool ended[] = {true, true, false, true, false};
  const char* results[] = {"1-0", "*", "", "1/2-1/2", ""};
  const int lines[] = {1, 5, 10, 14, 17};
  for (std::size_t i = 0; i < records.size(); i++) {
    EXPECT_EQ(records[i].ended, ended[i]) << i;
    EXPECT_EQ(records[i].result, results[i]) << i;
    EXPECT_EQ(records[i].firstLine, lines[i]) << i;
  }
  // The line starting with [%clk lies inside a brace comment, so it must stay in the first record
  // and not open a new one.
  EXPECT_NE(records[0].text.find("[%clk"), std::string::npos);
  // A byte-order mark and Windows line ends change nothing.
  const std::vector<PgnRecord> windows = splitPgnGames("\xEF\xBB\xBF[Event \"a\"]\r\n\r\n1. e4 *\r\n");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].text, "[Event \"a\"]\n\n1. e4 *\n");
  EXPECT_TRUE(windows[0].ended);
  // Without tags a record is read as move text alone.
  const PgnGame last = readPgnGame(PgnRecord{"1. g3 g6 *\n", 1, true, "*"});
  EXPECT_EQ(last.problem, "");
  EXPECT_TRUE(last.tags.empty());
  // Move numbers and the closing result are left out of the moves.
  EXPECT_EQ(last.moves, (std::vector<std::string>{"g3", "g6"}));
}

TEST(Pgn, AGameReadsItsTagsMovesAndComments) {
  // Wrapped as exports wrap: comments, a variation and NAGs at the start of a line.
  const std::string text =
      "[Event \"Club \\\"open\\\"\"]\n[White \"A\"]\n\n"
      "{Before the moves} 1. e4 {[%eval 0.30]} 1... e5\n"
      "{[%eval 0.25]} 2. Nf3?!\n"
      "(2. f4 exf4)\n"
      "$6 2... Nc6 *\n";
  const std::vector<PgnRecord> records = splitPgnGames(text);
  ASSERT_EQ(records.size(), 1u);
  const PgnGame game = readPgnGame(records[0]);
  EXPECT_EQ(game.problem, "");
  ASSERT_EQ(game.tags.size(), 2u);
  // The backslashes that escape the inner quotes are removed from the value.
  EXPECT_EQ(game.tags[0].second, "Club \"open\"");
  EXPECT_EQ(pgnTag(game, "White"), "A");
  // A missing tag reads as an empty string, not as an error.
  EXPECT_EQ(pgnTag(game, "Black"), "");
  EXPECT_EQ(game.comment, "Before the moves");
  // The variation, the NAG and the repeated number "1..." leave no entry, but a suffix such as ?!
  // stays on its move.
  EXPECT_EQ(game.moves, (std::vector<std::string>{"e4", "e5", "Nf3?!", "Nc6"}));
  // This list runs parallel to the moves, with an empty string where a move has no comment. Text
  // before the first move goes to game.comment instead.
  EXPECT_EQ(game.comments, (std::vector<std::string>{"[%eval 0.30]", "[%eval 0.25]", "", ""}));
}

TEST(Pgn, BrokenTextSaysWhy) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"[Event \"no closing quote]\n\n1. e4 *\n", "a tag value without its closing quote"},
      {"[Event \"no bracket\"\n\n1. e4 *\n", "a tag without its closing bracket"},
      {"[Event \"cut\"]\n\n1. e4 e5 2.\n", "the game is cut off"},
      {"[Event \"no moves\"]\n", "no moves and no result: the game is cut off"},
      {"[Event \"long\"]\n\n1. " + std::string(300, 'e') + " *\n",
       "a tag or move longer than 255 characters"},
  };
  for (const Case& c : cases) {
    const std::vector<PgnRecord> records = splitPgnGames(c.text);
    // Even broken text must yield one record, because the reason is reported only when that record
    // is read.
    ASSERT_EQ(records.size(), 1u) << c.text;
    const std::string problem = readPgnGame(records[0]).problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

TEST(Pgn, SanBecomesCoordinateMovesAndBack) {
  std::string problem;
  int failedAt = 0;
  const std::vector<std::string> uci =
      uciOf(START, false, {"e4", "d5", "exd5", "c6", "dxc6", "Qd6", "cxb7", "Kd8", "bxa8Q", "Nf6", "Qxb8+"},
            problem, failedAt);
  EXPECT_EQ(problem, "");
  // On success failedAt equals the number of moves given, here 11; on failure it is the zero-based
  // index of the refused move.
  EXPECT_EQ(failedAt, 11);
  EXPECT_EQ(uci, (std::vector<std::string>{"e2e4", "d7d5", "e4d5", "c7c6", "d5c6", "d8d6", "c6b7", "e8d8",
                                           "b7a8q", "g8f6", "a8b8"}));
  // The way back writes its own notation: bxa8Q gains its equals sign, and Qxb8+ loses its plus
  // because the bishop on c8 shields the king on d8.
  EXPECT_EQ(uciToSan(START, false, {}, uci),
            (std::vector<std::string>{"e4", "d5", "exd5", "c6", "dxc6", "Qd6", "cxb7", "Kd8", "bxa8=Q", "Nf6",
                                      "Qxb8"}));
  // A line after the moves played; it stops at a move that is not legal.
  EXPECT_EQ(uciToSan(START, false, {"e2e4", "e7e5"}, {"d1h5", "b8c6", "f1c4", "g8f6", "h5f7", "e8e7"}),
            (std::vector<std::string>{"Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"}));

  struct Bad {
    std::vector<std::string> san;
    int at;
    std::string problem;
  };
  // Two kinds of refusal are kept apart: well-formed SAN that fits no legal move, and text that is
  // not shaped like a move. In the long knight line, Nd4 fails at index 10 because the other white
  // knight already stands on d4.
  const Bad bad[] = {
      {{"e4", "e5", "Ke3"}, 2, "not a legal move in this position"},
      {{"e4", "e5", "Bxe5"}, 2, "not a legal move in this position"},
      {{"e4", "e5", "Nf3", "Nc6", "Nc3", "a6", "Nb5", "b6", "Nbd4", "h6", "Nd4"}, 10, "not a legal move"},
      {{"d4", "e5", "dxe5", "f6", "exf6", "Nc6", "fxg7", "d6", "gxh8"}, 8, "a promotion names its piece"},
      {{"e4", "e5", "O-"}, 2, "not a move"},
      {{"e4", "e5", "e8="}, 2, "not a move"},
      {{"e4", "Ke7!!x"}, 1, "not a move"},
      {{"--"}, 0, "not a move"},
  };
  for (const Bad& b : bad) {
    // The returned moves are ignored; only the reason and the index matter here.
    uciOf(START, false, b.san, problem, failedAt);
    EXPECT_EQ(failedAt, b.at) << b.san.back();
    EXPECT_NE(problem.find(b.problem), std::string::npos) << b.san.back() << ": " << problem;
  }
  // Two knights reach d2: which one must be said.
  uciOf("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false, {"Nd2"}, problem, failedAt);
  EXPECT_EQ(problem, "ambiguous: more than one piece can make it");
  EXPECT_EQ(uciOf("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false, {"Nbd2"}, problem, failedAt),
            (std::vector<std::string>{"b1d2"}));
  // Fields a tab or several blanks apart, as the engine's own FEN reader takes them.
  EXPECT_EQ(uciOf("8/4k3/8/4K3/4P3/8/8/8 w\t-  - 0 1", false, {"Kd5"}, problem, failedAt),
            (std::vector<std::string>{"e5d5"}));
  // e8Q without its sign, as some programs write it.
  EXPECT_EQ(uciOf("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", false, {"e8Q+"}, problem, failedAt),
            (std::vector<std::string>{"e7e8q"}));
}

TEST(Pgn, Chess960CastlesAreTheKingTakingItsRook) {
  // The king stands on e1 with rooks on a1 and f1, and the castling letters name those rooks by
  // file.
  const std::string fen = "rnbqkrnb/pppppppp/8/8/8/8/PPPPPPPP/RNBQKRNB w FAfa - 0 1";
  std::string problem;
  int failedAt = 0;
  // Nh3 clears g1, the king's target square. The castle is then written e1f1, from the king's
  // square to its rook's, although the king lands on g1.
  const std::vector<std::string> uci = uciOf(fen, true, {"Nh3", "Nh6", "O-O"}, problem, failedAt);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(uci, (std::vector<std::string>{"g1h3", "g8h6", "e1f1"}));
  EXPECT_EQ(uciToSan(fen, true, {}, uci), (std::vector<std::string>{"Nh3", "Nh6", "O-O"}));
  // A standard game writes the king's two squares.
  EXPECT_EQ(uciOf(START, false, {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O"}, problem, failedAt).back(),
            "e1g1");
}
