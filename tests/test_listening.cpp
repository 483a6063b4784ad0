// The engine hears its input while it searches: stop, isready, ponderhit and
// quit act at once, other lines wait their turn, and every go limit holds.
// Bounds on time are generous (seconds), so a loaded machine passes; the real
// figures come from scripts/speed stop-latency.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/input.h"
#include "src/protocol/uci.h"
#include "src/rules/fen.h"
#include "src/search/threads.h"
#include "tests/go_helpers.h"
#include "tests/program.h"

namespace {

constexpr const char* MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
constexpr const char* CHECKMATED = "position startpos moves f2f3 e7e5 g2g4 d8h4";

// Far longer than any test waits: a reply in time can only come from the
// command that the test sends.
constexpr int SETTLE_MS = 300;
constexpr int PROMPT_MS = 3000;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Lines read within ms; stops early at one that starts with stopAt.
std::vector<std::string> linesWithin(EngineProcess& engine, int ms, const std::string& stopAt = "bestmove") {
  std::vector<std::string> lines;
  const auto start = Clock::now();
  for (;;) {
    const int left = ms - static_cast<int>(millisecondsSince(start));
    if (left <= 0) break;
    const std::optional<std::string> line = engine.readLine(left);
    if (!line) break;
    lines.push_back(*line);
    if (line->starts_with(stopAt)) break;
  }
  return lines;
}

bool hasBestmove(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.starts_with("bestmove"); });
}

// The reply to a search: its info lines and its move, read until the move
// comes or PROMPT_MS pass.
GoReply answer(EngineProcess& engine, int ms = PROMPT_MS) {
  GoReply reply;
  const auto start = Clock::now();
  for (const std::string& line : linesWithin(engine, ms)) readReplyLine(line, reply);
  reply.ms = millisecondsSince(start);
  return reply;
}

// Waits for the search to be under way: its first info line. Generously: a
// start is not what these tests time, and a sanitized build on a loaded
// machine may take seconds to make its table.
constexpr int UNDER_WAY_MS = 30000;
void awaitFirstInfo(EngineProcess& engine) {
  const std::vector<std::string> lines = linesWithin(engine, UNDER_WAY_MS, "info");
  ASSERT_FALSE(lines.empty());
  ASSERT_TRUE(lines.back().starts_with("info ")) << lines.back();
}

// One session in this process, as the fuzz target runs them: the lines go
// through a pipe to the input thread, first at once, later after a pause (so
// that they reach a search that waits). What it printed, info lines left out
// and each bestmove's moves as M.
std::string sessionInThisProcess(SearchRequest& request, const std::string& first, const std::string& later) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  testing::internal::CaptureStdout();
  startInputSession(ends[0]);
  std::thread writer([&] {
    if (write(ends[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) std::abort();
    pause(SETTLE_MS);
    if (write(ends[1], later.data(), later.size()) != static_cast<ssize_t>(later.size())) std::abort();
    close(ends[1]);
  });
  runProtocol(request);
  writer.join();
  endInputSession();
  close(ends[0]);
  const std::string out = testing::internal::GetCapturedStdout();
  return std::regex_replace(std::regex_replace(out, std::regex("info [^\n]*\n"), ""),
                            std::regex("bestmove \\S+( ponder \\S+)?"), "bestmove M");
}

}  // namespace

// Many sessions in one process: each starts with nothing of the last one's
// input, however it ended (quit in a search or not, end of input in a search),
// and its searches hear its lines.
TEST(Listening, SessionsInOneProcess) {
  struct Case {
    const char* first;
    const char* later;
    const char* expected;
  };
  const Case cases[] = {
      {"setoption name Hash value 1\nposition startpos\ngo infinite\n", "quit\nisready\n", ""},
      {"isready\nsetoption name Threads value 2\ngo depth 2\n", "", "readyok\nbestmove M\n"},
      {"go infinite\n", "isready\nstop\ngo depth 1\n", "readyok\nbestmove M\nbestmove M\n"},
      {"quit\n", "isready\n", ""},
      {"position startpos moves e2e4\ngo infinite", "", "bestmove M\n"},
      {"go ponder\n", "ponderhit\n", "bestmove M\n"},
  };
  static SearchRequest request;
  initializeBoard(request.board, START_FEN);
  for (const Case& c : cases) {
    EXPECT_EQ(sessionInThisProcess(request, c.first, c.later), c.expected) << c.first;
    EXPECT_FALSE(inputThreadStarted()) << c.first;
  }
  EXPECT_TRUE(setSearchThreadCount(1));
}

