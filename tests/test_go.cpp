#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_process.h"
#include "src/board.h"
#include "src/search.h"
#include "src/uci.h"

namespace {

struct ParseCase {
  const char* line;
  bool ok;
  GoParams expected;
};

GoParams with(double wtime, double btime, double winc, double binc, int movestogo, int depth, double movetime,
              bool infinite) {
  return GoParams{wtime, btime, winc, binc, movestogo, depth, movetime, infinite};
}

const GoParams DEFAULTS{};

}  // namespace

TEST(GoParsing, TokensAndTheirValues) {
  const ParseCase cases[] = {
      {"go", true, DEFAULTS},
      {"go wtime 900 btime 800 winc 10 binc 20 movestogo 9", true, with(900, 800, 10, 20, 9, -1, -1, false)},
      {"go   depth    7  ", true, with(-1, -1, 0, 0, -1, 7, -1, false)},
      {"go infinite depth 5", true, with(-1, -1, 0, 0, -1, 5, -1, true)},
      {"go movetime 250", true, with(-1, -1, 0, 0, -1, -1, 250, false)},
      {"go searchmoves e2e4 d2d4 depth 3", true, with(-1, -1, 0, 0, -1, 3, -1, false)},
      {"go ponder nodes 5000 mate 3 wtime 100", true, with(100, -1, 0, 0, -1, -1, -1, false)},
      {"go depth 12abc", true, with(-1, -1, 0, 0, -1, 12, -1, false)},
      {"go depth abc", true, with(-1, -1, 0, 0, -1, 0, -1, false)},
      {"go wtime -50 btime +70", true, with(-50, 70, 0, 0, -1, -1, -1, false)},
      {"go wtime 99999999999999999999", true, with(2147483647, -1, 0, 0, -1, -1, -1, false)},
      {"go depth depth 4", true, with(-1, -1, 0, 0, -1, 0, -1, false)},  // the value is "depth"
      {"go\tdepth 4", true, DEFAULTS},                                   // only blanks separate
      {"gox depth 2", true, with(-1, -1, 0, 0, -1, 2, -1, false)},
      {"go depth", false, {}},
      {"go wtime 100 btime", false, {}},
      {"go infinite movestogo", false, {}},
      {"go depth 5 movetime ", false, {}},
  };
  for (const ParseCase& c : cases) {
    GoParams params{};
    params.depth = 99;  // parsing starts from the defaults
    ASSERT_EQ(parseGo(c.line, params), c.ok) << c.line;
    if (!c.ok) continue;
    const GoParams& e = c.expected;
    EXPECT_EQ(params.wtime, e.wtime) << c.line;
    EXPECT_EQ(params.btime, e.btime) << c.line;
    EXPECT_EQ(params.winc, e.winc) << c.line;
    EXPECT_EQ(params.binc, e.binc) << c.line;
    EXPECT_EQ(params.movestogo, e.movestogo) << c.line;
    EXPECT_EQ(params.depth, e.depth) << c.line;
    EXPECT_EQ(params.movetime, e.movetime) << c.line;
    EXPECT_EQ(params.infinite, e.infinite) << c.line;
  }
  // A line of any length is read to its end.
  std::string longLine = "go searchmoves";
  for (int i = 0; i < 3000; i++) longLine += " e2e4";
  GoParams params;
  ASSERT_TRUE(parseGo(longLine + " depth 2", params));
  EXPECT_EQ(params.depth, 2);
  EXPECT_FALSE(parseGo(longLine + " depth", params));
}

