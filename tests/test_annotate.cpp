// varnock annotate, end to end: planted faults get their marks and quiet moves
// none, the output reads back move for move, unreadable games are named and
// skipped, and a budget gives the same annotation every time.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "src/commands/annotate.h"
#include "src/commands/pgn.h"
#include "tests/go_helpers.h"
#include "tests/program.h"

namespace {

const std::string DATA = std::string(VARNOCK_SOURCE_DIR) + "/tests/data/";

ProgramRun annotate(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> all = {"annotate"};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(VARNOCK_BINARY, all, input);
}

std::string singleBlanks(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// A game as this project's reader reads it, its moves in coordinate text.
struct ReadGame {
  PgnGame game;
  std::vector<std::string> uci;
};

std::vector<ReadGame> readGames(const std::string& text) {
  std::vector<ReadGame> games;
  for (const PgnRecord& record : splitPgnGames(text)) {
    ReadGame read{readPgnGame(record), {}};
    EXPECT_EQ(read.game.problem, "") << record.text;
    const std::string fen = pgnTag(read.game, "FEN");
    int failedAt = 0;
    EXPECT_EQ(sanToUci(fen.empty() ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" : fen,
                       pgnTag(read.game, "Variant") == "Chess960", read.game.moves, read.uci, failedAt),
              "")
        << record.text;
    games.push_back(std::move(read));
  }
  return games;
}

// The marks of a game's moves by their place, e.g. {22: "??"} for White's 12th
// move of a game from the start.
std::map<std::size_t, std::string> marksOf(const PgnGame& game) {
  std::map<std::size_t, std::string> marks;
  for (std::size_t i = 0; i < game.moves.size(); i++) {
    const std::string& san = game.moves[i];
    const std::size_t at = san.find_first_of("?!");
    if (at != std::string::npos) marks[i] = san.substr(at);
  }
  return marks;
}

}  // namespace

TEST(Annotate, PlantedFaultsAreMarkedAndQuietMovesAreNot) {
  const ProgramRun run = annotate({DATA + "annotate-faults.pgn", "--nodes", "100000"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<ReadGame> games = readGames(run.out);
  ASSERT_EQ(games.size(), 5u) << run.out;
  const std::string text = singleBlanks(run.out);

  // 12. Qb4 leaves the queen to the bishop: the 7th ply from move 9.
  EXPECT_EQ(marksOf(games[0].game), (std::map<std::size_t, std::string>{{6, "??"}})) << run.out;
  EXPECT_NE(text.find("12. Qb4?? {[%eval"), std::string::npos) << run.out;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Blunder: win chance \d+% -> \d+%\.\} \(12\. (?!Qb4))")))
      << run.out;
  // 1. h3 misses Rd8#, which the variation shows.
  EXPECT_EQ(marksOf(games[1].game), (std::map<std::size_t, std::string>{{0, "??"}})) << run.out;
  EXPECT_NE(text.find("(1. Rd8#)"), std::string::npos) << run.out;
  // 1... Kf6 gives up the opposition, and the draw with it; Kd7 keeps it.
  const auto ending = marksOf(games[2].game);
  ASSERT_EQ(ending.size(), 1u) << run.out;
  ASSERT_EQ(ending.begin()->first, 1u) << run.out;
  EXPECT_TRUE(ending.begin()->second == "?" || ending.begin()->second == "??") << run.out;
  EXPECT_NE(text.find("(1... Kd7 {[%eval"), std::string::npos) << run.out;
  // An engine's Chess960 opening has nothing to mark.
  EXPECT_TRUE(marksOf(games[3].game).empty()) << run.out;
  // A mate let go is marked however sure the win stays.
  EXPECT_EQ(marksOf(games[4].game), (std::map<std::size_t, std::string>{{0, "?!"}})) << run.out;
  EXPECT_NE(text.find("1. h3?! {[%eval 5."), std::string::npos) << run.out;

  // Accuracies and counts: in the tags and the first comment.
  EXPECT_EQ(pgnTag(games[0].game, "Annotator"), "Varnock " VARNOCK_EXPECTED_VERSION);
  EXPECT_TRUE(std::regex_match(pgnTag(games[0].game, "WhiteAccuracy"), std::regex(R"(\d{1,3}\.\d)")));
  EXPECT_NE(games[0].game.comment.find("White: accuracy " + pgnTag(games[0].game, "WhiteAccuracy") +
                                       ", 0 ?!, 0 ?, 1 ??."),
            std::string::npos)
      << games[0].game.comment;
  EXPECT_NE(games[1].game.comment.find("100000 nodes a position"), std::string::npos);
}

TEST(Annotate, TheOutputReadsBackMoveForMove) {
  const std::string input = readFile(DATA + "annotate-faults.pgn");
  const ProgramRun run = annotate({"-", "--nodes", "20000"}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<ReadGame> before = readGames(input);
  const std::vector<ReadGame> after = readGames(run.out);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t g = 0; g < before.size(); g++) {
    EXPECT_EQ(after[g].uci, before[g].uci) << "game " << g + 1;
    // The input's tags come first, in their order.
    for (std::size_t t = 0; t < before[g].game.tags.size(); t++)
      EXPECT_EQ(after[g].game.tags[t], before[g].game.tags[t]) << "game " << g + 1;
    // Every move has its score; a move that mates would have none.
    for (std::size_t i = 0; i < after[g].game.comments.size(); i++)
      EXPECT_TRUE(
          std::regex_search(after[g].game.comments[i], std::regex(R"(^\[%eval (-?\d+\.\d\d|#-?\d+)\])")))
          << "game " << g + 1 << " move " << i + 1 << ": " << after[g].game.comments[i];
    // The input's own comment stays, after the summary.
    EXPECT_NE(singleBlanks(after[g].game.comment).find(singleBlanks(before[g].game.comment)),
              std::string::npos)
        << after[g].game.comment;
  }
  // Annotated again, a game keeps its moves and takes the new comments only.
  const ProgramRun again = annotate({"-", "--nodes", "20000"}, run.out);
  EXPECT_EQ(again.out, run.out);
}

TEST(Annotate, AGameThatCannotBeReadIsNamedAndSkipped) {
  const ProgramRun run = annotate({DATA + "annotate-bad.pgn", "--nodes", "5000"});
  EXPECT_EQ(run.status, 1);
  const std::vector<ReadGame> games = readGames(run.out);
  ASSERT_EQ(games.size(), 2u) << run.out;
  EXPECT_EQ(pgnTag(games[0].game, "White"), "First");
  EXPECT_EQ(pgnTag(games[1].game, "White"), "Second");
  for (const char* line :
       {"annotate: game 2 (Illegal - Move) at line 8: move 2. Ke3: not a legal move in this position; "
        "skipped\n",
        "annotate: game 3 at line 15: a tag value without its closing quote; skipped\n",
        "annotate: game 4 (Crazy - House) at line 22: the variant \"Crazyhouse\" is not chess or Chess960; "
        "skipped\n",
        "annotate: game 6 (Cut - Off) at line 37: the move text ends without a result (1-0, 0-1, 1/2-1/2 or "
        "*): "
        "the game is cut off; skipped\n"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
  // The progress counts every game of the input.
  EXPECT_NE(run.err.find("annotate: game 5 of 6, move 1 of 2, "), std::string::npos) << run.err;
}

// The same game and budget give the same annotation on every run, whatever
// games came before it in the input.
TEST(Annotate, ABudgetGivesTheSameAnnotationEveryTime) {
  const std::string input = readFile(DATA + "annotate-faults.pgn");
  const std::vector<PgnRecord> records = splitPgnGames(input);
  ASSERT_GE(records.size(), 3u);
  for (const std::vector<std::string>& budget :
       {std::vector<std::string>{"--nodes", "30000"}, {"--depth", "6", "--lines", "2"}}) {
    std::vector<std::string> args = {"-"};
    args.insert(args.end(), budget.begin(), budget.end());
    const ProgramRun first = annotate(args, input);
    const ProgramRun second = annotate(args, input);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out) << budget[0];
    const ProgramRun alone = annotate(args, records[2].text);
    const std::vector<PgnRecord> annotated = splitPgnGames(first.out);
    ASSERT_EQ(annotated.size(), records.size());
    EXPECT_EQ(alone.out, annotated[2].text) << budget[0];
  }
}

// Games at once, each in a process of its own, come out as one at a time gives
// them, unreadable ones named in their place.
TEST(Annotate, JobsGiveTheSameOutput) {
  for (const char* file : {"annotate-faults.pgn", "annotate-bad.pgn"}) {
    const ProgramRun one = annotate({DATA + file, "--nodes", "20000"});
    const ProgramRun three = annotate({DATA + file, "--nodes", "20000", "--jobs", "3"});
    EXPECT_EQ(three.status, one.status) << file;
    EXPECT_EQ(three.out, one.out) << file;
    const std::regex skipped(R"(annotate: game \d+ [^\n]*; skipped\n)");
    std::string skipsOne, skipsThree;
    for (std::sregex_iterator it(one.err.begin(), one.err.end(), skipped), end; it != end; ++it)
      skipsOne += it->str();
    for (std::sregex_iterator it(three.err.begin(), three.err.end(), skipped), end; it != end; ++it)
      skipsThree += it->str();
    EXPECT_EQ(skipsThree, skipsOne) << file;
  }
}

// Each position's score is what a fresh engine finds there with the same
// budget (Clear Hash, position, go nodes N), as a GUI or the web page asks it.
TEST(Annotate, EachScoreIsAFreshEnginesSearch) {
  const std::string input = readFile(DATA + "annotate-faults.pgn");
  const std::string first = splitPgnGames(input)[0].text;
  const ProgramRun run = annotate({"-", "--nodes", "30000"}, first);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<ReadGame> games = readGames(run.out);
  ASSERT_EQ(games.size(), 1u);
  const std::string fen = pgnTag(games[0].game, "FEN");
  EngineProcess engine;
  std::string moves;
  for (std::size_t i = 0; i < games[0].uci.size(); i++) {
    moves += " " + games[0].uci[i];
    engine.send("setoption name Clear Hash");
    const GoReply reply = go(engine, "position fen " + fen + " moves" + moves, "go nodes 30000");
    ASSERT_FALSE(reply.infos.empty());
    const std::string& last = reply.infos.back();
    const int score = std::stoi(field(last, "cp"));
    // The first move is White's: after it, Black is to move.
    const int white = i % 2 == 0 ? -score : score;
    char eval[32];
    std::snprintf(eval, sizeof(eval), "[%%eval %s%d.%02d]", white < 0 ? "-" : "", std::abs(white) / 100,
                  std::abs(white) % 100);
    EXPECT_TRUE(games[0].game.comments[i].starts_with(eval))
        << i << ": " << games[0].game.comments[i] << " vs " << last;
  }
  engine.send("quit");
  engine.finish();
}

// A game that ends in mate or stalemate ends on a position without a legal
// move, whose search has a line without moves.
TEST(Annotate, GamesEndingWithoutALegalMove) {
  const std::string games =
      "[Event \"Mate\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n"
      "[Event \"Stalemate\"]\n[FEN \"7k/4Q3/6K1/8/8/8/8/8 w - - 0 1\"]\n\n1. Qf7 1/2-1/2\n\n";
  const ProgramRun run = annotate({"-", "--nodes", "2000"}, games);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Qh4#"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Qf7"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1/2-1/2"), std::string::npos) << run.out;
}

TEST(Annotate, BadArgumentsAndInputs) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--nodes", "0"}, "annotate: --nodes takes a whole number from 1 to 2000000000, not '0'\n"},
      {{"--depth"}, "annotate: --depth needs a value\n"},
      {{"--lines=x"}, "annotate: --lines takes a whole number from 1 to 256, not 'x'\n"},
      {{"--jobs", "0"}, "annotate: --jobs takes a whole number from 1 to 256, not '0'\n"},
      {{"--speed", "3"}, "annotate: unknown option '--speed'\n"},
      {{"a.pgn", "b.pgn"}, "annotate: one input only, not 'b.pgn' too\n"},
      {{"/nonexistent/games.pgn"}, "annotate: cannot read /nonexistent/games.pgn\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = annotate(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
  }
  const ProgramRun empty = annotate({"-"}, "\n\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "annotate: no games in standard input\n");
}

TEST(Annotate, MarksAndAccuracyFollowTheLoss) {
  struct Case {
    double loss;
    Mark mark;
  };
  for (const Case& c : {Case{0, Mark::None},
                        {99.5, Mark::None},
                        {100, Mark::Inaccuracy},
                        {199, Mark::Inaccuracy},
                        {200, Mark::Mistake},
                        {300, Mark::Blunder},
                        {1000, Mark::Blunder}})
    EXPECT_EQ(markForLoss(c.loss), c.mark) << c.loss;
  EXPECT_DOUBLE_EQ(moveAccuracy(0), 100);
  EXPECT_NEAR(moveAccuracy(100), 60.65, 0.01);
  EXPECT_LT(moveAccuracy(300), moveAccuracy(200));
}