// Every search that would run for minutes, or forever, answers stop at once
// with the last complete iteration's move.
TEST(Listening, StopEndsEverySearch) {
  const char* lines[] = {"go infinite",           "go ponder",          "go ponder wtime 600000 btime 600000",
                         "go depth 40",           "go movetime 600000", "go infinite depth 40",
                         "go nodes 999999999999", "go mate 30"};
  EngineProcess engine;
  for (const char* line : lines) {
    engine.send("position startpos moves e2e4");
    engine.send(line);
    awaitFirstInfo(engine);
    pause(SETTLE_MS);
    engine.send("stop");
    const GoReply reply = answer(engine);
    ASSERT_NE(reply.bestmove, "") << line << ": no answer to stop";
    EXPECT_LT(reply.ms, PROMPT_MS) << line;
    EXPECT_TRUE(isLegalIn("position startpos moves e2e4", reply.bestmove)) << line << ": " << reply.bestmove;
    if (!reply.infos.empty()) {
      EXPECT_EQ(firstPvMove(reply.infos.back()), reply.bestmove) << line;
    }
  }
  // The engine goes on as before.
  engine.send(MATE_IN_ONE);
  engine.send("go depth 2");
  EXPECT_EQ(answer(engine).bestmove, "d1d8");
}

// isready is answered while the search goes on; the info lines continue.
TEST(Listening, IsReadyDuringASearch) {
  EngineProcess engine;
  engine.send("position startpos");
  engine.send("go infinite");
  awaitFirstInfo(engine);
  for (int round = 0; round < 3; round++) {
    engine.send("isready");
    const std::vector<std::string> lines = linesWithin(engine, PROMPT_MS, "readyok");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "readyok") << "round " << round;
    EXPECT_FALSE(hasBestmove(lines)) << "round " << round;
  }
  const std::vector<std::string> more = linesWithin(engine, PROMPT_MS, "info");
  ASSERT_FALSE(more.empty());
  EXPECT_TRUE(more.back().starts_with("info depth")) << "the search went on";
  engine.send("stop");
  EXPECT_NE(answer(engine).bestmove, "");
}

// quit ends any search at once, with the exit status of every exit; the end
// of input ends an unbounded search at once and lets a bounded one finish.
TEST(Listening, QuitAndEndOfInputDuringASearch) {
  struct Case {
    const char* go;
    bool quit;       // else the input ends
    bool completes;  // the search runs to its own end and answers
  };
  const Case cases[] = {
      {"go depth 40", true, false},  {"go infinite", true, false},
      {"go ponder", true, false},    {"go movetime 600000", true, false},
      {"go infinite", false, false}, {"go ponder wtime 600000 btime 600000", false, false},
      {"go depth 6", false, true},   {"go nodes 20000", false, true},
  };
  for (const Case& c : cases) {
    EngineProcess engine;
    engine.send("position startpos");
    engine.send(c.go);
    awaitFirstInfo(engine);
    if (c.quit) engine.send("quit");
    const auto start = Clock::now();
    EXPECT_EQ(engine.finish(PROMPT_MS), 1) << c.go;
    EXPECT_LT(millisecondsSince(start), PROMPT_MS) << c.go;
    const std::string rest = engine.remainingOutput();
    if (c.quit) {
      EXPECT_EQ(rest.find("bestmove"), std::string::npos) << c.go << ": quit needs no answer";
    } else {
      EXPECT_NE(rest.find("bestmove"), std::string::npos) << c.go << ": " << rest;
    }
    if (c.completes && c.go == std::string("go depth 6")) {
      EXPECT_NE(rest.find("info depth 6 "), std::string::npos) << rest;
    }
  }
}

// Once quit is taken, no later line is answered, whether a search runs or
// not and however closely the lines follow it; a line before it still is.
TEST(Listening, NothingAnsweredAfterQuit) {
  for (int round = 0; round < 40; round++) {
    const bool searching = round % 2 == 0;
    EngineProcess engine;
    engine.send("position startpos");
    if (searching) {
      engine.send("go infinite");
      awaitFirstInfo(engine);
    } else {
      engine.send("isready");
      ASSERT_EQ(engine.readUntil("readyok").back(), "readyok");
    }
    // One write: the lines arrive together.
    engine.send(round % 4 < 2 ? "quit\nisready\nuci\ngo depth 1" : "isready\nquit\nisready\ngo depth 1");
    EXPECT_EQ(engine.finish(PROMPT_MS), 1) << round;
    const std::string rest = engine.remainingOutput();
    const std::string expected = round % 4 < 2 ? "" : "readyok\n";
    if (searching) {
      // The search's own info lines may still come before the quit is heard.
      EXPECT_EQ(std::regex_replace(rest, std::regex("info [^\n]*\n"), ""), expected) << round << "\n" << rest;
    } else {
      EXPECT_EQ(rest, expected) << round;
    }
  }
}