TEST(GoLimits, ModesAndTimeTargets) {
  struct Case {
    const char* line;
    int side;
    int depthLimited, timed, depthLimit;
    double hard, soft;  // relative to the start; checked only when timed
  };
  const Case cases[] = {
      {"go infinite depth 5", WHITE, 0, 0, 0, 0, 0},
      {"go depth 5 movetime 100", WHITE, 1, 0, 5, 0, 0},
      {"go depth 0", WHITE, 1, 0, 0, 0, 0},
      {"go depth 40 wtime 1000", BLACK, 1, 0, 40, 0, 0},
      {"go wtime 900 winc 100", WHITE, 0, 1, 0, 130, 15},
      {"go wtime 900 winc 100", BLACK, 0, 1, 0, -1.0 / 30, -0.5 / 30},  // btime not given
      {"go wtime 900 btime 600 winc 100 binc 30", BLACK, 0, 1, 0, 50, 10},
      {"go wtime 900 btime 900 winc 500 movestogo 9", WHITE, 0, 1, 0, 90, 45},
      {"go wtime 1000 movestogo 99999999999", WHITE, 0, 1, 0, 1000 / 2147483648.0, 500 / 2147483648.0},
      {"go movetime 500 wtime 10", WHITE, 0, 1, 0, 500, 10000},
      {"go", WHITE, 0, 1, 0, -1.0 / 30, -0.5 / 30},
      // The hard end never passes the clock less the margin: 25 ms, or half the clock.
      {"go wtime 50 winc 1000", WHITE, 0, 1, 0, 25, 50.0 / 60},
      {"go btime 30 binc 1000", BLACK, 0, 1, 0, 15, 0.5},
      {"go wtime 300 winc 1000", WHITE, 0, 1, 0, 275, 5},
      {"go wtime 0 winc 1000", WHITE, 0, 1, 0, 0, 0},
      {"go wtime 60 movestogo 0", WHITE, 0, 1, 0, 35, 30},
      {"go wtime 6000 winc 1000", WHITE, 0, 1, 0, 1200, 100},  // far from the clock: untouched
  };
  static SearchRequest request;
  for (const Case& c : cases) {
    request.board.sideToMove = c.side;
    request.depthLimited = request.timed = request.depthLimit = 7;
    GoParams params;
    ASSERT_TRUE(parseGo(c.line, params)) << c.line;
    // Exact targets from a zero start; a later start only shifts them.
    for (const double now : {0.0, 123456.5}) {
      setSearchLimits(request, params, now);
      EXPECT_EQ(request.startTime, now) << c.line;
      EXPECT_EQ(request.depthLimited, c.depthLimited) << c.line;
      EXPECT_EQ(request.timed, c.timed) << c.line;
      EXPECT_EQ(request.depthLimit, c.depthLimit) << c.line;
      if (!c.timed) continue;
      if (now == 0) {
        EXPECT_DOUBLE_EQ(request.hardEndTime, c.hard) << c.line;
        EXPECT_DOUBLE_EQ(request.softEndTime, c.soft) << c.line;
      } else {
        EXPECT_NEAR(request.hardEndTime - now, c.hard, 1e-6) << c.line;
        EXPECT_NEAR(request.softEndTime - now, c.soft, 1e-6) << c.line;
      }
    }
  }
}

// ---- through the built engine -------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct GoReply {
  std::vector<std::string> infos;
  std::string bestmove;  // the move text alone
  double ms = 0;
};

GoReply go(EngineProcess& engine, const std::string& position, const std::string& goLine) {
  engine.send(position);
  const auto start = Clock::now();
  engine.send(goLine);
  GoReply reply;
  for (const std::string& line : engine.readUntil("bestmove")) {
    if (line.starts_with("info ")) reply.infos.push_back(line);
    if (line.starts_with("bestmove ")) reply.bestmove = line.substr(9);
  }
  reply.ms = millisecondsSince(start);
  return reply;
}

std::string field(const std::string& info, const std::string& name) {
  const std::size_t at = info.find(" " + name + " ");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 2;
  return info.substr(begin, info.find(' ', begin) - begin);
}

std::string pvOf(const std::string& info) { return info.substr(info.find(" pv ") + 4); }

bool isLegalIn(const std::string& position, const std::string& move) {
  static Board board;
  if (!setupPosition(board, position).empty()) return false;
  return setupPosition(board,
                       position + (position.find(" moves") == std::string::npos ? " moves " : " ") + move)
      .empty();
}

}  // namespace

TEST(GoEndToEnd, DepthThreePrintsThreeInfoLinesThenTheMove) {
  EngineProcess engine;
  ASSERT_TRUE(engine.started());
  const GoReply reply = go(engine, "position startpos moves e2e4", "go depth 3");
  ASSERT_EQ(reply.infos.size(), 3u);
  for (int d = 1; d <= 3; d++) {
    const std::string& info = reply.infos[d - 1];
    EXPECT_EQ(info.rfind("info depth " + std::to_string(d) + " score cp ", 0), 0u) << info;
    EXPECT_NE(field(info, "time"), "");
    EXPECT_NE(field(info, "nodes"), "");
    EXPECT_EQ(field(info, "hashfull"), "0");
  }
  EXPECT_EQ(pvOf(reply.infos[2]), reply.bestmove);
  EXPECT_TRUE(isLegalIn("position startpos moves e2e4", reply.bestmove)) << reply.bestmove;
  // Nothing else follows the reply.
  engine.send("isready");
  EXPECT_EQ(engine.readLine(), "readyok");
  EXPECT_EQ(engine.finish(), 1);
}

TEST(GoEndToEnd, GoWithoutLimitsAnswersAtOnce) {
  EngineProcess engine;
  const GoReply reply = go(engine, "position startpos", "go");
  ASSERT_EQ(reply.infos.size(), 1u);
  EXPECT_EQ(field(reply.infos[0], "score"), "cp");
  EXPECT_NE(reply.infos[0].find("score cp -16000"), std::string::npos) << reply.infos[0];
  EXPECT_EQ(reply.bestmove, "a2a3");  // the first legal move
  EXPECT_LT(reply.ms, 200);
}

