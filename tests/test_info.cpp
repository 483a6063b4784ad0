// What a GUI reads off the search: the whole principal variation, legal
// move after move, the ponder move, and its options.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "src/protocol/go.h"
#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/position.h"
#include "src/search/timecontrol.h"
#include "tests/go_helpers.h"
#include "tests/program.h"

namespace {

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(' ', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Every info line of a reply: a legal line from the position; the last one's
// first move is the answer and its second the ponder move.
void checkReply(const std::string& position, const GoReply& reply, std::vector<std::size_t>& lengths) {
  ASSERT_FALSE(reply.infos.empty()) << position;
  for (const std::string& info : reply.infos) {
    const std::string line = pvOf(info);
    if (line == "0000") continue;  // no legal move
    EXPECT_EQ(replayProblem(position, line), "") << position << "\n" << info;
    lengths.push_back(words(line).size());
  }
  const std::vector<std::string> last = words(pvOf(reply.infos.back()));
  EXPECT_EQ(last[0], reply.bestmove) << reply.infos.back();
  EXPECT_EQ(last.size() > 1 ? last[1] : "", reply.ponder) << reply.infos.back();
}

}  // namespace

// The pv of every iteration of bench (fixed depth) and of timed searches,
// whose last iterations are cut, replays legally.
TEST(PrincipalVariation, EveryLineIsLegalAndTheAnswerIsItsHead) {
  std::vector<std::size_t> lengths;
  {
    EngineProcess bench("", {"bench", "8"});
    std::string position;
    GoReply reply;
    while (auto line = bench.readLine(120000)) {
      if (line->starts_with("Position ")) position = "position fen " + line->substr(line->find(": ") + 2);
      if (line->starts_with("info ")) reply.infos.push_back(*line);
      if (line->starts_with("bestmove ")) {
        // bench names no ponder move; the line still starts with its answer.
        readBestmove(*line, reply);
        reply.ponder = words(pvOf(reply.infos.back())).size() > 1 ? words(pvOf(reply.infos.back()))[1] : "";
        checkReply(position, reply, lengths);
        reply = GoReply{};
      }
    }
    EXPECT_EQ(bench.finish(), 0);
  }
  const std::size_t benchLines = lengths.size();
  EXPECT_GT(benchLines, 200u);

  const char* positions[] = {
      "position startpos",
      "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
      "position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
      "position fen 8/P6k/8/8/8/8/6K1/8 w - - 0 1",
      "position startpos moves f2f3 e7e5 g2g4 d8h4",
  };
  EngineProcess engine;
  for (const char* position : positions) {
    for (const char* line : {"go movetime 30", "go wtime 200 btime 200", "go nodes 20000", "go depth 7"}) {
      const GoReply reply = go(engine, position, line);
      checkReply(position, reply, lengths);
    }
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_GE(lengths.back(), 8u) << "lines are more than the first move";
  EXPECT_GE(lengths[lengths.size() / 2], 3u);
}

// A reply at once, on one line to standard error at most; the engine goes on.
TEST(Options, SetOptionLines) {
  struct Case {
    const char* line;
    bool accepted;
  };
  const Case cases[] = {
      {"setoption name Hash value 16", true},
      {"setoption name hash value 1", true},  // names in any case
      {"setoption name Hash value 0", false},
      {"setoption name Hash value 99999999", false},
      {"setoption name Hash value 64MB", false},
      {"setoption name Hash value", false},
      {"setoption name Hash", false},
      {"setoption name Clear Hash", true},
      {"setoption name Clear Hash value now", false},
      {"setoption name Ponder value true", true},
      {"setoption name Ponder value FALSE", true},
      {"setoption name Ponder value yes", false},
      {"setoption name Move Overhead value 250", true},
      {"setoption name Move Overhead value -1", false},
      {"setoption name Move Overhead value 5001", false},
      {"setoption name UCI_LimitStrength value true", true},
      {"setoption name UCI_LimitStrength value 1", false},
      {"setoption name UCI_Elo value 800", true},
      {"setoption name UCI_Elo value 2000", true},
      {"setoption name UCI_Elo value 799", false},
      {"setoption name UCI_Elo value 2001", false},
      {"setoption name Threads value 2", true},
      {"setoption name Threads value 0", false},
      {"setoption name Threads value 257", false},
      {"setoption name MultiPV value 3", true},
      {"setoption name multipv value 256", true},
      {"setoption name MultiPV value 0", false},
      {"setoption name MultiPV value 257", false},
      {"setoption name MultiPV", false},
      {"setoption name SyzygyProbeDepth value 100", true},
      {"setoption name SyzygyProbeDepth value 0", false},
      {"setoption name SyzygyProbeDepth value 101", false},
      {"setoption name Syzygy50MoveRule value false", true},
      {"setoption name syzygy50moverule value TRUE", true},
      {"setoption name Syzygy50MoveRule value 0", false},
      {"setoption name SyzygyProbeLimit value 0", true},
      {"setoption name SyzygyProbeLimit value 7", true},
      {"setoption name SyzygyProbeLimit value 8", false},
      {"setoption name SyzygyProbeLimit value -1", false},
      {"setoption name UCI_AnalyseMode value true", true},
      {"setoption name uci_analysemode value False", true},
      {"setoption name UCI_AnalyseMode value 1", false},
      {"setoption name UCI_AnalyseMode", false},
      // An empty path closes the log; there is none to close.
      {"setoption name Debug Log File value", true},
      {"setoption name Debug Log File value <empty>", true},
      {"setoption name Lines value 2", false},
      {"setoption name", false},
      {"setoption", false},
      {"setoption value 3", false},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runProgram(VARNOCK_BINARY, {}, std::string(c.line) + "\nisready\n");
    EXPECT_EQ(run.out, "readyok\n") << c.line;
    EXPECT_EQ(run.status, 1) << c.line;
    if (c.accepted) {
      EXPECT_EQ(run.err, "") << c.line;
    } else {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.line << ": " << run.err;
      EXPECT_TRUE(run.err.starts_with("setoption: ")) << c.line << ": " << run.err;
    }
  }
}

namespace {

std::string searchText(EngineProcess& engine, const std::string& position, const std::string& go) {
  engine.send(position);
  engine.send(go);
  std::string out;
  // Progress lines come at the clock's pace; the search is what it finds.
  for (const std::string& line : engine.readUntil("bestmove")) {
    if (!isProgressLine(line)) out += line + "\n";
  }
  return withoutTimes(out);
}

}  // namespace

// The table takes the memory Hash gives it, and keeps searching.
TEST(Options, HashSetsTheTableSize) {
  EngineProcess engine;
  engine.send("isready");
  ASSERT_EQ(engine.readLine(), "readyok");
  const long full = processMemoryKiB(engine.pid(), "VmRSS");
  EXPECT_GT(full, 128 * 1024) << "the default table is resident from the start";
  engine.send("setoption name Hash value 8");
  engine.send("isready");
  ASSERT_EQ(engine.readLine(), "readyok");
  const long small = processMemoryKiB(engine.pid(), "VmRSS");
  EXPECT_LT(small, full - 100 * 1024);
  engine.send("setoption name Hash value 256");
  engine.send("isready");
  ASSERT_EQ(engine.readLine(), "readyok");
  EXPECT_GT(processMemoryKiB(engine.pid(), "VmRSS"), small + 240 * 1024);
  const GoReply reply = go(engine, "position startpos", "go depth 8");
  EXPECT_TRUE(isLegalIn("position startpos", reply.bestmove));
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.errorOutput(), "");
}

// The table is made at the first isready, go or ucinewgame, at the size the
// options asked for: a GUI that sets Hash first never has the default's
// memory, peak or resident. A size that cannot be had gives the default.
#if !defined(VARNOCK_SANITIZED)
TEST(Options, TableMadeWhenFirstNeeded) {
  struct Case {
    const char* first;  // the first line that needs the table
    const char* answer;
  };
  const Case cases[] = {
      {"isready", "readyok"}, {"ucinewgame\nisready", "readyok"}, {"go depth 3", "bestmove"}};
  for (const Case& c : cases) {
    EngineProcess engine;
    engine.send("uci");
    ASSERT_EQ(engine.readUntil("uciok").back(), "uciok");
    EXPECT_LT(processMemoryKiB(engine.pid(), "VmRSS"), 32 * 1024) << "no table before it is needed";
    engine.send("setoption name Hash value 8");
    engine.send(c.first);
    ASSERT_TRUE(engine.readUntil(c.answer).back().starts_with(c.answer)) << c.first;
    const long rss = processMemoryKiB(engine.pid(), "VmRSS");
    EXPECT_GT(rss, 8 * 1024) << c.first << ": the table's pages are written when it is made";
    EXPECT_LT(rss, 40 * 1024) << c.first;
    // The peak: the default table never existed.
    EXPECT_LT(processMemoryKiB(engine.pid(), "VmHWM"), 40 * 1024) << c.first;
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.errorOutput(), "") << c.first;
  }
  // 300 MiB of address space: room for the default table, not for 1 GiB.
  EngineProcess limited("ulimit -v 307200; ");
  limited.send("setoption name Hash value 1024");
  limited.send("isready");
  EXPECT_EQ(limited.readLine(), "readyok");
  EXPECT_EQ(limited.finish(), 1);
  EXPECT_EQ(limited.errorOutput(), "cannot allocate a 1024 MiB table; it has 128 MiB\n");
}
#endif

