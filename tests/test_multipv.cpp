// Analysis lines as a GUI reads them: with MultiPV K every finished iteration
// prints its best K root moves, best first, and a long search keeps the GUI
// informed with progress lines from its first second on. Bounds on time are
// generous, so a loaded machine passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/go_helpers.h"
#include "tests/program.h"

namespace {

constexpr const char* MIDDLEGAME =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8";
// Ra8 and Rd8 both mate; nothing else does.
constexpr const char* TWO_MATES = "position fen 6k1/5ppp/8/8/8/8/5PPP/R2R2K1 w - - 0 1";
// In check from the rook: Kg8 and Kg7 are the only moves.
constexpr const char* TWO_MOVES = "position fen 7k/8/8/8/8/8/8/K6R b - - 0 1";

// A score made comparable: a mate in n above every centipawn score, sooner
// mates higher; being mated below, sooner lower.
int scoreValue(const std::string& info) {
  const std::string cp = field(info, "cp");
  if (!cp.empty()) return std::stoi(cp);
  const int mate = std::stoi(field(info, "mate"));
  return mate > 0 ? 100000 - mate : -100000 - mate;
}

struct Iteration {
  int depth = 0;
  std::vector<std::string> lines;  // by multipv, from 1
};

// The iterations' lines in the order printed, checked as they come: with
// MultiPV above 1 each line carries its number, a depth's lines numbered 1,
// 2, ...; with 1 no line has a number.
std::vector<Iteration> iterationsOf(const GoReply& reply, bool numbered) {
  std::vector<Iteration> iterations;
  for (const std::string& info : reply.infos) {
    const int depth = std::stoi(field(info, "depth"));
    if (iterations.empty() || iterations.back().depth != depth) iterations.push_back({depth, {}});
    const std::string number = field(info, "multipv");
    const std::string expected = std::to_string(iterations.back().lines.size() + 1);
    EXPECT_EQ(number, numbered ? expected : "") << info;
    iterations.back().lines.push_back(info);
  }
  return iterations;
}

std::vector<std::string> movesOf(const std::string& info) {
  std::vector<std::string> moves;
  std::istringstream line(pvOf(info));
  for (std::string move; line >> move;) moves.push_back(move);
  return moves;
}

// Every finished depth, from 1 on, has `count` lines: distinct root moves
// (among `moves` when it names some), scores best first, each legal move after
// move from the position; the answer is line 1 of the last depth.
void checkLines(const std::string& position, const GoReply& reply, int multipv, int count,
                const std::vector<std::string>& moves, const std::string& name) {
  const std::vector<Iteration> iterations = iterationsOf(reply, multipv > 1);
  ASSERT_FALSE(iterations.empty()) << name;
  for (std::size_t i = 0; i < iterations.size(); i++) {
    const Iteration& iteration = iterations[i];
    EXPECT_EQ(iteration.depth, static_cast<int>(i) + 1) << name;
    ASSERT_EQ(iteration.lines.size(), static_cast<std::size_t>(count))
        << name << " depth " << iteration.depth;
    std::set<std::string> roots;
    for (std::size_t k = 0; k < iteration.lines.size(); k++) {
      const std::string& info = iteration.lines[k];
      const std::string root = firstPvMove(info);
      EXPECT_TRUE(roots.insert(root).second) << name << ": a second line starts with " << root << "\n"
                                             << info;
      if (!moves.empty()) {
        EXPECT_NE(std::find(moves.begin(), moves.end(), root), moves.end()) << name << info;
      }
      if (k > 0) {
        EXPECT_LE(scoreValue(info), scoreValue(iteration.lines[k - 1])) << name << ": unsorted\n" << info;
      }
      EXPECT_EQ(replayProblem(position, pvOf(info)), "") << name << "\n" << info;
    }
  }
  const std::vector<std::string> best = movesOf(iterations.back().lines.front());
  EXPECT_EQ(best[0], reply.bestmove) << name;
  EXPECT_EQ(reply.ponder, best.size() > 1 ? best[1] : "") << name;
}

// Sends the go line and reads the reply; a search that waits for stop (infinite,
// ponder) gets it after stopAfterMs.
GoReply search(EngineProcess& engine, const std::string& position, const std::string& goLine,
               int stopAfterMs) {
  if (stopAfterMs == 0) return go(engine, position, goLine);
  engine.send(position);
  engine.send(goLine);
  std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
  engine.send("stop");
  GoReply reply;
  for (const std::string& line : engine.readUntil("bestmove")) readReplyLine(line, reply);
  return reply;
}

}  // namespace