// ponderhit turns a ponder search into the timed search its clock asks for,
// counted from the ponderhit: no answer before it, one soon after it.
TEST(Listening, PonderhitStartsTheClock) {
  EngineProcess engine;
  engine.send("position startpos moves e2e4");
  // 3000 ms on the clock: about 100 ms for this move once it is ours.
  engine.send("go ponder wtime 3000 btime 3000");
  const std::vector<std::string> pondering = linesWithin(engine, 1500);
  EXPECT_FALSE(hasBestmove(pondering)) << "answered while pondering";
  engine.send("ponderhit");
  const GoReply reply = answer(engine);
  ASSERT_NE(reply.bestmove, "");
  EXPECT_LT(reply.ms, PROMPT_MS);
  EXPECT_TRUE(isLegalIn("position startpos moves e2e4", reply.bestmove)) << reply.bestmove;

  // A ponder search whose depth is reached waits; ponderhit answers at once.
  engine.send("position startpos");
  engine.send("go ponder depth 3 wtime 600000 btime 600000");
  const std::vector<std::string> waiting = linesWithin(engine, 1000);
  EXPECT_FALSE(hasBestmove(waiting));
  EXPECT_EQ(std::count_if(waiting.begin(), waiting.end(),
                          [](const std::string& l) { return l.starts_with("info depth"); }),
            3);
  engine.send("ponderhit");
  EXPECT_NE(answer(engine).bestmove, "");
}

// go infinite never answers on its own, even with nothing left to search.
TEST(Listening, InfiniteWaitsForStop) {
  struct Case {
    const char* position;
    const char* go;
    const char* move;
  };
  const Case cases[] = {
      {MATE_IN_ONE, "go infinite", "d1d8"},
      {CHECKMATED, "go infinite", "0000"},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", "0000"},  // stalemate
      {"position startpos", "go infinite depth 3", ""},
      {MATE_IN_ONE, "go ponder", "d1d8"},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    engine.send(c.position);
    engine.send(c.go);
    const std::vector<std::string> lines = linesWithin(engine, 1000);
    EXPECT_FALSE(hasBestmove(lines)) << c.position << " / " << c.go;
    engine.send("stop");
    const GoReply reply = answer(engine);
    EXPECT_LT(reply.ms, PROMPT_MS);
    if (*c.move) {
      EXPECT_EQ(reply.bestmove, c.move) << c.position;
    } else {
      EXPECT_TRUE(isLegalIn(c.position, reply.bestmove)) << reply.bestmove;
    }
  }
}

// Lines other than isready, stop, ponderhit and quit wait until the search
// has answered, then run in the order they came.
TEST(Listening, OtherLinesWaitTheirTurn) {
  EngineProcess engine;
  engine.send("position startpos");
  engine.send("go infinite");
  awaitFirstInfo(engine);
  engine.send(MATE_IN_ONE);
  engine.send("uci");
  engine.send("stop");
  const std::vector<std::string> lines = linesWithin(engine, PROMPT_MS, "uciok");
  const auto best =
      std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("bestmove"); });
  ASSERT_NE(best, lines.end());
  GoReply reply;
  readBestmove(*best, reply);
  EXPECT_TRUE(isLegalIn("position startpos", reply.bestmove)) << "the search kept its position: " << *best;
  const auto id = std::find(lines.begin(), lines.end(), "id name Varnock");
  ASSERT_NE(id, lines.end());
  EXPECT_LT(best, id) << "uci answered after the search";
  EXPECT_EQ(lines.back(), "uciok");
  // The queued position holds for the next search.
  engine.send("go depth 1");
  EXPECT_EQ(answer(engine).bestmove, "d1d8");

  // A stop after a queued go belongs to that go.
  engine.send("position startpos");
  engine.send("go depth 2");
  engine.send("go infinite");
  engine.send("stop");
  const GoReply first = answer(engine);
  ASSERT_EQ(first.infos.size(), 2u) << "the depth search ran whole";
  const GoReply second = answer(engine);
  EXPECT_NE(second.bestmove, "");
}

