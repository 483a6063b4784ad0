// The protocol loop and the command-line entries, end to end through the
// built engine, plus position setup through its own entry point.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/position.h"
#include "tests/core_helpers.h"
#include "tests/go_helpers.h"
#include "tests/positions.h"
#include "tests/program.h"

namespace {

using EngineRun = ProgramRun;

// Runs the engine with args, input on its standard input, in directory cwd
// (the current one when empty). A hung engine is killed after a minute.
EngineRun runEngine(const std::vector<std::string>& args, const std::string& input,
                    const std::string& cwd = "") {
  return runProgram(VARNOCK_BINARY, args, input, cwd);
}

EngineRun runLines(const std::string& input) { return runEngine({}, input); }

int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A refused line: status 1, nothing on standard output, one line on standard error.
testing::AssertionResult refused(const EngineRun& run) {
  if (run.status == 1 && run.out.empty() && lineCount(run.err) == 1 && run.err.back() == '\n' &&
      run.err.size() > 1)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << run.status << ", stdout \"" << run.out << "\", stderr \""
                                     << run.err << "\"";
}

std::string shuffles(int plies) {
  static const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string list;
  for (int i = 0; i < plies; i++) list += std::string(i ? " " : "") + cycle[i % 4];
  return list;
}

}  // namespace

TEST(Protocol, UciHandshake) {
  const EngineRun run = runLines("uci\n");
  EXPECT_EQ(run.out, UCI_REPLY);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(runLines("uci\r\n").out, UCI_REPLY);
}

TEST(Protocol, IsReady) {
  for (const char* input : {"isready\n", "isready\r\n", "isready\rtrailing text\n", "isready"}) {
    const EngineRun run = runLines(input);
    EXPECT_EQ(run.out, "readyok\n") << input;
    EXPECT_EQ(run.err, "") << input;
    EXPECT_EQ(run.status, 1) << input;
  }
  EXPECT_EQ(runLines("isready\nisready\nuci\nisready\n").out, "readyok\nreadyok\n" + UCI_REPLY + "readyok\n");
}

// Lines that must be taken without a word in reply, after which the loop goes on.
TEST(Protocol, SilentLines) {
  const char* lines[] = {
      "UCI",
      "ucinewgame",
      "ucinewgame now",
      "\tucinewgame ",
      "debug",
      "debug on",
      "debugging",
      "setoption name Hash value 64",
      "setoption name Ponder value true",
      "register",
      "register later",
      "ponderhit",
      "stop",
      "",
      "   ",
      "hello world",
      "\r",
      "position startpos",
      "positionx startpos",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "position startpos moves e2e4 e7e5 g1f3",
      "position startpos moves",
      "position startpos moves ",
      "position startpos moves e2e4   e7e5  ",
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q e8e7",
      "position fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4 d4e3",
  };
  for (const char* line : lines) {
    const EngineRun run = runLines(std::string(line) + "\nisready\n");
    EXPECT_EQ(run.out, "readyok\n") << '"' << line << '"';
    EXPECT_EQ(run.err, "") << '"' << line << '"';
    EXPECT_EQ(run.status, 1) << '"' << line << '"';
  }
}

TEST(Protocol, QuitAndEndOfInput) {
  for (const char* input : {"quit\n", "quit\nisready\n", "", "ucinewgame\n", "quit"}) {
    const EngineRun run = runLines(input);
    EXPECT_EQ(run.out, "") << input;
    EXPECT_EQ(run.err, "") << input;
    EXPECT_EQ(run.status, 1) << input;
  }
  const EngineRun run = runLines("isready\nquit\nisready\n");
  EXPECT_EQ(run.out, "readyok\n");
  EXPECT_EQ(run.status, 1);
  for (const char* quit : {"quit \n", " quit\n", "\tquit\t\n", "quit now\n"})
    EXPECT_EQ(runLines(std::string(quit) + "isready\n").out, "") << quit;
  EXPECT_EQ(runLines("quitting\nisready\n").out, "readyok\n") << "quit needs the exact word";
}

// Each of these ends the engine with status 1, stdout untouched, and one line
// on stderr that says what was wrong; nothing after it is read.
TEST(Protocol, RefusedPositions) {
  const char* lines[] = {
      "position",
      "position ",
      "positionx",
      "position startpo",
      "position fen",
      "position fen ",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
      "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
      "position fen 8/8/8/8/8/8/8/4K3 b - - 0 1",
      "position fen 4k3/8/8/8/8/8/8/2K1K3 w - - 0 1",
      "position fen 3kk3/8/8/8/8/8/8/4K3 w - - 0 1",
      "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",
      "position fen qQQQQQQk/Q5Q1/Q6Q/Q6Q/Q3Q2Q/Q6Q/QQ5Q/KqQQQQQq w - - 0 1",
      // Moves that leave the mover's own king attacked.
      "position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3",
      "position fen 4k3/8/8/8/8/8/3r4/4K3 w - - 0 1 moves e1d1",
      "position fen 4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1 moves e1g1",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q e8d8",
      "position startpos moves e2e4 f7f6 d1h5 e8f7",
      "position fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4 d4e3 e1f2",
      // Castles with a rook that reached its corner after the first one was taken there.
      "position fen 4k3/8/8/8/7R/8/6b1/4K2R b K - 0 1 moves g2h1 h4h1 e8d8 e1g1",
      "position fen r3k3/8/8/r2B4/8/8/8/4K3 w q - 0 1 moves d5a8 a5a8 e1d1 e8c8",
      "position fen 4k3/8/8/8/8/8/Rp6/R3K3 b Q - 0 1 moves b2a1q a2a1 e8d8 e1c1",
      // Texts that match no generated move.
      "position startpos moves e2e5",
      "position startpos moves e7e5",
      "position startpos moves e2e9",
      "position startpos moves i2i4",
      "position startpos moves e2e",
      "position startpos moves e2e4q",
      "position startpos moves E2E4",
      "position startpos moves e2e4 e7e5 g1f3 g1f3",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8k",
      "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1",
  };
  for (const char* line : lines) {
    EXPECT_TRUE(refused(runLines(std::string(line) + "\nisready\n"))) << '"' << line << '"';
  }
}