// Timed, node-limited and stopped searches drop the iteration they cut: its
// unfinished lines would show the cut as a lost line, a mate in these
// positions where none is in reach.
TEST(MultiPv, EveryFinishedDepthHasItsBestLinesInOrder) {
  struct Case {
    const char* name;
    const char* position;
    int multipv;
    const char* go;
    int lines;                            // printed for each finished depth
    std::vector<std::string> moves = {};  // the root moves the lines must be among
    int threads = 1;
    int stopAfterMs = 0;  // a search without limits is stopped
  };
  const Case cases[] = {
      {"start", "position startpos", 3, "go depth 8", 3},
      {"sicilian", "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", 3,
       "go depth 8", 3},
      {"kiwipete", "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4,
       "go depth 7", 4},
      {"rook ending", "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, "go depth 10", 3},
      {"searchmoves fewer than lines",
       "position startpos",
       3,
       "go depth 6 searchmoves e2e4 d2d4",
       2,
       {"e2e4", "d2d4"}},
      {"searchmoves more than lines",
       "position startpos",
       2,
       "go depth 6 searchmoves a2a3 b2b3 g1f3 e2e4",
       2,
       {"a2a3", "b2b3", "g1f3", "e2e4"}},
      {"movetime", MIDDLEGAME, 3, "go movetime 300", 3},
      {"clock", MIDDLEGAME, 3, "go wtime 3000 btime 3000", 3},
      {"nodes", MIDDLEGAME, 3, "go nodes 200000", 3},
      {"infinite", MIDDLEGAME, 3, "go infinite", 3, {}, 1, 300},
      {"ponder", MIDDLEGAME, 2, "go ponder wtime 60000 btime 60000", 2, {}, 1, 300},
      {"threads", MIDDLEGAME, 3, "go depth 9", 3, {}, 3},
      {"threads movetime", "position startpos", 2, "go movetime 300", 2, {}, 3},
  };
  for (const Case& c : cases) {
    EngineProcess engine;
    engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
    engine.send("setoption name Threads value " + std::to_string(c.threads));
    const GoReply reply = search(engine, c.position, c.go, c.stopAfterMs);
    checkLines(c.position, reply, c.multipv, c.lines, c.moves, c.name);
    for (const std::string& info : reply.infos) EXPECT_EQ(field(info, "mate"), "") << c.name << "\n" << info;
    EXPECT_EQ(engine.finish(), 1) << c.name;
    EXPECT_EQ(engine.errorOutput(), "") << c.name;
  }
}

// With helpers the lines may come from whichever thread finished a depth
// first: still every depth in turn, its lines distinct, legal and best first,
// the answer line 1; here with mates among the lines too.
TEST(MultiPv, LinesWithThreads) {
  struct Case {
    const char* position;
    int multipv;
    const char* go;
  };
  const Case cases[] = {
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, "go depth 7"},
      {"position fen 8/8/8/8/8/3k4/8/3KQ3 w - - 0 1", 5, "go depth 9"},
      {MIDDLEGAME, 3, "go movetime 300"},
  };
  for (const int threads : {3, 6}) {
    EngineProcess engine;
    engine.send("setoption name Threads value " + std::to_string(threads));
    for (const Case& c : cases) {
      engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
      const GoReply reply = go(engine, c.position, c.go);
      checkLines(c.position, reply, c.multipv, c.multipv, {},
                 std::to_string(threads) + " threads, " + c.position + ", " + c.go);
    }
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.errorOutput(), "");
  }
}

// Fewer legal moves than lines: one line each. Two mates in one are lines 1
// and 2, each "mate 1"; go mate stops once line 1 proves its mate.
TEST(MultiPv, FewMovesAndMates) {
  EngineProcess engine;
  engine.send("setoption name MultiPV value 5");
  checkLines(TWO_MOVES, go(engine, TWO_MOVES, "go depth 6"), 5, 2, {"h8g8", "h8g7"}, "two moves");
  engine.send("setoption name MultiPV value 3");
  const GoReply reply = go(engine, TWO_MATES, "go depth 5");
  checkLines(TWO_MATES, reply, 3, 3, {}, "two mates");
  for (const Iteration& iteration : iterationsOf(reply, true)) {
    EXPECT_EQ(field(iteration.lines[0], "mate"), "1") << iteration.lines[0];
    EXPECT_EQ(field(iteration.lines[1], "mate"), "1") << iteration.lines[1];
    EXPECT_EQ(field(iteration.lines[2], "mate"), "") << iteration.lines[2];
    EXPECT_EQ((std::set<std::string>{firstPvMove(iteration.lines[0]), firstPvMove(iteration.lines[1])}),
              (std::set<std::string>{"a1a8", "d1d8"}));
  }
  const GoReply mate = go(engine, TWO_MATES, "go mate 5");
  checkLines(TWO_MATES, mate, 3, 3, {}, "go mate");
  EXPECT_EQ(iterationsOf(mate, true).size(), 1u) << "line 1 proves the mate at depth 1";
}

