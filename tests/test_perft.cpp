/*
 * Checks move generation by counting leaves with perft, and checks moveGenTest, which reads
 * positions and expected counts from a file and reports on standard output. The Perft tests
 * compare the counter with figures written here. Other tests run a file through moveGenTest with
 * its output captured, cut off the timing lines and compare the rest as text, so the report's
 * wording and spacing are fixed by them. The tests at the end read the shipped suite files
 * directly, check the form of each line and recount the smaller figures.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/perft.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"

namespace {

// The blank at the end belongs to the text: the report prints what stands before the first
// semicolon as it is, so a result line has two blanks between the FEN and the count.
constexpr const char* START_LINE_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ";
constexpr const char* POSITION3_FEN = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 ";

std::string dataFile(const char* name) { return std::string(VARNOCK_SOURCE_DIR) + "/tests/data/" + name; }

// A file with exactly this text, removed again when the test ends.
struct TempFile {
  // The file lives as long as this object, so the object must stay in scope until the suite has
  // run.
  std::filesystem::path path;
  explicit TempFile(const std::string& text) {
    static int serial = 0;
    // The process id keeps test processes running side by side apart, and the serial number keeps
    // files within one process apart.
    path = std::filesystem::temp_directory_path() /
           ("varnock-perft-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".txt");
    // Binary mode leaves the \r\n of the line-ending cases as written. The unnamed stream closes
    // at the end of this statement, so the text is on disk before anyone opens the path.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove(path); }
};

struct SuiteRun {
  SuiteResult result;
  std::string output;
};

SuiteRun runSuite(const std::string& path) {
  SuiteRun run{};
  // moveGenTest both returns a result and prints, so the call runs inside the capture and hands
  // its result out through the reference to run.
  run.output = captureStdout([&] { run.result = moveGenTest(path.c_str()); });
  return run;
}

// Everything up to and including the node total; the timing lines are
// checked for their form only.
std::string withoutTiming(const std::string& output) {
  static const std::regex timing("Seconds: [0-9]+\\.[0-9]{6}\nMNPS   : [^\n]*$");
  std::smatch match;
  // Output without well-formed timing lines comes back with a marker in front, so the caller's
  // comparison fails and shows the whole output.
  if (!std::regex_search(output, match, timing)) return "<no timing lines in>\n" + output;
  return output.substr(0, match.position(0));
}

// The node total is the sum of the counts found, also where they differ from the expected ones.
std::string summary(int passed, int failed, std::uint64_t nodes) {
  return "\n\nPassed : " + std::to_string(passed) + "\nFailed : " + std::to_string(failed) +
         "\nNodes  : " + std::to_string(nodes) + "\n";
}

}  // namespace

// counts[d] belongs to depth d + 1. The copy taken beforehand shows that perft takes back what it
// plays: after the deepest count the board must equal the one it started from.
TEST(Perft, PublishedCountsAtSmallDepths) {
  struct Case {
    const char* fen;
    std::vector<std::uint64_t> counts;  // from depth 1
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902}},
      {KIWIPETE, {48, 2039, 97862}},
      {PERFT_POSITION_3, {14, 191, 2812, 43238}},
      {PERFT_POSITION_4, {6, 264, 9467}},
      {PERFT_POSITION_4_MIRRORED, {6, 264, 9467}},
      {PERFT_POSITION_5, {44, 1486, 62379}},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890}},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    const auto before = std::make_unique<Board>(*board);
    // Depth 0 counts the position itself as the single leaf.
    EXPECT_EQ(perft(*board, 0), 1u) << c.fen;
    for (std::size_t d = 0; d < c.counts.size(); d++)
      EXPECT_EQ(perft(*board, static_cast<int>(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1;
    EXPECT_TRUE(sameBoard(*board, *before)) << c.fen;
  }
}

// Positions where a rook can be taken on its corner and another rook can
// reach it: a castle with the second rook would add leaves.
TEST(Perft, CornerRookCapturesAtPublishedCounts) {
  struct Case {
    const char* fen;
    std::vector<std::uint64_t> counts;  // from depth 1
  };
  const Case cases[] = {
      {"1k6/1b6/8/8/7R/8/8/4K2R b K - 0 1", {13, 284, 3529, 85765}},
      {"4k2r/8/8/7r/8/8/1B6/1K6 w k - 0 1", {13, 284, 3529, 85765}},
      {"1k6/8/8/8/R7/1n6/8/R3K3 b Q - 0 1", {9, 193, 1676, 38751}},
      {"r3k3/8/1N6/r7/8/8/8/1K6 w q - 0 1", {9, 193, 1676, 38751}},
      {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", {26, 1141, 27826}},
      {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", {44, 1494, 50509}},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    for (std::size_t d = 0; d < c.counts.size(); d++)
      EXPECT_EQ(perft(*board, static_cast<int>(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1;
  }
}

// Chess960 positions where castles abound: kings and rooks on every kind of
// start square, kings or rooks that stay, swap or cross each other, a rook
// that hides its king's target from a queen, and middle games. The counts
// agree with an independent rules library's. Each is read in Shredder and in
// X-FEN form.
TEST(Perft, Chess960CastlingPositions) {
  struct Case {
    const char* fen;                    // with Shredder letters
    const char* xfen;                   // the same rights in X-FEN letters
    std::vector<std::uint64_t> counts;  // from depth 1
  };
  const Case cases[] = {
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "KQkq", {24, 479, 10954, 237166}},
      {"2rk1r2/8/8/8/8/8/8/2RK1R2 w FCfc - 0 1", "KQkq", {22, 403, 8771, 183765}},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "KQkq", {24, 479, 11099, 242723}},
      {"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", "KQ", {16, 265, 5087, 106265}},
      {"r1k3r1/8/8/8/8/8/3b4/R1K3R1 w GAga - 0 1", "KQkq", {5, 161, 3658, 105847}},
      {"1rk1r3/p1pppppp/1p6/8/8/1P6/P1PPPPPP/1RK1R3 b EBeb - 0 1", "KQkq", {25, 625, 15081, 363903}},
      {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", "KQkq", {20, 328, 6855, 138584}},
      {"5rkr/8/8/8/8/8/8/5RKR w HFhf - 0 1", "KQkq", {20, 329, 6961, 142655}},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "KQkq", {21, 528, 12189}},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", "KQkq", {21, 807, 18002}},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", "KQ", {20, 479, 10471}},
      {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", "kq", {22, 593, 13440}},
      {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", "KQkq", {28, 1120, 31058}},
  };
  for (const Case& c : cases) {
    std::string xfen = c.fen;
    // The castling rights are the third field, so this is the index just after the second blank.
    // In the first case that is 26, and the four letters HBhb up to the next blank become KQkq.
    const std::size_t field = xfen.find(' ', xfen.find(' ') + 1) + 1;
    xfen.replace(field, xfen.find(' ', field) - field, c.xfen);
    for (const std::string& fen : {std::string(c.fen), xfen}) {
      // Stops the test before a board is set up from a FEN that was refused.
      ASSERT_EQ(fenProblem(fen), nullptr) << fen;
      auto board = boardFromFen(fen);
      const auto before = std::make_unique<Board>(*board);
      for (std::size_t d = 0; d < c.counts.size(); d++)
        EXPECT_EQ(perft(*board, static_cast<int>(d + 1)), c.counts[d]) << fen << " depth " << d + 1;
      EXPECT_TRUE(sameBoard(*board, *before)) << fen;
    }
  }
}

TEST(MoveGenTest, ExampleLine) {
  const SuiteRun run = runSuite(dataFile("perft_example.txt"));
  EXPECT_EQ(run.result, SuiteResult::Passed);
  const std::string fen = START_LINE_FEN;
  // Three counts pass, and 20 + 400 + 8902 makes the 9322 nodes.
  EXPECT_EQ(withoutTiming(run.output), "PASSED " + fen + " 20 of 20\n" + "PASSED " + fen + " 400 of 400\n" +
                                           "PASSED " + fen + " 8902 of 8902\n" + summary(3, 0, 9322));
  EXPECT_NE(run.output.back(), '\n') << "the speed line ends without a line feed";
}

TEST(MoveGenTest, WrongCountsPrintFoundThenExpected) {
  const SuiteRun run = runSuite(dataFile("perft_wrong.txt"));
  EXPECT_EQ(run.result, SuiteResult::Failed);
  const std::string start = START_LINE_FEN, third = POSITION3_FEN;
  // A wrong count does not end the run: the counts after it are still tested, and the total adds
  // what was found, 400 and 14 rather than 401 and 13.
  EXPECT_EQ(withoutTiming(run.output), "PASSED " + start + " 20 of 20\n" + "FAILED " + start +
                                           " 400 of 401\n" + "FAILED " + third + " 14 of 13\n" + "PASSED " +
                                           third + " 191 of 191\n" + summary(2, 2, 20 + 400 + 14 + 191));
}

// A suite without a position tests nothing: it is refused before any output.
TEST(MoveGenTest, EmptyFileIsRefused) {
  const SuiteRun run = runSuite(dataFile("perft_empty.txt"));
  // BadInput is kept apart from Failed, which the tests above and below get when counts were
  // tested and did not match.
  EXPECT_EQ(run.result, SuiteResult::BadInput);
  EXPECT_EQ(run.output, "");
}

TEST(MoveGenTest, LineEndings) {
  const std::string start = START_LINE_FEN;
  // In the cases below a count's depth follows from its place in the line: the first is tested at
  // depth 1 and the second at depth 2, whatever label stands before it or if there is none.
  struct Case {
    const char* name;
    std::string text, expected;
    SuiteResult result;
  };
  const Case cases[] = {
      {"carriage return before the line feed", start + ";D1 20 ;D2 400\r\n",
       "PASSED " + start + " 20 of 20\nPASSED " + start + " 400 of 400\n" + summary(2, 0, 420),
       SuiteResult::Passed},
      {"no line feed after the last line", start + ";D1 20",
       "PASSED " + start + " 20 of 20\n" + summary(1, 0, 20), SuiteResult::Passed},
      {"blanks and tabs around the counts are no counts", start + ";D1 20 \t \n",
       "PASSED " + start + " 20 of 20\n" + summary(1, 0, 20), SuiteResult::Passed},
      {"runs of blanks between the fields", start + ";D1   20  ;  D2\t400\n",
       "PASSED " + start + " 20 of 20\nPASSED " + start + " 400 of 400\n" + summary(2, 0, 420),
       SuiteResult::Passed},
      {"counts without depth labels", start + ";20;400\n",
       "PASSED " + start + " 20 of 20\nPASSED " + start + " 400 of 400\n" + summary(2, 0, 420),
       SuiteResult::Passed},
      {"the depth digit is not read", start + ";D7 20 ;D1 400\n",
       "PASSED " + start + " 20 of 20\nPASSED " + start + " 400 of 400\n" + summary(2, 0, 420),
       SuiteResult::Passed},
      {"two lines", start + ";D1 20\n" + POSITION3_FEN + ";D1 14 ;D2 191\n",
       "PASSED " + start + " 20 of 20\nPASSED " + std::string(POSITION3_FEN) + " 14 of 14\nPASSED " +
           POSITION3_FEN + " 191 of 191\n" + summary(3, 0, 225),
       SuiteResult::Passed},
      {"blank lines and '#' comments are skipped",
       "# the start position\n\n   \n" + start + ";D1 20\n\t# kiwipete next, maybe\r\n\n",
       "PASSED " + start + " 20 of 20\n" + summary(1, 0, 20), SuiteResult::Passed},
  };
  for (const Case& c : cases) {
    TempFile file(c.text);
    const SuiteRun run = runSuite(file.path.string());
    EXPECT_EQ(withoutTiming(run.output), c.expected) << c.name;
    EXPECT_EQ(run.result, c.result) << c.name;
  }
}

// Nine counts are the most a line holds; all of them are tested.
TEST(MoveGenTest, NineDepthsAreRead) {
  TempFile file("k7/8/8/8/8/8/8/K7 w - - 0 1 ;D1 3 ;D2 9 ;D3 1 ;D4 1 ;D5 1 ;D6 1 ;D7 1 ;D8 1 ;D9 1\n");
  const SuiteRun run = runSuite(file.path.string());
  EXPECT_EQ(run.result, SuiteResult::Failed);
  EXPECT_EQ(run.output.find(
                "PASSED k7/8/8/8/8/8/8/K7 w - - 0 1  3 of 3\nPASSED k7/8/8/8/8/8/8/K7 w - - 0 1  9 of 9\n"),
            0u)
      << run.output;
  EXPECT_NE(run.output.find("Passed : 2\nFailed : 7\n"), std::string::npos) << run.output;
}

TEST(MoveGenTest, MissingFile) {
  const SuiteRun run = runSuite(dataFile("no-such-file.txt"));
  EXPECT_EQ(run.result, SuiteResult::BadInput);
  // A file that cannot be opened must not yield a passed position either.
  EXPECT_EQ(run.output.find("PASSED"), std::string::npos);
}

namespace {

// A shipped suite file: one line per position, each count after ";Dk " with k
// counting up from 1, a line feed straight after the last count, and every
// count below 100000 right. Returns the lines' FENs.
std::vector<std::string> checkShippedSuite(const std::string& name, int minDepths) {
  std::vector<std::string> fens;
  std::ifstream in(std::string(VARNOCK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  EXPECT_FALSE(content.empty()) << name;
  // back() below needs at least one character.
  if (content.empty()) return fens;
  EXPECT_EQ(content.back(), '\n') << name;
  EXPECT_EQ(content.find("\n\n"), std::string::npos) << name << ": no blank line";
  EXPECT_EQ(content.find('\r'), std::string::npos) << name;
  // Stricter than what moveGenTest accepts: single blanks, a label before each count and nothing
  // after the last one. The first group is the FEN, the second all the counts.
  const std::regex lineForm(
      "([^;]+ [wb] [KQkqA-Ha-h-]+ [a-h1-8-]+ [0-9]+ [0-9]+) ((;D[0-9] [0-9]+ )*;D[0-9] [0-9]+)");
  const std::regex field(";D([0-9]) ([0-9]+)");
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, lineForm)) << name << ": " << line;
    // A line of the wrong form has already failed the test and has no groups to read.
    if (match.empty()) continue;
    fens.push_back(match[1].str());
    auto board = boardFromFen(match[1].str());
    const std::string fields = match[2].str();
    int depth = 0;
    for (auto it = std::sregex_iterator(fields.begin(), fields.end(), field); it != std::sregex_iterator();
         ++it) {
      // Counts the fields as they come, so a label that is skipped, repeated or out of order
      // differs from depth.
      depth++;
      EXPECT_EQ(std::stoi((*it)[1].str()), depth) << line;
      const std::uint64_t expected = std::stoull((*it)[2].str());
      // Larger counts are checked for form only, which keeps the recount short.
      if (expected < 100000) {
        EXPECT_EQ(perft(*board, depth), expected) << line << " depth " << depth;
      }
    }
    // Also catches a line that was cut short but still has a valid form.
    EXPECT_GE(depth, minDepths) << line;
  }
  return fens;
}

}  // namespace

// Asks for at least seven positions with five or more depths each.
TEST(MoveGenTest, ShippedSuiteIsWellFormed) { EXPECT_GE(checkShippedSuite("perfttests.txt", 5).size(), 7u); }

// The 960 start positions in their standard numbering, depths 1-5: line 519
// (position 518) is the standard start. The X-FEN form of each (KQkq, as each
// side has one rook either side of its king) sets up the same game.
TEST(MoveGenTest, Chess960SuiteIsWellFormed) {
  const std::vector<std::string> fens = checkShippedSuite("chess960.txt", 5);
  // Fatal, because the next line reads entry 518.
  ASSERT_EQ(fens.size(), 960u);
  EXPECT_EQ(fens[518], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  std::set<std::string> placements;
  for (std::size_t n = 0; n < fens.size(); n++) {
    const std::string& fen = fens[n];
    EXPECT_EQ(fenProblem(fen), nullptr) << fen;
    // The set keeps one copy of each placement, so its size at the end shows whether a start
    // position occurs twice.
    placements.insert(fen.substr(0, fen.find(' ')));
    auto board = boardFromFen(fen);
    EXPECT_EQ(board->castlingRights, ALL_CASTLING) << fen;
    EXPECT_TRUE(board->chess960) << fen;
    // Skips the three characters of " w " to the rights. These take four letters in both
    // spellings, such as HAha and KQkq, so replacing four characters leaves the rest of the FEN in
    // place.
    const std::size_t field = fen.find(" w ") + 3;
    std::string xfen = fen;
    xfen.replace(field, 4, "KQkq");
    auto fromXfen = boardFromFen(xfen);
    // In X-FEN only a king or rook off the standard squares tells a Chess960 game.
    const std::string back = fen.substr(fen.rfind('/') + 1, 8);
    // With rooks on a1 and h1 and the king on e1, the bishops have 6 placements and the queen 3
    // squares after them, so 18 of the 960 read as ordinary chess in X-FEN.
    EXPECT_EQ(fromXfen->chess960, back[0] != 'R' || back[4] != 'K' || back[7] != 'R') << xfen;
    // Sets the flag for those positions too, so that the comparison is about the rest of the
    // board.
    fromXfen->chess960 = true;
    EXPECT_TRUE(sameBoard(*fromXfen, *board)) << xfen;
  }
  EXPECT_EQ(placements.size(), 960u);
}

// The public collection: no position twice (the move counters aside), and
// its sources file names each line's FEN in the same order.
TEST(MoveGenTest, PublicCollectionIsWellFormed) {
  const std::vector<std::string> fens = checkShippedSuite("perftsuite-public.txt", 1);
  EXPECT_GE(fens.size(), 150u);
  std::set<std::string> positions;
  for (const std::string& fen : fens) {
    std::istringstream words(fen);
    std::string placement, side, rights, enPassant;
    // The first four fields make the key. Leaving out the two counters makes lines that differ
    // only in them count as the same position.
    words >> placement >> side >> rights >> enPassant;
    EXPECT_TRUE(positions.insert(placement + " " + side + " " + rights + " " + enPassant).second)
        << "twice: " << fen;
  }
  std::ifstream sources(std::string(VARNOCK_SOURCE_DIR) + "/data/perftsuite-public-sources.tsv");
  ASSERT_TRUE(sources) << "perftsuite-public-sources.tsv is missing";
  std::string row;
  std::getline(sources, row);  // the column names
  std::size_t line = 0;
  while (std::getline(sources, row)) {
    std::vector<std::string> cells;
    std::istringstream cellText(row);
    // getline yields no cell after a trailing tab, so a row whose last column is empty comes out
    // one cell short and can fail the count below.
    for (std::string cell; std::getline(cellText, cell, '\t');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 4u) << row;
    // Guards the index into fens when the sources file has more rows than the suite has lines; the
    // comparison after the loop catches the opposite case.
    ASSERT_LT(line, fens.size()) << "more sources than lines";
    // The first column numbers the suite's lines from 1, while line counts from 0.
    EXPECT_EQ(cells[0], std::to_string(line + 1));
    EXPECT_EQ(cells[1], fens[line]) << "line " << line + 1;
    EXPECT_NE(cells[2], "-") << "line " << line + 1 << " has no source";
    line++;
  }
  EXPECT_EQ(line, fens.size());
}
