// Several search threads: legal answers and lines, every way a search ends,
// and thread counts changed between searches.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "src/rules/movegen.h"
#include "src/search/transposition.h"
#include "tests/go_helpers.h"
#include "tests/positions.h"
#include "tests/program.h"
#include "tests/search_helpers.h"

TEST(Threads, LegalAnswersAndLinesWithTwoToEightThreads) {
  struct Case {
    const char* position;
    const char* move;  // the only right answer, or empty
    int depth = 1;     // the iteration that finds it
  };
  const Case cases[] = {
      {"position startpos", ""},
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
      {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},  // mate in one
      {"position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6",
       3},                                                       // in two
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0000"},   // stalemate
      {"position startpos moves f2f3 e7e5 g2g4 d8h4", "0000"},   // checkmate
      {"position fen 4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2"},  // the one move that takes
      {"position fen 7k/8/8/8/8/8/6q1/7K w - - 0 1", "h1g2"},    // the only legal move
  };
  for (const int threads : {2, 3, 8}) {
    EngineProcess engine;
    engine.send("setoption name Threads value " + std::to_string(threads));
    for (const Case& c : cases) {
      for (const char* line : {"go depth 8", "go movetime 150"}) {
        const GoReply reply = go(engine, c.position, line);
        const std::string where = std::to_string(threads) + " threads, " + c.position + ", " + line;
        ASSERT_FALSE(reply.infos.empty()) << where;
        // A timed search on a slow machine (a sanitizer build, a busy one)
        // may answer before the iteration that finds the move: its answer
        // is then the best it finished, and only has to be legal.
        const bool timed = std::string(line).starts_with("go movetime");
        const int finished = std::stoi(reply.infos.back().substr(std::string("info depth ").size()));
        if (*c.move && (!timed || finished >= c.depth)) {
          EXPECT_EQ(reply.bestmove, c.move) << where;
        } else {
          EXPECT_TRUE(isLegalIn(c.position, reply.bestmove)) << where << ": " << reply.bestmove;
        }
        for (const std::string& info : reply.infos) {
          if (pvOf(info) != "0000") {
            EXPECT_EQ(replayProblem(c.position, pvOf(info)), "") << where << "\n" << info;
          }
        }
      }
    }
    EXPECT_EQ(engine.finish(), 1);
    EXPECT_EQ(engine.errorOutput(), "") << threads;
  }
}

// stop, isready, quit and every limit end all threads at once. "At once" has
// room for a sanitizer build on a loaded machine: a search that missed its end
// would run for minutes.
TEST(Threads, EveryWayASearchEnds) {
  constexpr int SOON_MS = 20000;
  EngineProcess engine;
  engine.send("setoption name Threads value 4");
  engine.send("position startpos moves e2e4");
  engine.send("go infinite");
  ASSERT_FALSE(engine.readUntil("info depth 6 ", 10000).empty());
  engine.send("isready");
  const std::vector<std::string> ready = engine.readUntil("readyok", SOON_MS);
  ASSERT_FALSE(ready.empty());
  EXPECT_EQ(ready.back(), "readyok");
  engine.send("stop");
  const auto start = Clock::now();
  const std::vector<std::string> stopped = engine.readUntil("bestmove", SOON_MS);
  ASSERT_FALSE(stopped.empty());
  EXPECT_TRUE(stopped.back().starts_with("bestmove ")) << stopped.back();
  EXPECT_LT(millisecondsSince(start), SOON_MS);

  const GoReply timed = go(engine, "position startpos", "go wtime 3000 btime 3000");
  EXPECT_LT(timed.ms, SOON_MS);
  const GoReply mate = go(engine, "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1");
  EXPECT_EQ(mate.bestmove, "d1d8");
  EXPECT_EQ(mate.infos.size(), 1u);
  const GoReply nodes = go(engine, "position startpos", "go nodes 30000");
  EXPECT_LT(nodes.ms, SOON_MS);
  const GoReply depth = go(engine, "position startpos", "go depth 10");
  ASSERT_EQ(depth.infos.size(), 10u);

  engine.send("position startpos");
  engine.send("go depth 40");
  ASSERT_FALSE(engine.readUntil("info depth 5 ", 10000).empty());
  engine.send("quit");
  const auto quitAt = Clock::now();
  EXPECT_EQ(engine.finish(SOON_MS), 1);
  EXPECT_LT(millisecondsSince(quitAt), SOON_MS);
  EXPECT_EQ(engine.errorOutput(), "");
}

// Up and down between searches; one thread again gives one thread's search.
TEST(Threads, CountChangesBetweenSearches) {
  EngineProcess single;
  const GoReply expected = go(single, "position startpos", "go depth 9");
  EngineProcess engine;
  for (const int threads : {4, 1, 7, 2, 1}) {
    engine.send("setoption name Threads value " + std::to_string(threads));
    engine.send("setoption name Clear Hash");
    const GoReply reply = go(engine, "position startpos", "go depth 9");
    ASSERT_EQ(reply.infos.size(), 9u) << threads;
    if (threads == 1) {
      EXPECT_EQ(withoutTimes(reply.infos.back()), withoutTimes(expected.infos.back()));
    }
  }
  EXPECT_EQ(engine.finish(), 1);
  EXPECT_EQ(engine.errorOutput(), "");
}

