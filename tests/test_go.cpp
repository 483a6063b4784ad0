/*
 * Checks the go command in three stages: the line parsed into GoParams, those turned into the
 * limits of a SearchRequest, and the replies of a running engine. The first two stages call
 * parseGo and setSearchLimits directly and compare their results with tables of exact values. The
 * others start the program, send a position and a go line, and look at the info lines, the best
 * move, the time taken or the exit status. Where a test loops over cases it keeps one engine
 * process, so the table filled by one search is still there for the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "go_helpers.h"
#include "src/protocol/go.h"
#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/search/timecontrol.h"
#include "tests/program.h"

namespace {

struct ParseCase {
  const char* line;
  bool ok;
  GoParams expected;
};

// Nodes, mate, ponder and searchmoves keep their defaults. In the tables below, -1 means a clock,
// move count, depth or move time that was not given, and 0 an increment that was not given.
GoParams with(double wtime, double btime, double winc, double binc, int movestogo, int depth, double movetime,
              bool infinite) {
  GoParams params;
  params.wtime = wtime;
  params.btime = btime;
  params.winc = winc;
  params.binc = binc;
  params.movestogo = movestogo;
  params.depth = depth;
  params.movetime = movetime;
  params.infinite = infinite;
  return params;
}

// Adds the remaining fields to params, so it can wrap with() when a line sets both kinds: "go
// searchmoves e2e4 d2d4 depth 3" takes its depth from with() and its two moves from here.
GoParams withSearch(std::int64_t nodes, int mate, bool ponder, std::vector<std::string> searchmoves,
                    GoParams params = {}) {
  params.nodes = nodes;
  params.mate = mate;
  params.ponder = ponder;
  params.searchmoves = std::move(searchmoves);
  return params;
}

const GoParams DEFAULTS{};

}  // namespace

TEST(GoParsing, TokensAndTheirValues) {
  // A number is read up to the first character that does not fit, so 12abc gives 12, and abc gives
  // 0, which depth raises to 1. Values too large are clamped: nodes to INT64_MAX / 2, wtime to
  // 2147483647. A searchmoves list runs to the next keyword, may be empty, and keeps words such as
  // xyz unchecked. A limit such as depth or movestogo with no value behind it fails the parse.
  const ParseCase cases[] = {
      {"go", true, DEFAULTS},
      {"go wtime 900 btime 800 winc 10 binc 20 movestogo 9", true, with(900, 800, 10, 20, 9, -1, -1, false)},
      {"go   depth    7  ", true, with(-1, -1, 0, 0, -1, 7, -1, false)},
      {"go infinite depth 5", true, with(-1, -1, 0, 0, -1, 5, -1, true)},
      {"go movetime 250", true, with(-1, -1, 0, 0, -1, -1, 250, false)},
      {"go searchmoves e2e4 d2d4 depth 3", true,
       withSearch(-1, -1, false, {"e2e4", "d2d4"}, with(-1, -1, 0, 0, -1, 3, -1, false))},
      {"go ponder nodes 5000 mate 3 wtime 100", true,
       withSearch(5000, 3, true, {}, with(100, -1, 0, 0, -1, -1, -1, false))},
      {"go nodes 99999999999999999999999", true, withSearch(INT64_MAX / 2, -1, false, {})},
      {"go searchmoves", true, DEFAULTS},
      {"go depth 2 searchmoves e7e8q xyz", true,
       withSearch(-1, -1, false, {"e7e8q", "xyz"}, with(-1, -1, 0, 0, -1, 2, -1, false))},
      {"go mate", false, {}},
      {"go nodes", false, {}},
      {"go depth 12abc", true, with(-1, -1, 0, 0, -1, 12, -1, false)},
      {"go depth abc", true, with(-1, -1, 0, 0, -1, 1, -1, false)},  // below 1 is one ply
      {"go depth 0", true, with(-1, -1, 0, 0, -1, 1, -1, false)},
      {"go depth -5", true, with(-1, -1, 0, 0, -1, 1, -1, false)},
      {"go depth -1 movetime 50", true, with(-1, -1, 0, 0, -1, 1, 50, false)},
      {"go depth 40", true, with(-1, -1, 0, 0, -1, 40, -1, false)},
      {"go wtime -50 btime +70", true, with(-50, 70, 0, 0, -1, -1, -1, false)},
      {"go wtime 99999999999999999999", true, with(2147483647, -1, 0, 0, -1, -1, -1, false)},
      {"go depth depth 4", true, with(-1, -1, 0, 0, -1, 1, -1, false)},  // the value is "depth"
      {"go\tdepth\t 4\t", true, with(-1, -1, 0, 0, -1, 4, -1, false)},   // tabs separate too
      {"gox depth 2", true, with(-1, -1, 0, 0, -1, 2, -1, false)},
      {"go depth", false, {}},
      {"go wtime 100 btime", false, {}},
      {"go infinite movestogo", false, {}},
      {"go depth 5 movetime ", false, {}},
  };
  for (const ParseCase& c : cases) {
    GoParams params{};
    // The 99 must not survive: "go movetime 250" has to come back with depth -1.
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
    EXPECT_EQ(params.nodes, e.nodes) << c.line;
    EXPECT_EQ(params.mate, e.mate) << c.line;
    EXPECT_EQ(params.ponder, e.ponder) << c.line;
    EXPECT_EQ(params.searchmoves, e.searchmoves) << c.line;
  }
  // A line of any length is read to its end.
  std::string longLine = "go searchmoves";
  // Each round adds five characters, so the line is over 15000 long when its final depth is
  // reached. With no value behind it, that depth must still fail the parse.
  for (int i = 0; i < 3000; i++) longLine += " e2e4";
  GoParams params;
  ASSERT_TRUE(parseGo(longLine + " depth 2", params));
  EXPECT_EQ(params.depth, 2);
  EXPECT_EQ(params.searchmoves.size(), 3000u);
  EXPECT_FALSE(parseGo(longLine + " depth", params));
}

TEST(GoLimits, ModesAndTimeTargets) {
  // Without movestogo the hard end is clock / 30 plus the increment, and the soft end is half of
  // clock / 30: 900 with 100 gives 130 and 15. With movestogo the clock is divided by one more
  // than the count and the increment is left out: 900 and 9 give 90 and 45. A movetime is the hard
  // end itself, with the soft end 20 times as far. A missing clock counts as -1, which puts both
  // ends before the start.
  struct Case {
    const char* line;
    Colour side;
    int depthLimited, timed, depthLimit;
    double hard, soft;  // relative to the start; checked only when timed
    // Zero means that no such limit was given, so a given count below 1 has to become 1: "nodes 0"
    // expects 1, and so does "mate -2".
    std::int64_t nodes = 0;
    int mate = 0;
  };
  const Case cases[] = {
      // Every limit given applies: a depth never switches the clock off.
      {"go infinite depth 5", WHITE, 1, 0, 5, 0, 0},
      {"go infinite", WHITE, 0, 0, 0, 0, 0},
      {"go depth 5 movetime 100", WHITE, 1, 1, 5, 100, 2000},
      {"go depth 0", WHITE, 1, 0, 1, 0, 0},
      {"go depth 40 wtime 1000", BLACK, 1, 1, 40, -1.0 / 30, -0.5 / 30},  // btime not given
      {"go wtime 2020 btime 2020 winc 20 binc 20 depth 20", WHITE, 1, 1, 20, 2020 / 30.0 + 20, 1010 / 30.0},
      {"go nodes 10000", WHITE, 0, 0, 0, 0, 0, 10000},
      {"go nodes 0", WHITE, 0, 0, 0, 0, 0, 1},
      {"go mate 3", WHITE, 0, 0, 0, 0, 0, 0, 3},
      {"go mate -2 movetime 50", WHITE, 0, 1, 0, 50, 1000, 0, 1},
      {"go ponder", WHITE, 0, 1, 0, -1.0 / 30, -0.5 / 30},  // ponderhit starts a spent clock
      {"go ponder wtime 3000 btime 3000", WHITE, 0, 1, 0, 100, 50},
      {"go searchmoves e2e4", WHITE, 0, 1, 0, -1.0 / 30, -0.5 / 30},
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
      // A movestogo of 0 or less counts as absent.
      {"go wtime 1000 movestogo 0", WHITE, 0, 1, 0, 1000 / 30.0, 500 / 30.0},
      {"go wtime 1000 movestogo -3", WHITE, 0, 1, 0, 1000 / 30.0, 500 / 30.0},
      {"go wtime 6000 winc 1000", WHITE, 0, 1, 0, 1200, 100},  // far from the clock: untouched
  };
  static SearchRequest request;
  for (const Case& c : cases) {
    request.board.sideToMove = c.side;
    // No row expects 7, so a field that setSearchLimits does not write is noticed.
    request.depthLimited = request.timed = request.depthLimit = 7;
    request.nodeLimit = request.mateLimit = 7;
    GoParams params;
    ASSERT_TRUE(parseGo(c.line, params)) << c.line;
    // Exact targets from a zero start; a later start only shifts them.
    for (const double now : {0.0, 123456.5}) {
      setSearchLimits(request, params, now);
      EXPECT_EQ(request.startTime, now) << c.line;
      EXPECT_EQ(request.depthLimited, c.depthLimited) << c.line;
      EXPECT_EQ(request.timed, c.timed) << c.line;
      EXPECT_EQ(request.depthLimit, c.depthLimit) << c.line;
      EXPECT_EQ(request.nodeLimit, c.nodes) << c.line;
      EXPECT_EQ(request.mateLimit, c.mate) << c.line;
      if (!c.timed) continue;
      if (now == 0) {
        EXPECT_DOUBLE_EQ(request.hardEndTime, c.hard) << c.line;
        EXPECT_DOUBLE_EQ(request.softEndTime, c.soft) << c.line;
      } else {
        // Adding the target to 123456.5 rounds off its low bits and subtracting does not bring
        // them back, so exact equality could fail here.
        EXPECT_NEAR(request.hardEndTime - now, c.hard, 1e-6) << c.line;
        EXPECT_NEAR(request.softEndTime - now, c.soft, 1e-6) << c.line;
      }
    }
  }
}

// ---- through the built engine -------------------------------------------------

TEST(GoEndToEnd, DepthThreePrintsThreeInfoLinesThenTheMove) {
  EngineProcess engine;
  ASSERT_TRUE(engine.started());
  const GoReply reply = go(engine, "position startpos moves e2e4", "go depth 3");
  ASSERT_EQ(reply.infos.size(), 3u);
  for (int d = 1; d <= 3; d++) {
    // The hashfull figure counts in thousandths, and three plies on a new table are expected to
    // stay below 1.
    const std::string& info = reply.infos[d - 1];
    // The usual order: depth, seldepth, score, nodes, nps, hashfull, time, pv.
    EXPECT_TRUE(std::regex_match(info, std::regex("info depth " + std::to_string(d) +
                                                  " seldepth [0-9]+ score cp -?[0-9]+ nodes [0-9]+ nps [0-9]+"
                                                  " hashfull 0 time [0-9]+ pv [a-h1-8qrbn ]+")))
        << info;
    EXPECT_GE(std::stoi(field(info, "seldepth")), d) << info;
  }
  EXPECT_EQ(firstPvMove(reply.infos[2]), reply.bestmove);
  EXPECT_TRUE(isLegalIn("position startpos moves e2e4", reply.bestmove)) << reply.bestmove;
  // Nothing else follows the reply.
  engine.send("isready");
  // Reads a single line, so stray output after bestmove would come first and fail the comparison.
  EXPECT_EQ(engine.readLine(), "readyok");
  EXPECT_EQ(engine.finish(), 1);
}

// Whatever the clock says, the first iteration completes: the answer is a
// searched move, never the first one generated.
TEST(GoEndToEnd, SpentOrMissingClockStillSearchesOnePly) {
  // The rook mates on d8 because the king is shut in by its own pawns. One ply is enough to see
  // it, so this answer with its mate score shows that the first iteration was really searched.
  const char* mateInOne = "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
  struct Case {
    const char* line;
    bool once;  // spent clock or a depth below 1: the first iteration is the last
  };
  // Rows marked false still have a little time, so later iterations may or may not fit and their
  // number is not checked. "go searchmoves d1d8" gives no clock, which counts as spent.
  const Case cases[] = {
      {"go", true},
      {"go wtime 10 btime 10", false},
      {"go wtime 1 btime 1 movestogo 1", false},
      {"go wtime -1", true},
      {"go wtime 0 btime 0", true},
      {"go movetime 0", true},
      {"go movetime 1", false},
      {"go nodes 1", true},
      {"go mate 1", true},
      {"go searchmoves d1d8", true},
      {"go depth 0", true},
      {"go depth -3", true},
      {"go depth abc", true},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, mateInOne, c.line);
    EXPECT_EQ(reply.bestmove, "d1d8") << c.line;
    ASSERT_FALSE(reply.infos.empty()) << c.line;
    EXPECT_EQ(reply.infos[0].rfind("info depth 1 seldepth ", 0), 0u) << c.line << ": " << reply.infos[0];
    EXPECT_EQ(field(reply.infos[0], "mate"), "1") << c.line << ": " << reply.infos[0];
    EXPECT_EQ(firstPvMove(reply.infos.back()), reply.bestmove) << c.line;
    if (c.once) {
      EXPECT_EQ(reply.infos.size(), 1u) << c.line;
    }
  }
  // A depth below 1 is one ply from any position, not thirty-one.
  const GoReply reply = go(engine, "position startpos", "go depth 0");
  ASSERT_EQ(reply.infos.size(), 1u);
  EXPECT_TRUE(isLegalIn("position startpos", reply.bestmove)) << reply.bestmove;
}

// Many short timed searches, the clock cutting iterations at all stages: each
// info line is a complete iteration's (never the -16000 of unsearched moves),
// the depths count up from 1, and the answer is the last line's move.
TEST(GoEndToEnd, TimedSearchesReportOnlyCompleteIterations) {
  const char* positions[] = {
      "position startpos",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
      "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8",
  };
  const char* lines[] = {"go movetime 1",
                         "go movetime 3",
                         "go movetime 7",
                         "go movetime 15",
                         "go movetime 30",
                         "go wtime 10 btime 10",
                         "go wtime 60 btime 60",
                         "go wtime 200 btime 200",
                         "go wtime 500 btime 500 winc 5 binc 5",
                         "go wtime 300 btime 300 movestogo 3"};
  // Sixty searches share this process without a ucinewgame, so later ones start from a table that
  // earlier ones filled, cut searches included.
  EngineProcess engine;
  for (const char* position : positions) {
    for (const char* line : lines) {
      const GoReply reply = go(engine, position, line);
      const std::string where = std::string(position) + " / " + line;
      ASSERT_FALSE(reply.infos.empty()) << where;
      for (std::size_t i = 0; i < reply.infos.size(); i++) {
        const std::string& info = reply.infos[i];
        EXPECT_EQ(field(info, "depth"), std::to_string(i + 1)) << where << ": " << info;
        EXPECT_NE(field(info, "cp"), "") << where << ": " << info;  // no mate here, no cut line's score
      }
      EXPECT_EQ(firstPvMove(reply.infos.back()), reply.bestmove) << where;
      EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << where << ": " << reply.bestmove;
    }
  }
}

TEST(GoEndToEnd, FindsMatesInOneTwoAndThree) {
  struct Case {
    const char* position;
    const char* mate;   // empty where several moves mate as fast
    const char* score;  // mate in moves, negative when the side to move is mated
  };
  const Case cases[] = {
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "1"},
      {"position startpos moves f2f3 e7e5 g2g4", "d8h4", "1"},
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", "2"},
      {"position fen 6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "g2g1", "2"},
      {"position fen 6k1/8/6K1/8/8/8/8/5Q2 w - - 0 1", "", "2"},
      {"position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "f8c5", "3"},
      // After the mating side's first move, its opponent is mated in one and in two.
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1 moves d5f6", "", "-1"},
      {"position fen r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1 moves f8c5", "", "-2"},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    // A mate in three takes five plies, three moves by the mating side and two replies, so six
    // plies reach it.
    const GoReply reply = go(engine, c.position, "go depth 6");
    if (*c.mate) {
      EXPECT_EQ(reply.bestmove, c.mate) << c.position;
    }
    EXPECT_TRUE(isLegalIn(c.position, reply.bestmove)) << reply.bestmove;
    ASSERT_FALSE(reply.infos.empty());
    // Only the last iteration is compared, as shallower ones may end before the mate comes into
    // view.
    EXPECT_EQ(field(reply.infos.back(), "mate"), c.score) << reply.infos.back();
  }
}

TEST(GoEndToEnd, MovetimeIsKept) {
  EngineProcess engine;
  // By the rule tested in GoLimits the hard end is 200 ms and the soft end 4000, so the search
  // should use its full time. The bounds allow 5 ms under and 150 over.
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
  // Five times the other limit and above the 50 ms clock itself, yet far below the 1000 ms
  // increment, so a search without the cap still fails.
  constexpr double limit = 250;
#endif
  EngineProcess engine;
  // White moves in the first position and Black, after three plies, in the second, so the cap is
  // tried on both clocks.
  for (const char* position : {"position startpos", "position startpos moves d2d4 d7d5 c2c4"}) {
    // The uncapped target would be 50 / 30 + 1000, about 1002 ms. The clock less its margin cuts
    // that to 25 ms.
    const GoReply reply = go(engine, position, "go wtime 50 btime 50 winc 1000 binc 1000");
    EXPECT_LT(reply.ms, limit) << position;
    EXPECT_TRUE(isLegalIn(position, reply.bestmove)) << reply.bestmove;
  }
}

TEST(GoEndToEnd, PvMoveCarriesThePromotionLetter) {
  EngineProcess engine;
  const GoReply reply = go(engine, "position fen 8/P6k/8/8/8/8/6K1/8 w - - 0 1", "go depth 4");
  EXPECT_EQ(reply.bestmove, "a7a8q");
  // From the first iteration on, each line must name the queen promotion in full; a7a8 without its
  // letter would not match.
  ASSERT_EQ(reply.infos.size(), 4u);
  for (const std::string& info : reply.infos) EXPECT_EQ(firstPvMove(info), "a7a8q") << info;
}

TEST(GoEndToEnd, HashfullGrowsAcrossSearchesAndNewGameResetsIt) {
  EngineProcess engine;
  const GoReply first = go(engine, "position startpos", "go depth 10");
  const int filled = std::stoi(field(first.infos.back(), "hashfull"));
  EXPECT_GT(filled, 0);
  // One ply adds next to nothing itself, so a figure no lower than before shows that the table was
  // kept.
  const GoReply second = go(engine, "position startpos moves e2e4", "go depth 1");
  EXPECT_GE(std::stoi(field(second.infos.back(), "hashfull")), filled) << "no drop between searches";
  engine.send("ucinewgame");
  // The same short search on an emptied table must report 0, so the figure before it came from the
  // depth 10 search.
  const GoReply fresh = go(engine, "position startpos moves e2e4", "go depth 1");
  EXPECT_EQ(field(fresh.infos.back(), "hashfull"), "0");
}

// Checkmate reports the mate score, stalemate a draw.
TEST(GoEndToEnd, NoLegalMoveAnswersTheNullMoveAfterEveryIteration) {
  struct Case {
    const char* position;
    const char* go;
    std::size_t iterations;
    const char* score;
  };
  // The number of iterations follows the limits alone: 40 plies are held to 31, a mate search that
  // finds no mate also runs all 31, depth 0 is raised to 1, and a missing or negative clock allows
  // just the first.
  const Case cases[] = {
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 2", 2, "mate 0"},   // checkmate
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "go wtime -1", 1, "mate 0"},  // checkmate
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 40", 31, "cp 0"},   // stalemate; 40 means all
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 0", 1, "cp 0"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go mate 20", 31, "cp 0"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go", 1, "cp 0"},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, c.position, c.go);
    EXPECT_EQ(reply.bestmove, "0000") << c.position;
    ASSERT_EQ(reply.infos.size(), c.iterations) << c.go;
    for (const std::string& info : reply.infos) {
      // Score and nodes are matched as one text, so "cp 0" cannot match the start of a longer
      // number. A root without legal moves counts no nodes.
      EXPECT_NE(info.find(std::string(" score ") + c.score + " nodes 0 "), std::string::npos) << info;
      EXPECT_EQ(field(info, "nodes"), "0") << info;
      EXPECT_EQ(pvOf(info), "0000") << info;
    }
  }
}

TEST(GoEndToEnd, LimitWithoutValueEndsWithStatusOne) {
  EngineProcess engine;
  engine.send("position startpos");
  engine.send("go depth");
  // This line gets no answer, because the engine ends at the incomplete go. Other tests here
  // expect status 1 after a normal end too, so the missing readyok is what tells the two apart.
  engine.send("isready");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
}

// The sanitizers reserve far more address space than these limits leave.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNOCK_THREAD_SANITIZER 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(VARNOCK_THREAD_SANITIZER)
// The prefix is a shell command run before the engine, and ulimit -v counts in KiB, so 65536 is 64
// MiB. The isready makes the engine ask for its table, which fails before readyok is printed.
TEST(GoEndToEnd, TranspositionTableThatCannotBeAllocatedEndsWithStatusOne) {
  // 64 MiB of address space cannot hold the 128 MiB table.
  EngineProcess engine("ulimit -v 65536; ");
  engine.send("isready");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
  const std::string errors = engine.errorOutput();
  EXPECT_NE(errors, "");
  // The first newline must be the last character. An empty text would pass this line, since its
  // size minus 1 wraps to npos, which is also what find returns; the check above rules that out.
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
}

// Runs the engine twice: first without a limit, to measure its address space once the
// transposition table exists, then with that size plus 512 KiB. That is too little for the pawn
// table, so isready succeeds and the failure comes at the first go.
TEST(GoEndToEnd, PawnTableThatCannotBeAllocatedEndsWithStatusOne) {
  long ready = 0;
  {
    // Lines short enough that the input thread allocates nothing for them,
    // so that no other memory pool could take the pawn table below.
    EngineProcess engine;
    engine.send("isready");
    ASSERT_EQ(engine.readLine(), "readyok");
    ready = processMemoryKiB(engine.pid(), "VmSize");
  }
  // Above 128 MiB means that the table is part of the measurement; with a smaller figure the limit
  // below would stop the engine at the wrong allocation.
  ASSERT_GT(ready, 128 * 1024);
  // Room for the transposition table, not for the 1 MiB pawn table as well.
  EngineProcess engine("ulimit -v " + std::to_string(ready + 512) + "; ");
  engine.send("isready");
  ASSERT_EQ(engine.readLine(), "readyok");
  engine.send("go depth 1");
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.remainingOutput(), "");
  EXPECT_EQ(engine.errorOutput(), "cannot allocate the pawn table\n");
}
#endif