// A rook taken on one corner costs only that side's castle.
TEST(Protocol, CastleOnTheOtherSideAfterACornerCapture) {
  const EngineRun run =
      runLines("position fen 4k3/8/8/8/7R/8/6b1/R3K2R b KQ - 0 1 moves g2h1 h4h1 e8d8 e1c1\nisready\n");
  EXPECT_EQ(run.out, "readyok\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

// The lines of out that start with prefix.
std::vector<std::string> linesStartingWith(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// With UCI_Chess960 a castle is the king taking its own rook, read in the
// move list and searchmoves and written in bestmove, ponder and pv; without
// it a standard game keeps the king's two-square move, and a position whose
// castling field names rooks by their files is a Chess960 game all the same.
TEST(Protocol, Chess960MoveText) {
  const std::string on = "setoption name UCI_Chess960 value true\n";
  struct Case {
    std::string input;
    const char* bestmove;  // the whole line
    const char* pv;        // the last info line's pv
  };
  const Case cases[] = {
      // A castle in, a castle out: both sides' king-stays and king-moves castles.
      // f1e1 is there only once the kingside castle has put the rook on f1.
      {on + "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1 moves g1h1 g8b8\n"
            "go depth 3 searchmoves f1e1\n",
       "bestmove f1e1 ponder", " pv f1e1 "},
      {on + "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1 moves g1b1\n"
            "go depth 3 searchmoves g8h8\n",
       "bestmove g8h8 ponder", " pv g8h8 "},
      {on + "position fen 1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1\ngo depth 3 searchmoves g1b1\n",
       "bestmove g1b1 ponder", " pv g1b1 "},
      // Black's one legal move after a1b1 is its castle, so it is the ponder move.
      {on + "position fen 6kr/7p/7B/8/8/8/8/K4R2 w k - 0 1\ngo depth 4 searchmoves a1b1\n",
       "bestmove a1b1 ponder g8h8", " pv a1b1 g8h8 "},
      // The standard start in a Chess960 game.
      {on + "position fen " + std::string(CASTLING_CORNERS) + "\ngo depth 2 searchmoves e1h1 e1a1\n",
       "bestmove e1", " pv e1"},
      {on + "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1\ngo depth 2 searchmoves f6e4\n",
       "bestmove f6e4", " pv f6e4 "},
      // Without the option: the standard castles, and Shredder letters still tell.
      {"position fen " + std::string(CASTLING_CORNERS) + "\ngo depth 2 searchmoves e1g1\n",
       "bestmove e1g1 ponder", " pv e1g1 "},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1\ngo depth 2 searchmoves f6e4\n",
       "bestmove f6e4", " pv f6e4 "},
      {"position fen 6kr/7p/7B/8/8/8/8/K4R2 w h - 0 1\ngo depth 4 searchmoves a1b1\n",
       "bestmove a1b1 ponder g8h8", " pv a1b1 g8h8 "},
      {"setoption name UCI_Chess960 value false\nposition fen 6kr/7p/7B/8/8/8/8/K4R2 w k - 0 1\n"
       "go depth 4 searchmoves a1b1\n",
       "bestmove a1b1 ponder g8h8", " pv a1b1 g8h8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const EngineRun run = runLines(c.input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    const auto bestmoves = linesStartingWith(run.out, "bestmove");
    ASSERT_EQ(bestmoves.size(), 1u) << run.out;
    EXPECT_EQ(bestmoves[0].rfind(c.bestmove, 0), 0u) << bestmoves[0];
    const auto infos = linesStartingWith(run.out, "info depth");
    ASSERT_FALSE(infos.empty()) << run.out;
    EXPECT_NE((infos.back() + " ").find(c.pv), std::string::npos) << infos.back();
  }
}

// Each form is refused where the other one is the game's.
TEST(Protocol, Chess960MoveTextRefusesTheOtherForm) {
  const char* lines[] = {
      "setoption name UCI_Chess960 value true\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
      "setoption name UCI_Chess960 value true\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1",
      "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1",
      "position fen 4k3/8/8/8/8/8/8/4K2R w H - 0 1 moves e1g1",
      "position fen 4k3/8/8/8/8/8/8/1R2K3 w B - 0 1 moves e1c1",
      ("setoption name UCI_Chess960 value true\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
       "go depth 1 searchmoves e1g1"),
  };
  for (const char* line : lines) {
    EXPECT_TRUE(refused(runLines(std::string(line) + "\nisready\n"))) << '"' << line << '"';
  }
  // The forms themselves are read.
  const EngineRun run = runLines(
      "setoption name UCI_Chess960 value true\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1\n"
      "position fen 4k3/8/8/8/8/8/8/1R2K3 w B - 0 1 moves e1b1\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
      "go depth 1 searchmoves e1h1\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(linesStartingWith(run.out, "bestmove e1h1").size(), 1u) << run.out;
}

// Castling fields that cannot be read are still refused, with the reason.
TEST(Protocol, RefusedCastlingFieldsSayWhy) {
  struct Case {
    const char* fen;
    const char* reason;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1", "must stand between its castling rooks"},
      {"4k3/8/8/8/8/8/8/4K2R w KX - 0 1", "neither '-' nor letters from KQkq and the files A-H, a-h"},
  };
  for (const Case& c : cases) {
    const EngineRun run = runLines(std::string("position fen ") + c.fen + "\nisready\n");
    EXPECT_TRUE(refused(run)) << c.fen;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.fen << ": " << run.err;
  }
}

// The castling letters a GUI leaves standing after the king or rook has gone
// are dropped with an info string each, in standard and Chess960 games, and
// the position is searched; repeated letters are read once, with one. A GUI
// repeats its FEN before every search: the same FEN is not noted again.
TEST(Protocol, StaleCastlingLettersAreDroppedWithAWord) {
  const std::string bare = "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1";
  const std::vector<std::string> bareNotes = {
      "info string castling 'K' dropped: no white rook on the first rank on the h-file side of the king",
      "info string castling 'Q' dropped: no white rook on the first rank on the a-file side of the king",
      "info string castling 'k' dropped: no black rook on the eighth rank on the h-file side of the king",
      "info string castling 'q' dropped: no black rook on the eighth rank on the a-file side of the king"};
  struct Case {
    std::string input;
    std::vector<std::string> notes;  // every info string line, in order
    const char* bestmove;            // the start of the bestmove line
  };
  const Case cases[] = {
      {bare + "\ngo depth 2\n", bareNotes, "bestmove "},
      // Said once while the FEN stays, again after another position and in a new game.
      {bare + "\n" + bare + " moves e1e2\n" + bare + " moves e1e2 e8e7\nposition startpos\n" + bare +
           "\nucinewgame\n" + bare + "\n" + bare + " moves e1e2\ngo depth 1\n",
       [&] {
         std::vector<std::string> thrice;
         for (int i = 0; i < 3; i++) thrice.insert(thrice.end(), bareNotes.begin(), bareNotes.end());
         return thrice;
       }(),
       "bestmove "},
      // The queenside right that remains castles.
      {"position fen r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1 moves e1c1 e8g8\ngo depth 1 searchmoves d1d8\n",
       {"info string castling 'K' dropped: no white rook on the first rank on the h-file side of the king"},
       "bestmove d1d8"},
      {"setoption name UCI_Chess960 value true\nposition fen r3k2r/8/8/8/8/8/8/R3K3 w HAha - 0 1 moves e1a1 "
       "e8h8\ngo depth 1 searchmoves d1d8\n",
       {"info string castling 'H' dropped: no white rook on h1"},
       "bestmove d1d8"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KKqq - 0 1\ngo depth 1 searchmoves e1g1\n",
       {"info string castling 'K', 'q' repeat a letter or right named before: read once"},
       "bestmove e1g1"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HHaa - 0 1\ngo depth 1 searchmoves e1h1\n",
       {"info string castling 'H', 'a' repeat a letter or right named before: read once"},
       "bestmove e1h1"},
      {"position startpos\ngo depth 1\n", {}, "bestmove "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const EngineRun run = runLines(c.input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesStartingWith(run.out, "info string"), c.notes) << run.out;
    const auto bestmoves = linesStartingWith(run.out, "bestmove");
    ASSERT_EQ(bestmoves.size(), 1u) << run.out;
    EXPECT_EQ(bestmoves[0].rfind(c.bestmove, 0), 0u) << bestmoves[0];
  }
  // A dropped right stays dropped when a rook comes to its corner.
  const EngineRun run =
      runLines("position fen 4k3/8/8/8/8/8/7R/4K3 w K - 0 1 moves h2h1 e8d8 e1g1\nisready\n");
  EXPECT_TRUE(refused(run));
  EXPECT_NE(run.err.find("no legal move 'e1g1'"), std::string::npos) << run.err;
}

namespace {

// A debug log's entries: "TIME DIRECTION LINE", the time in UTC to the millisecond.
struct LogEntry {
  std::string time, direction, line;
};

std::vector<LogEntry> logEntries(const std::filesystem::path& path, std::string* malformed) {
  static const std::regex entry(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (in |out|err) (.*)$)");
  std::vector<LogEntry> entries;
  std::istringstream text(readFile(path));
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) {
      *malformed += line + "\n";
      continue;
    }
    std::string direction = match[2];
    if (direction.back() == ' ') direction.pop_back();
    entries.push_back({match[1], direction, match[3]});
  }
  return entries;
}

// The lines of an entry list that went in one direction.
std::vector<std::string> logLines(const std::vector<LogEntry>& entries, const std::string& direction) {
  std::vector<std::string> lines;
  for (const LogEntry& e : entries)
    if (e.direction == direction) lines.push_back(e.line);
  return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Debug Log File: every line the engine takes, writes or says on standard
// error after the option, in the order it handled them, appended to the file.
TEST(Protocol, DebugLogFileHasEveryLine) {
  const TempDir dir;
  const std::string path = (dir.path / "engine log.txt").string();
  const std::vector<std::string> input = {
      "uci",
      "setoption name NoSuchOption value 1",
      "",
      "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
      "go depth 4",
      "isready",
      "position startpos moves e2e4",
      "go depth 3",
  };
  std::string session = "setoption name Debug Log File value " + path + "\n";
  for (const std::string& line : input) session += line + "\n";
  const EngineRun run = runLines(session);
  EXPECT_EQ(run.status, 1);
  std::string malformed;
  const std::vector<LogEntry> entries = logEntries(path, &malformed);
  EXPECT_EQ(malformed, "");
  EXPECT_EQ(logLines(entries, "in"), input);
  EXPECT_EQ(logLines(entries, "out"), splitLines(run.out));
  EXPECT_EQ(logLines(entries, "err"), splitLines(run.err));
  ASSERT_FALSE(splitLines(run.err).empty());
  // In the order handled: each reply after the line it answers.
  std::vector<std::string> order;
  for (const LogEntry& e : entries) order.push_back(e.direction + " " + e.line);
  const auto at = [&](const std::string& prefix) {
    return std::find_if(order.begin(), order.end(),
                        [&](const std::string& o) { return o.starts_with(prefix); }) -
           order.begin();
  };
  EXPECT_LT(at("in uci"), at("out id name Varnock"));
  EXPECT_LT(at("in setoption name NoSuchOption"), at("err setoption: no option named"));
  EXPECT_LT(at("in position fen"), at("out info string castling 'K' dropped"));
  EXPECT_LT(at("in go depth 4"), at("out info depth 1 "));
  EXPECT_LT(at("out bestmove"), at("in position startpos"));
  // A second session appends; an empty value closes the log (the line that
  // closes it is the last one logged), as does <empty>.
  for (const char* close : {"", " <empty>"}) {
    const EngineRun more = runLines("setoption name Debug Log File value " + path + "\nisready\n" +
                                    "setoption name Debug Log File value" + close + "\nisready\nuci\n");
    EXPECT_EQ(more.err, "");
    const std::vector<LogEntry> now = logEntries(path, &malformed);
    ASSERT_EQ(now.size(), entries.size() + (close[0] == '\0' ? 3 : 6)) << readFile(path);
    const std::vector<LogEntry> added(now.end() - 3, now.end());
    EXPECT_EQ(added[0].direction + " " + added[0].line, "in isready");
    EXPECT_EQ(added[1].direction + " " + added[1].line, "out readyok");
    EXPECT_EQ(added[2].direction + " " + added[2].line,
              std::string("in setoption name Debug Log File value") + close);
  }
}

// A file that cannot be opened says so once, in an info string, and keeps no
// log; another file takes over from the one open.
TEST(Protocol, DebugLogFileThatCannotBeOpened) {
  const TempDir dir;
  for (const std::string& path : {(dir.path / "no folder" / "log.txt").string(), dir.path.string()}) {
    SCOPED_TRACE(path);
    const EngineRun run = runLines("setoption name Debug Log File value " + path + "\nisready\n");
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> out = splitLines(run.out);
    ASSERT_EQ(out.size(), 2u) << run.out;
    EXPECT_TRUE(out[0].starts_with("info string Debug Log File: cannot open '" + path + "': ")) << out[0];
    EXPECT_EQ(out[1], "readyok");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "no folder"));
  const std::string first = (dir.path / "first.log").string();
  const std::string second = (dir.path / "second.log").string();
  const EngineRun run = runLines(
      "setoption name Debug Log File value " + first + "\nisready\nsetoption name Debug Log File value " +
      second + "\nucinewgame\nsetoption name Debug Log File value " + dir.path.string() + "\nisready\n");
  std::string malformed;
  EXPECT_EQ(logLines(logEntries(first, &malformed), "in"),
            (std::vector<std::string>{"isready", "setoption name Debug Log File value " + second}));
  EXPECT_EQ(
      logLines(logEntries(second, &malformed), "in"),
      (std::vector<std::string>{"ucinewgame", "setoption name Debug Log File value " + dir.path.string()}));
  EXPECT_EQ(malformed, "");
  EXPECT_EQ(splitLines(run.out).size(), 3u) << run.out;
}

// While the engine searches on several threads, the input thread takes stop
// and isready and the search writes its lines: the log has them all, in the
// order they went, each reply after what it answers.
TEST(Protocol, DebugLogFileDuringASearch) {
  const TempDir dir;
  const std::string path = (dir.path / "search.log").string();
  EngineProcess engine;
  ASSERT_TRUE(engine.started());
  std::vector<std::string> sent = {"setoption name Threads value 3", "setoption name MultiPV value 2",
                                   "position startpos moves e2e4", "go infinite"};
  engine.send("setoption name Debug Log File value " + path);
  for (const std::string& line : sent) engine.send(line);
  std::vector<std::string> out;
  // Past the first second, so that progress lines come too.
  for (const std::string& line : engine.readUntil("info depth", 60000)) out.push_back(line);
  for (int i = 0; i < 2000 && out.back().find("currmove") == std::string::npos; i++) {
    const auto line = engine.readLine(60000);
    if (!line) break;
    out.push_back(*line);
  }
  for (const char* line : {"isready", "isready", "stop"}) {
    engine.send(line);
    sent.push_back(line);
  }
  for (const std::string& line : engine.readUntil("bestmove", 60000)) out.push_back(line);
  ASSERT_TRUE(out.back().starts_with("bestmove")) << out.back();
  engine.send("quit");
  sent.push_back("quit");
  EXPECT_EQ(engine.finish(), 1);
  for (const std::string& line : splitLines(engine.remainingOutput())) out.push_back(line);
  std::string malformed;
  const std::vector<LogEntry> entries = logEntries(path, &malformed);
  EXPECT_EQ(malformed, "");
  EXPECT_EQ(logLines(entries, "in"), sent);
  EXPECT_EQ(logLines(entries, "out"), out);
  EXPECT_EQ(std::count(out.begin(), out.end(), "readyok"), 2);
  // Each reply after what it answers.
  std::vector<std::string> order;
  for (const LogEntry& e : entries) order.push_back(e.direction + " " + e.line);
  const auto isready = std::find(order.begin(), order.end(), "in isready");
  EXPECT_LT(isready, std::find(order.begin(), order.end(), "out readyok"));
  EXPECT_LT(std::find(order.begin(), order.end(), "in stop"),
            std::find_if(order.begin(), order.end(),
                         [](const std::string& o) { return o.starts_with("out bestmove"); }));
}

// The output with the clock readings of info lines blanked out.

// UCI lets blanks and tabs separate tokens in any number and stand around a
// line; each session is answered exactly as its clean form is.
TEST(Protocol, WhitespaceAsUciAllows) {
  struct Case {
    std::string messy, clean;
  };
  const Case cases[] = {
      {"uci \n", "uci\n"},
      {" uci\n", "uci\n"},
      {"\tuci\t\n", "uci\n"},
      {"uci extra words\n", "uci\n"},
      {"isready \n", "isready\n"},
      {"  isready\n", "isready\n"},
      {"\tisready \t \r\n", "isready\n"},
      {"isready now\nisready\n", "isready\nisready\n"},
      {" stop \nisready\n", "isready\n"},
      {"\tponderhit\nregister  later\nisready\n", "isready\n"},
      {"ucinewgame \nisready\n", "isready\n"},
      {"  position startpos\t\nisready\n", "position startpos\nisready\n"},
      {"position  startpos  moves  e2e4\t e7e5\t\t\ngo depth 2\n",
       "position startpos moves e2e4 e7e5\ngo depth 2\n"},
      {"position startpos moves\te2e4\ngo depth 2\n", "position startpos moves e2e4\ngo depth 2\n"},
      {"position startpos moves e2e4 \t\ngo depth 2\n", "position startpos moves e2e4\ngo depth 2\n"},
      {"position\tfen\t4k3/P7/8/8/8/8/8/4K3\tw\t-\t-\t0\t1\tmoves\ta7a8q\ngo depth 2\n",
       "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q\ngo depth 2\n"},
      {"position fen   4k3/P7/8/8/8/8/8/4K3   b  -   -  0   1   \ngo depth 2\n",
       "position fen 4k3/P7/8/8/8/8/8/4K3 b - - 0 1\ngo depth 2\n"},
      {"position startpos\n  go\tdepth  3 \n", "position startpos\ngo depth 3\n"},
      {"position startpos\ngo\tdepth\t2\t\n", "position startpos\ngo depth 2\n"},
      {"position startpos moves\t  e2e5\n", "position startpos moves e2e5\n"},  // refused alike
      {"position startpos\ngo depth \t\n", "position startpos\ngo depth\n"},    // refused alike
  };
  for (const Case& c : cases) {
    // An isready behind a go is answered during the search, at no fixed place.
    const std::string ready = c.clean.find("go") == std::string::npos ? "isready\n" : "";
    const EngineRun messy = runLines(c.messy + ready);
    const EngineRun clean = runLines(c.clean + ready);
    EXPECT_TRUE(!clean.out.empty() || !clean.err.empty()) << c.clean;
    EXPECT_EQ(withoutTimes(messy.out), withoutTimes(clean.out)) << '"' << c.messy << '"';
    EXPECT_EQ(messy.err, clean.err) << '"' << c.messy << '"';
    EXPECT_EQ(messy.status, clean.status) << '"' << c.messy << '"';
  }
}

// FEN texts that are no position, or material no game can reach: refused
// like any unplayable position, in the loop and on the command line.
TEST(Protocol, FensThatAreNoPosition) {
  const char* fens[] = {
      "rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a rank of nine squares
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq - 0 1",       // ... and of seven
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // a digit 9
      "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a digit 0
      "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // seven ranks
      "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine ranks
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",     // an empty ninth
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",      // no piece letter
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",      // side x
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1",  // side spelt out
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                   // no side at all
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",      // castling letter x
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",     // en passant on rank 4
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1",     // ... on no file
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                                // a pawn on the last rank
      "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                                // ... on the first
      "QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1",                    // 17 men
      "QQQQQQQQ/QQQQQQQk/8/8/8/8/8/K7 w - - 0 1",                      // 16 men, 15 promoted
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x",    // fine: trailing text
      "4k3/8/8/8/8/8/PPPPPPPP/1NNNK3 w - - 0 1",                       // a third knight, no pawn missing
      "4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - - 0 1",                       // two extra queens, one pawn missing
      "rrrk4/pppppppp/8/8/8/8/8/4K3 w - - 0 1",                        // black: a third rook
  };
  for (const char* fen : fens) {
    const bool accepted = std::string_view(fen).ends_with(" x");
    const EngineRun run = runLines("position fen " + std::string(fen) + "\nisready\n");
    if (accepted) {
      EXPECT_EQ(run.out, "readyok\n") << fen;
      continue;
    }
    EXPECT_TRUE(refused(run)) << fen;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"perft", "1", fen}, std::vector<std::string>{"eval", fen}}) {
      const EngineRun entry = runEngine(args, "");
      EXPECT_GT(entry.status, 0) << args[0] << " " << fen;
      EXPECT_EQ(entry.out, "") << args[0] << " " << fen;
      EXPECT_EQ(lineCount(entry.err), 1) << args[0] << " " << fen << ": " << entry.err;
    }
  }
}

// What real FENs contain stays accepted: the 218-move position with its nine
// queens, missing counters and fields, '-' counters, a move list behind them.
TEST(Protocol, RealFensStayAccepted) {
  const char* lines[] = {
      "position fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - - -",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e2e4 e7e5",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq moves e2e4",
      "position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
      "position fen 8/8/8/8/8/8/8/k1K5 b - - 99 200",
      "position fen 4k3/8/8/8/8/8/PPPPPPP1/Q3K3 w - - 0 1",  // one pawn missing, one extra queen
  };
  for (const char* line : lines) {
    const EngineRun run = runLines(std::string(line) + "\ngo depth 1\nisready\n");
    EXPECT_EQ(run.err, "") << line;
    EXPECT_NE(run.out.find("bestmove "), std::string::npos) << line;
    EXPECT_NE(run.out.find("readyok\n"), std::string::npos) << line;
  }
}

TEST(Protocol, LongMoveListIsReadWhole) {
  // A line cut at 2047 characters would end in half a move text.
  const std::string list = shuffles(600);
  ASSERT_GT(list.size(), 2047u);
  EngineRun run = runLines("position startpos moves " + list + " e2e4 d7d5 e4d5\nisready\n");
  EXPECT_EQ(run.out, "readyok\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
  // The end of the line is played too: e4e5 runs into the pawn on e5.
  EXPECT_TRUE(refused(runLines("position startpos moves " + list + " e2e4 e7e5 e4e5\nisready\n")));
  // A line ends at its first line feed and is cut at its first carriage return.
  run = runLines("position startpos moves " + list + "\rgarbage\nisready\n");
  EXPECT_EQ(run.out, "readyok\n");
  EXPECT_EQ(run.err, "");
}

// More moves than the key history holds: the engine neither crashes nor
// writes past the history; it either plays the list or refuses the line.
TEST(Protocol, MoveListLongerThanTheKeyHistory) {
  const EngineRun run = runLines("position startpos moves " + shuffles(3000) + "\nisready\n");
  EXPECT_EQ(run.status, 1);
  if (run.out == "readyok\n") {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_TRUE(refused(run));
  }
}

TEST(SetupPosition, MoveListsPlayed) {
  auto board = boardFromFen(START_FEN);
  ASSERT_EQ(setupPosition(*board, "position startpos moves e2e4 e7e5 g1f3"), "");
  EXPECT_EQ(board->sideToMove, BLACK);
  EXPECT_EQ(board->historyLength, 3);
  EXPECT_EQ(board->enPassantSquare, -1);
  EXPECT_EQ(board->mailbox[21], makePiece(KNIGHT, WHITE));
  EXPECT_EQ(board->keyHistory[0], boardFromFen(START_FEN)->positionHash);

  ASSERT_EQ(setupPosition(*board, "position startpos moves e2e4"), "");
  EXPECT_EQ(board->enPassantSquare, 20);
  EXPECT_EQ(board->historyLength, 1);

  struct Case {
    const char* line;
    int historyLength, side;
  };
  const Case cases[] = {
      {"position startpos", 0, WHITE},
      {"position startpos moves", 0, WHITE},
      {"position startpos moves ", 0, WHITE},
      {"position startpos moves e2e4   e7e5  ", 2, WHITE},
      {"positionx startpos moves e2e4", 1, BLACK},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q", 1, BLACK},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 b - - 0 1", 0, BLACK},
      {"position startpos fen 4k3/P7/8/8/8/8/8/4K3 b - - 0 1", 0, BLACK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setupPosition(*board, c.line), "") << c.line;
    EXPECT_EQ(board->historyLength, c.historyLength) << c.line;
    EXPECT_EQ(board->sideToMove, c.side) << c.line;
  }
  ASSERT_EQ(setupPosition(*board, "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n"), "");
  EXPECT_EQ(board->mailbox[56], makePiece(KNIGHT, WHITE));
  ASSERT_EQ(setupPosition(*board, "position fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4 d4e3"), "");
  EXPECT_EQ(board->mailbox[28], EMPTY);
  EXPECT_EQ(board->mailbox[20], makePiece(PAWN, BLACK));
  EXPECT_EQ(board->pieceCount, 3);
  ASSERT_EQ(setupPosition(*board, "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1"), "");
  EXPECT_EQ(board->castled[WHITE], 1);
  EXPECT_EQ(board->mailbox[5], makePiece(ROOK, WHITE));
}

TEST(SetupPosition, RefusedLinesSayWhy) {
  const char* lines[] = {
      "position",
      "position fen",
      "position fen ",
      "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
      "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",
      "position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3",
      "position startpos moves e2e5",
      "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q",
      "position fen rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  };
  for (const char* line : lines) {
    auto board = boardFromFen(START_FEN);
    EXPECT_NE(setupPosition(*board, line), "") << line;
  }
}

TEST(SetupPosition, LongMoveListCountsEveryMove) {
  auto board = boardFromFen(START_FEN);
  ASSERT_EQ(setupPosition(*board, "position startpos moves " + shuffles(600) + " e2e4 d7d5 e4d5"), "");
  EXPECT_EQ(board->historyLength, 603);
  EXPECT_EQ(board->sideToMove, BLACK);
  EXPECT_EQ(board->mailbox[35], makePiece(PAWN, WHITE));
  for (int i = 0; i < 600; i += 4) ASSERT_EQ(board->keyHistory[i], board->keyHistory[0]) << i;
}

// The key history keeps the latest positions of a game longer than it holds.
TEST(SetupPosition, MoveListLongerThanTheKeyHistory) {
  auto board = boardFromFen(START_FEN);
  ASSERT_EQ(setupPosition(*board, "position startpos moves " + shuffles(3001)), "");
  // The four positions of the knight cycle, by plies played.
  std::uint64_t cycle[4];
  for (int i = 0; i < 4; i++) {
    auto position = boardFromFen(START_FEN);
    ASSERT_EQ(setupPosition(*position, "position startpos moves " + shuffles(i)), "");
    cycle[i] = position->positionHash;
  }
  EXPECT_EQ(board->positionHash, cycle[3001 % 4]);
  EXPECT_EQ(board->sideToMove, BLACK);
  EXPECT_LE(board->historyLength, KEY_HISTORY_SIZE);
  EXPECT_GE(board->historyLength, 100) << "enough of the game for repetitions";
  // Entry h - 1 - k holds the position k + 1 plies back.
  for (int k = 0; k < board->historyLength; k++)
    ASSERT_EQ(board->keyHistory[board->historyLength - 1 - k], cycle[(3001 - 1 - k) % 4]) << k;
}

TEST(CommandLine, PerftDivide) {
  const EngineRun run = runEngine({"perft", "3"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "a2a3: 380\nb2b3: 420\nc2c3: 420\nd2d3: 539\ne2e3: 599\nf2f3: 380\ng2g3: 420\nh2h3: 380\n"
            "a2a4: 420\nb2b4: 421\nc2c4: 441\nd2d4: 560\ne2e4: 600\nf2f4: 401\ng2g4: 421\nh2h4: 420\n"
            "b1a3: 400\nb1c3: 440\ng1f3: 440\ng1h3: 400\n\nNodes searched: 8902\n");
}

TEST(CommandLine, PerftOfAFen) {
  const std::string kiwipete = KIWIPETE;
  EngineRun run = runEngine({"perft", "2", kiwipete}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lineCount(run.out), 48 + 2);
  EXPECT_NE(run.out.find("\n\nNodes searched: 2039\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(0, 6), "a2a3: ");

  run = runEngine(
      {"perft", "2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", "w", "KQkq", "-", "0", "1"},
      "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n\nNodes searched: 2039\n"), std::string::npos) << run.out;

  run = runEngine({"perft", "1", PERFT_POSITION_3}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lineCount(run.out), 14 + 2);
  EXPECT_NE(run.out.find("\n\nNodes searched: 14\n"), std::string::npos) << run.out;
}

// perft reads Chess960 positions without any option and writes their castles
// as the king taking its rook; the standard game's stay two-square moves.
TEST(CommandLine, PerftWritesChess960Castles) {
  struct Case {
    const char* fen;
    std::vector<std::string> castles;  // lines of the output
    int moves;
  };
  const Case cases[] = {
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", {"g1h1: 1", "g1b1: 1"}, 24},
      {"1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", {"g1h1: 1", "g1b1: 1"}, 24},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", {"e1h1: 1", "e1a1: 1"}, 26},
      {CASTLING_CORNERS, {"e1g1: 1", "e1c1: 1"}, 26},
  };
  for (const Case& c : cases) {
    const EngineRun run = runEngine({"perft", "1", c.fen}, "");
    EXPECT_EQ(run.status, 0) << c.fen;
    for (const std::string& line : c.castles)
      EXPECT_NE(run.out.find("\n" + line + "\n"), std::string::npos) << c.fen << ":\n" << run.out;
    EXPECT_NE(run.out.find("\n\nNodes searched: " + std::to_string(c.moves) + "\n"), std::string::npos)
        << run.out;
  }
}

TEST(CommandLine, BadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"perft"},
      {"perft", "x"},
      {"perft", "-1"},
      {"perft", "3x"},
      {"perft", ""},
      {"perft", "1", "8/8/8/8/8/8/8/8 w - - 0 1"},
      {"perft", "1", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"},
      {"movegentest", "/no/such/file.txt"},
  };
  for (const auto& args : cases) {
    const EngineRun run = runEngine(args, "");
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_NE(run.status, 0) << joined;
    EXPECT_GT(run.status, 0) << joined << "(not killed by a signal)";
    EXPECT_EQ(run.out, "") << joined;
    EXPECT_EQ(lineCount(run.err), 1) << joined << ": " << run.err;
  }
}

// Suite files that test nothing or that the reader cannot take: one line on
// standard error naming the file (and the line, where there is one), nothing
// on standard output, a non-zero status.
TEST(CommandLine, MoveGenTestRefusesBadSuites) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ";
  const auto dir = std::filesystem::temp_directory_path() / ("varnock-badsuite-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string randomBytes;
  for (unsigned i = 0, x = 12345; i < 200000; i++) {
    x = x * 1103515245u + 12345u;
    randomBytes.push_back(static_cast<char>(x >> 16));
  }
  struct Case {
    const char* name;
    std::string text;
    int line;  // named in the message; 0 for the file alone, -1 for any line
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"only comments and blank lines", "# nothing yet\n\n   \n", 0},
      {"no counts", start + "\n", 1},
      {"a count that is no number", start + ";D1 20 ;D2 4OO\n", 1},
      {"a count with a sign", start + ";D1 +20\n", 1},
      {"an empty field", start + ";D1 20 ;\n", 1},
      {"many blanks after a ';'", start + ";D1 20 ;" + std::string(120, ' ') + "\n", 1},
      {"a label without its count", start + ";D1\n", 1},
      {"a count beyond 64 bits", start + ";D1 99999999999999999999\n", 1},
      {"ten depths", start + ";D1 20 ;D2 400 ;D3 8902 ;D4 1 ;D5 1 ;D6 1 ;D7 1 ;D8 1 ;D9 1 ;D10 1\n", 1},
      {"no FEN", ";D1 20\n", 1},
      {"a FEN that is no position", "rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20\n", 1},
      {"an unplayable position", "8/8/8/8/8/8/8/8 w - - 0 1 ;D1 0\n", 1},
      {"a bad third line", start + ";D1 20\n# fine\n" + start + ";D1 x\n", 3},
      {"a NUL byte",
       start + std::string(";D1 2\0"
                           "0\n",
                           8),
       1},
      {"a line too long", start + ";D1 20" + std::string(5000, '0') + "\n", 1},
      {"random bytes", randomBytes, -1},
  };
  for (const Case& c : cases) {
    const auto path = dir / "suite.txt";
    std::ofstream(path, std::ios::binary) << c.text;
    const EngineRun run = runEngine({"movegentest", path.string()}, "");
    EXPECT_GT(run.status, 0) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(lineCount(run.err), 1) << c.name << ": " << run.err;
    std::string named = path.string() + ":";
    if (c.line > 0) named += std::to_string(c.line) + ":";
    if (c.line == 0) named += " ";
    EXPECT_EQ(run.err.rfind(named, 0), 0u) << c.name << ": " << run.err;
  }
  for (const std::string& path : {std::string("/dev/null"), dir.string()}) {
    const EngineRun run = runEngine({"movegentest", path}, "");
    EXPECT_GT(run.status, 0) << path;
    EXPECT_EQ(run.out, "") << path;
    EXPECT_EQ(lineCount(run.err), 1) << path << ": " << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
  }
  std::filesystem::remove_all(dir);
}

TEST(CommandLine, MoveGenTest) {
  const std::string data = std::string(VARNOCK_SOURCE_DIR) + "/tests/data/";
  const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ";
  const std::string passed = "PASSED " + fen + " 20 of 20\nPASSED " + fen + " 400 of 400\nPASSED " + fen +
                             " 8902 of 8902\n\n\nPassed : 3\nFailed : 0\nNodes  : 9322\nSeconds: ";
  // After the line naming the version and the suite.
  auto report = [](const EngineRun& run) { return run.out.substr(run.out.find('\n') + 1); };
  EngineRun run = runEngine({"movegentest", data + "perft_example.txt"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(report(run).substr(0, passed.size()), passed);

  // Without a file argument it reads perfttests.txt in the working directory.
  const auto dir = std::filesystem::temp_directory_path() / ("varnock-suite-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(data + "perft_example.txt", dir / "perfttests.txt",
                             std::filesystem::copy_options::overwrite_existing);
  run = runEngine({"movegentest"}, "", dir.string());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(report(run).substr(0, passed.size()), passed);
  std::filesystem::remove_all(dir);

  run = runEngine({"movegentest", data + "perft_wrong.txt"}, "");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("Failed : 2\n"), std::string::npos) << run.out;
}