// The thread count changed at random between short searches of every kind,
// with stop, quit and the end of the input ending engines on the way: every
// go is answered and every engine ends. Threads come and go only between
// searches, so a helper made after earlier searches must wait for the next.
TEST(Threads, CountChangesAmongSearchesNeverHang) {
  const int most = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
  std::mt19937 random(24);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* positions[] = {
      "position startpos",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "position startpos moves e2e4 e7e5 g1f3",
  };
  int round = 0;
  while (round < 500) {
    EngineProcess engine;
    std::string history;  // the counts this engine went through, for the message
    for (int searches = 10 + pick(40); searches > 0 && round < 500; searches--, round++) {
      const int choices[] = {1, 2, most, 1 + pick(most)};
      const int threads = choices[pick(4)];
      history += " " + std::to_string(threads);
      engine.send("setoption name Threads value " + std::to_string(threads));
      engine.send(positions[pick(3)]);
      const std::string where = "round " + std::to_string(round) + ", threads" + history;
      switch (pick(4)) {
        case 0:
          engine.send("go depth " + std::to_string(1 + pick(5)));
          break;
        case 1:
          engine.send("go nodes " + std::to_string(500 + pick(5000)));
          break;
        case 2:
          engine.send("go movetime " + std::to_string(1 + pick(15)));
          break;
        default:
          engine.send("go infinite");
          if (pick(2) == 0) engine.send("isready");
          engine.send("stop");
          break;
      }
      const std::vector<std::string> lines = engine.readUntil("bestmove", 30000);
      ASSERT_TRUE(!lines.empty() && lines.back().starts_with("bestmove ")) << where;
    }
    // Ends: quit between searches, quit during one, or the end of the input.
    const int end = pick(3);
    if (end > 0) {
      engine.send("setoption name Threads value " + std::to_string(1 + pick(most)));
      if (end == 2) engine.send("go infinite");
      engine.send("quit");
    }
    EXPECT_EQ(engine.finish(30000), 1) << "round " << round << ", threads" << history;
    EXPECT_EQ(engine.remainingOutput().find("bestmove"), std::string::npos) << "round " << round;
    EXPECT_EQ(engine.errorOutput(), "");
  }
}

TEST(Threads, BenchWithThreads) {
  const ProgramRun run = runProgram(VARNOCK_BINARY, {"bench", "5", "3"}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("to depth 5, 3 threads"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Nodes searched  : "), std::string::npos);
  for (const char* bad : {"0", "257", "x"}) {
    EXPECT_EQ(runProgram(VARNOCK_BINARY, {"bench", "5", bad}, "").status, 2) << bad;
  }
}

// Every helper runs the main thread's iterations, every line of each: its last
// finished iteration has the main thread's count of lines, distinct legal
// root moves best first, and is no deeper than the go line asks. (A helper
// that searched line 1 alone would have one line.)
TEST(Threads, EveryHelperSearchesEveryLine) {
  constexpr int THREADS = 3;
  const std::string position = std::string("position fen ") + KIWIPETE;
  for (const int lines : {1, 3, 5}) {
    (void)searchInProcess(position, 9, lines, THREADS);
    Board& board = inProcessRequest().board;
    for (int id = 1; id < THREADS; id++) {
      const SearchRoot& result = helperThread(id).root;
      const std::string where = std::to_string(lines) + " lines, helper " + std::to_string(id);
      EXPECT_GE(result.depth, 1) << where;
      EXPECT_LE(result.depth, 9) << where;
      ASSERT_EQ(result.lineCount, lines) << where;
      std::vector<Move> roots;
      for (int k = 0; k < result.lineCount; k++) {
        const RootMove* line = findLine(result, k);
        ASSERT_NE(line, nullptr) << where << ": line " << k + 1;
        ASSERT_GE(line->pv.length, 1) << where;
        EXPECT_EQ(line->pv.moves[0], line->move) << where;
        EXPECT_TRUE(isLegal(board, line->move)) << where;
        EXPECT_EQ(std::count(roots.begin(), roots.end(), line->move), 0) << where << ": line " << k + 1;
        roots.push_back(line->move);
        if (k > 0) {
          EXPECT_LE(lineScore(result, k), lineScore(result, k - 1)) << where << ": line " << k + 1;
        }
      }
    }
  }
  EXPECT_TRUE(setSearchThreadCount(1));
}

// Beside other threads no node stores a result of depth 1 (the threads would
// only slow each other down writing them); alone, the search stores them.
TEST(Threads, NoResultOfDepthOneStoredBesideOtherThreads) {
  const auto depthOneEntries = [] {
    int count = 0;
    for (std::uint32_t b = 0; b < Table.numBuckets; b++) {
      for (const TranspositionEntry& entry : Table.buckets[b].entries)
        count += entry.bound() != Bound::None && entry.depth == 1;
    }
    return count;
  };
  for (const int threads : {1, 3}) {
    clearSearchMemory();
    (void)searchInProcess(std::string("position fen ") + KIWIPETE, 8, 2, threads);
    if (threads == 1) {
      EXPECT_GT(depthOneEntries(), 1000);
    } else {
      EXPECT_EQ(depthOneEntries(), 0);
    }
  }
  EXPECT_TRUE(setSearchThreadCount(1));
}