TEST(GoEndToEnd, FindsMatesInOneTwoAndThree) {
  struct Case {
    const char* position;
    const char* mate;  // empty where several moves mate as fast
    int score;         // 16000 less the height of the mated side
  };
  const Case cases[] = {
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 15999},
      {"position startpos moves f2f3 e7e5 g2g4", "d8h4", 15999},
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 15997},
      {"position fen 6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "g2g1", 15997},
      {"position fen 6k1/8/6K1/8/8/8/8/5Q2 w - - 0 1", "", 15997},
      {"position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", 15995},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, c.position, "go depth 6");
    if (*c.mate) {
      EXPECT_EQ(reply.bestmove, c.mate) << c.position;
    }
    EXPECT_TRUE(isLegalIn(c.position, reply.bestmove)) << reply.bestmove;
    ASSERT_FALSE(reply.infos.empty());
    EXPECT_EQ(field(reply.infos.back(), "cp"), std::to_string(c.score)) << reply.infos.back();
  }
}

TEST(GoEndToEnd, MovetimeIsKept) {
  EngineProcess engine;
  const GoReply reply = go(engine, "position startpos", "go movetime 200");
  EXPECT_GE(reply.ms, 195);
  EXPECT_LT(reply.ms, 350);
  EXPECT_TRUE(isLegalIn("position startpos", reply.bestmove)) << reply.bestmove;
}

TEST(GoEndToEnd, LargeIncrementStaysWithinTheClock) {
  // Without the cap the search would run for a second. Sanitized and debug
  // builds are several times slower per node, so they get more room.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
  constexpr double limit = 50;
#else
  constexpr double limit = 250;
#endif
  EngineProcess engine;
  for (const char* position : {"position startpos", "position startpos moves d2d4 d7d5 c2c4"}) {
    const GoReply reply = go(engine, position, "go wtime 50 btime 50 winc 1000 binc 1000");
    EXPECT_LT(reply.ms, limit) << position;
    EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << reply.bestmove;
  }
}

TEST(GoEndToEnd, PromotionLetterOnlyInTheReply) {
  EngineProcess engine;
  const GoReply reply = go(engine, "position fen 8/P6k/8/8/8/8/6K1/8 w - - 0 1", "go depth 4");
  EXPECT_EQ(reply.bestmove, "a7a8q");
  ASSERT_FALSE(reply.infos.empty());
  EXPECT_EQ(pvOf(reply.infos.back()), "a7a8");
}

TEST(GoEndToEnd, HashfullGrowsAcrossSearchesAndNewGameResetsIt) {
  EngineProcess engine;
  const GoReply first = go(engine, "position startpos", "go depth 10");
  const int filled = std::stoi(field(first.infos.back(), "hashfull"));
  EXPECT_GT(filled, 0);
  const GoReply second = go(engine, "position startpos moves e2e4", "go depth 1");
  EXPECT_GE(std::stoi(field(second.infos.back(), "hashfull")), filled) << "no drop between searches";
  engine.send("ucinewgame");
  const GoReply fresh = go(engine, "position startpos moves e2e4", "go depth 1");
  EXPECT_EQ(field(fresh.infos.back(), "hashfull"), "0");
}

TEST(GoEndToEnd, NoLegalMoveAnswersTheNullMoveAfterEveryIteration) {
  struct Case {
    const char* position;
    const char* go;
    std::size_t iterations;
  };
  const Case cases[] = {
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 2", 2},    // checkmate
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 40", 31},  // stalemate; never matches
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 0", 31},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", 31},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, c.position, c.go);
    EXPECT_EQ(reply.bestmove, "0000") << c.position;
    ASSERT_EQ(reply.infos.size(), c.iterations) << c.go;
    for (const std::string& info : reply.infos) {
      EXPECT_NE(info.find(" score cp -32000 "), std::string::npos) << info;
      EXPECT_EQ(field(info, "nodes"), "0") << info;
      EXPECT_EQ(pvOf(info), "0000") << info;
    }
  }
}

TEST(GoEndToEnd, LimitWithoutValueEndsWithStatusOne) {
  EngineProcess engine;
  engine.send("position startpos");
  engine.send("go depth");
  engine.send("isready");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(GoEndToEnd, TranspositionTableThatCannotBeAllocatedEndsWithStatusOne) {
  // 64 MiB of address space cannot hold the 128 MiB table.
  EngineProcess engine("ulimit -v 65536; ");
  engine.send("isready");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
  const std::string errors = engine.errorOutput();
  EXPECT_NE(errors, "");
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

// Virtual memory of a running process in KiB, from /proc.
long virtualMemoryKiB(pid_t pid) {
  FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof(line), status)) {
    if (std::sscanf(line, "VmSize: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

TEST(GoEndToEnd, PawnTableThatCannotBeAllocatedEndsWithStatusOne) {
  long ready = 0;
  {
    EngineProcess engine;
    engine.send("isready");
    ASSERT_EQ(engine.readLine(), "readyok");
    ready = virtualMemoryKiB(engine.pid());
  }
  ASSERT_GT(ready, 128 * 1024);
  // Room for the transposition table, not for the 1 MiB pawn table as well.
  EngineProcess engine("ulimit -v " + std::to_string(ready + 512) + "; ");
  engine.send("position startpos");
  engine.send("go depth 1");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
  EXPECT_EQ(engine.errorOutput(), "cannot allocate the pawn table\n");
}
#endif