// Back to one line, the search and its lines are those of an engine that never had more.
TEST(MultiPv, BackToOneLineIsTodaysSearch) {
  const char* position = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6";
  EngineProcess fresh;
  const GoReply expected = go(fresh, position, "go depth 9");
  EngineProcess engine;
  engine.send("setoption name MultiPV value 4");
  const GoReply several = go(engine, position, "go depth 9");
  ASSERT_FALSE(several.infos.empty());
  EXPECT_EQ(field(several.infos.back(), "multipv"), "4");
  engine.send("setoption name MultiPV value 1");
  engine.send("setoption name Clear Hash");
  const GoReply one = go(engine, position, "go depth 9");
  auto text = [](const GoReply& reply) {
    std::string all;
    for (const std::string& info : reply.infos) all += withoutTimes(info) + "\n";
    return all + reply.bestmove + " " + reply.ponder;
  };
  EXPECT_EQ(text(one), text(expected));
  EXPECT_EQ(text(one).find("multipv"), std::string::npos);
}

// A long search prints, after its first second and never before, the root
// move it starts, its failed windows' bounds and, at least once a second, a
// line with its counts.
TEST(ProgressLines, ALongSearchKeepsTheGuiInformed) {
  for (const int lines : {1, 3}) {
    EngineProcess engine;
    engine.send("setoption name MultiPV value " + std::to_string(lines));
    engine.send(MIDDLEGAME);
    engine.send("isready");
    (void)engine.readUntil("readyok");
    const auto start = Clock::now();
    engine.send("go movetime 5000");
    std::vector<double> countsAt;  // when each line with the counts came
    int currentMoves = 0, statusLines = 0;
    double bestmoveAt = 0;
    GoReply reply;
    while (auto line = engine.readLine(20000)) {
      const double at = millisecondsSince(start);
      if (line->starts_with("bestmove ")) {
        readBestmove(*line, reply);
        bestmoveAt = at;
        break;
      }
      ASSERT_TRUE(line->starts_with("info depth ")) << *line;
      readReplyLine(*line, reply);
      if (isProgressLine(*line)) {
        // The engine's clock starts after the go was written, so it has run a second too.
        EXPECT_GE(at, 1000) << *line;
        if (line->find(" time ") != std::string::npos) {
          EXPECT_GE(std::stoi(field(*line, "time")), 1000) << *line;
        }
      }
      if (line->find(" currmove ") != std::string::npos) {
        currentMoves++;
        EXPECT_TRUE(isLegalIn(MIDDLEGAME, field(*line, "currmove"))) << *line;
        const int number = std::stoi(field(*line + " ", "currmovenumber"));
        EXPECT_TRUE(number >= 1 && number <= 40) << *line;
        continue;
      }
      if (line->find(" score ") == std::string::npos) statusLines++;
      if (line->find(" pv ") != std::string::npos) {
        EXPECT_EQ(replayProblem(MIDDLEGAME, pvOf(*line)), "") << *line;
      }
      countsAt.push_back(at);
    }
    ASSERT_GT(bestmoveAt, 0);
    checkLines(MIDDLEGAME, reply, lines, lines, {},
               lines == 1 ? "progress, one line" : "progress, three lines");
    EXPECT_GT(currentMoves, 0);
    EXPECT_GT(statusLines, 0) << "an iteration of a 5-second search lasts over a second";
    // From the end of the first second to the answer, no gap of much more than a second.
    double last = 1000;
    for (const double at : countsAt) {
      if (at < last) continue;
      EXPECT_LT(at - last, 1500) << "lines " << lines;
      last = at;
    }
    EXPECT_LT(bestmoveAt - last, 1500) << "lines " << lines;
    EXPECT_EQ(engine.finish(), 1);
  }
}