// Fixed-node searches end at their count and give the same lines every time.
TEST(Listening, NodesLimit) {
  auto run = [](const std::string& go) {
    EngineProcess engine;
    engine.send("position startpos moves d2d4 g8f6");
    engine.send(go);
    std::string out;
    for (const std::string& line : engine.readUntil("bestmove")) {
      if (!isProgressLine(line)) out += line + "\n";
    }
    return out;
  };
  for (const char* go : {"go nodes 10000", "go nodes 50000 wtime 600000 btime 600000"}) {
    const std::string first = run(go);
    EXPECT_EQ(withoutTimes(first), withoutTimes(run(go))) << go;
    const std::regex nodes(" nodes ([0-9]+) ");
    long long last = 0;
    int iterations = 0;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), nodes); it != std::sregex_iterator();
         ++it) {
      last = std::stoll((*it)[1]);
      iterations++;
    }
    EXPECT_GT(iterations, 3) << first;
    EXPECT_LE(last, std::stoll(std::string(go).substr(9))) << first;
  }
}

TEST(Listening, MateLimit) {
  struct Case {
    const char* position;
    const char* go;
    const char* move;  // empty where any legal move will do
    int maxIterations;
  };
  const Case cases[] = {
      {MATE_IN_ONE, "go mate 1", "d1d8", 1},
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "go mate 2", "d5f6",
       3},
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "go mate 5", "d5f6",
       9},
      {"position startpos", "go mate 2", "", 3},  // no mate: the depth such a mate needs
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, c.position, c.go);
    ASSERT_FALSE(reply.infos.empty());
    EXPECT_LE(static_cast<int>(reply.infos.size()), c.maxIterations) << c.go;
    if (*c.move) {
      EXPECT_EQ(reply.bestmove, c.move) << c.position;
    } else {
      EXPECT_TRUE(isLegalIn(c.position, reply.bestmove));
    }
  }
}

TEST(Listening, SearchMoves) {
  EngineProcess engine;
  const GoReply one = go(engine, "position startpos", "go depth 6 searchmoves a2a3");
  EXPECT_EQ(one.bestmove, "a2a3");
  EXPECT_EQ(one.infos.size(), 6u);
  for (const std::string& info : one.infos) EXPECT_EQ(firstPvMove(info), "a2a3") << info;
  // Only the named moves, whatever the others are worth: the mate is not among them.
  const GoReply two = go(engine, MATE_IN_ONE, "go depth 4 searchmoves g1f1 h2h3");
  EXPECT_TRUE(two.bestmove == "g1f1" || two.bestmove == "h2h3") << two.bestmove;
  const GoReply promotion =
      go(engine, "position fen 8/P6k/8/8/8/8/6K1/8 w - - 0 1", "go depth 3 searchmoves a7a8n");
  EXPECT_EQ(promotion.bestmove, "a7a8n");
  // A text that is no legal move there is refused as in position.
  for (const char* bad :
       {"go depth 3 searchmoves e2e5", "go searchmoves e1g1 depth 2", "go depth 2 searchmoves E2E4"}) {
    EngineProcess refused;
    refused.send("position startpos");
    refused.send(bad);
    refused.send("isready");
    EXPECT_EQ(refused.finish(), 1) << bad;
    EXPECT_EQ(refused.remainingOutput(), "") << bad;
    EXPECT_NE(refused.errorOutput().find("searchmoves"), std::string::npos) << bad;
  }
}

// The first limit reached ends the search: a depth never switches the clock off.
TEST(Listening, CombinedLimits) {
  struct Case {
    const char* go;
    int maxMs;            // generous: the clock's limit is far less
    int exactIterations;  // 0: any number
  };
  const Case cases[] = {
      {"go wtime 2020 btime 2020 winc 20 binc 20 depth 20", PROMPT_MS, 0},
      {"go movetime 100 depth 20", PROMPT_MS, 0},
      {"go depth 2 movetime 600000", PROMPT_MS, 2},
      {"go depth 20 nodes 3000", PROMPT_MS, 0},
      {"go nodes 999999999 movetime 100", PROMPT_MS, 0},
      {"go mate 1 depth 20 movetime 600000", PROMPT_MS, 1},
  };
  EngineProcess engine;
  for (const Case& c : cases) {
    const GoReply reply = go(engine, "position startpos moves e2e4 e7e5", c.go);
    EXPECT_LT(reply.ms, c.maxMs) << c.go;
    EXPECT_TRUE(isLegalIn("position startpos moves e2e4 e7e5", reply.bestmove)) << c.go;
    if (c.exactIterations) {
      EXPECT_EQ(static_cast<int>(reply.infos.size()), c.exactIterations) << c.go;
    }
    EXPECT_LT(reply.infos.size(), 20u) << c.go;
  }
}