// After Clear Hash the next search is the one a fresh engine makes.
TEST(Options, ClearHashForgetsEverySearch) {
  const std::string target =
      "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8";
  EngineProcess fresh;
  const std::string expected = searchText(fresh, target, "go depth 9");
  EngineProcess used;
  (void)searchText(used, "position startpos moves e2e4 e7e5", "go depth 9");
  (void)searchText(used, "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                   "go depth 7");
  EXPECT_NE(searchText(used, target, "go depth 9"), expected)
      << "the earlier searches matter without a clear";
  used.send("setoption name Clear Hash");
  EXPECT_EQ(searchText(used, target, "go depth 9"), expected);
}

// Analysis and play search alike: the option changes no line.
TEST(Options, AnalyseModeChangesNoSearch) {
  const std::string target =
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  EngineProcess plain;
  const std::string expected = searchText(plain, target, "go depth 8");
  for (const char* value : {"true", "false"}) {
    EngineProcess analysing;
    analysing.send(std::string("setoption name UCI_AnalyseMode value ") + value);
    EXPECT_EQ(searchText(analysing, target, "go depth 8"), expected) << value;
    analysing.send("quit");
    EXPECT_EQ(analysing.finish(), 1);
    EXPECT_EQ(analysing.errorOutput(), "") << value;
  }
}

// Move Overhead comes off the clock and the move time before the targets.
TEST(Options, MoveOverheadComesOffTheClock) {
  struct Case {
    const char* line;
    double overhead, hard, soft;
  };
  const Case cases[] = {
      {"go wtime 3100 btime 3100", 100, 100, 50}, {"go wtime 3100 btime 3100", 0, 3100 / 30.0, 1550 / 30.0},
      {"go wtime 50 btime 50", 100, 0, 0},  // nothing left: one ply
      {"go movetime 500", 200, 300, 6000},        {"go movetime 100", 500, 0, 0},
  };
  static SearchRequest request;
  for (const Case& c : cases) {
    request.board.sideToMove = WHITE;
    GoParams params;
    ASSERT_TRUE(parseGo(c.line, params));
    params.overheadMs = c.overhead;
    setSearchLimits(request, params, 0);
    EXPECT_EQ(request.timed, 1) << c.line;
    EXPECT_DOUBLE_EQ(request.hardEndTime, c.hard) << c.line << " less " << c.overhead;
    EXPECT_DOUBLE_EQ(request.softEndTime, c.soft) << c.line << " less " << c.overhead;
  }
  // Through the engine: a second of overhead leaves 100 ms of 1100, a few ms for the move.
  EngineProcess engine;
  engine.send("setoption name Move Overhead value 1000");
  const GoReply reply = go(engine, "position startpos", "go wtime 1100 btime 1100 depth 30");
  EXPECT_LT(reply.ms, 1000);
}
