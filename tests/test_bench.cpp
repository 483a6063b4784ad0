/*
 * Runs the engine's bench command as a child process and checks its printed report. The tests
 * start it through runBenchBinary, which gathers the output lines and exit status into a BenchRun;
 * checkReport then tests the layout and the arithmetic of that report. One test compares node
 * totals with a recorded list, another compares the first bench position with the same search
 * asked for through the protocol, and the last covers refused depths.
 */
#include <gtest/gtest.h>

#include <regex>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/commands/bench.h"
#include "tests/program.h"

namespace {

struct BenchRun {
  int status = -1;
  std::vector<std::string> lines;
};

// With empty args the engine gets "bench" alone and picks its own depth. Output is read until
// readLine yields nothing, and only then is the exit status collected.
BenchRun runBenchBinary(std::vector<std::string> args) {
  args.insert(args.begin(), "bench");
  EngineProcess engine("", args);
  BenchRun run;
  while (auto line = engine.readLine(120000)) run.lines.push_back(*line);
  run.status = engine.finish();
  return run;
}

long long totalNodes(const BenchRun& run) {
  for (const std::string& line : run.lines) {
    // The label is 18 characters long, so substr(18) starts at the number.
    if (line.starts_with("Nodes searched  : ")) return std::stoll(line.substr(18));
  }
  return -1;
}

// A missing file gives an empty list, which the caller must treat as a failure.
std::vector<std::pair<int, long long>> signatures() {
  std::ifstream file(VARNOCK_SOURCE_DIR "/tests/bench_signature.txt");
  std::vector<std::pair<int, long long>> result;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int depth;
    long long nodes;
    if (fields >> depth >> nodes) result.emplace_back(depth, nodes);
  }
  return result;
}

// The bench's report: per position its info lines and bestmove, then the totals.
void checkReport(const BenchRun& run, int depth) {
  ASSERT_EQ(run.status, 0);
  ASSERT_GE(run.lines.size(), 3u);
  const std::size_t n = run.lines.size();
  EXPECT_EQ(run.lines[n - 3].rfind("Total time (ms) : ", 0), 0u);
  EXPECT_EQ(run.lines[n - 2].rfind("Nodes searched  : ", 0), 0u);
  EXPECT_EQ(run.lines[n - 1].rfind("Nodes/second    : ", 0), 0u);
  int positions = 0, bestmoves = 0;
  long long sum = 0, last = 0;
  for (const std::string& line : run.lines) {
    if (line.starts_with("Position ")) {
      positions++;
      sum += last;
      last = 0;
    }
    if (line.starts_with("info depth ")) {
      // Each info line overwrites the one before, so a position counts with its last node figure
      // only; the 7 skips " nodes ".
      last = std::stoll(line.substr(line.find(" nodes ") + 7));
      EXPECT_LE(std::stoi(line.substr(11)), depth) << line;
    }
    if (line.starts_with("bestmove ")) bestmoves++;
  }
  // The loop adds a position's count when the next "Position " line arrives, so the final one is
  // added here.
  sum += last;
  EXPECT_GE(positions, 25);
  EXPECT_EQ(bestmoves, positions);
  EXPECT_EQ(sum, totalNodes(run)) << "the total is the sum of the positions' node counts";
}

}  // namespace

TEST(Bench, NodeTotalsMatchTheRecordedSignature) {
  const auto recorded = signatures();
  ASSERT_FALSE(recorded.empty());
  bool defaultDepthRecorded = false;
  for (auto [depth, nodes] : recorded) {
    if (depth == DEFAULT_BENCH_DEPTH) {
      // Set before the skip below, so the closing check holds in builds that don't run this depth.
      defaultDepthRecorded = true;
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
      continue;  // seconds in Release, far longer in the checking builds
#endif
    }
    const BenchRun run =
        depth == DEFAULT_BENCH_DEPTH ? runBenchBinary({}) : runBenchBinary({std::to_string(depth)});
    checkReport(run, depth);
    EXPECT_EQ(totalNodes(run), nodes) << "bench " << depth << ": the search's behaviour changed";
  }
  EXPECT_TRUE(defaultDepthRecorded);
}

TEST(Bench, EachPositionIsSearchedAsByGoDepth) {
  const BenchRun run = runBenchBinary({"4"});
  checkReport(run, 4);
  // The first position, searched by a fresh engine through the protocol.
  std::string benchInfo;
  // Later positions print depth 4 lines too, so the search stops at the first.
  for (const std::string& line : run.lines) {
    if (line.starts_with("info depth 4 ")) {
      benchInfo = line;
      break;
    }
  }
  EngineProcess engine;
  engine.send("ucinewgame");
  engine.send("position startpos");
  engine.send("go depth 4");
  std::string protocolInfo;
  for (const std::string& line : engine.readUntil("bestmove")) {
    if (line.starts_with("info depth 4 ")) protocolInfo = line;
  }
  auto withoutTime = [](const std::string& info) {
    // Time and speed differ between runs; everything else must match exactly.
    return std::regex_replace(info, std::regex(" (time|nps) [0-9]+"), "");
  };
  ASSERT_FALSE(benchInfo.empty());
  EXPECT_EQ(withoutTime(benchInfo), withoutTime(protocolInfo));
}

TEST(Bench, RejectsADepthOutOfRange) {
  for (const char* depth : {"0", "32", "x"}) {
    const BenchRun run = runBenchBinary({depth});
    // A refused depth must exit with 2 and print no report lines.
    EXPECT_EQ(run.status, 2) << depth;
    EXPECT_TRUE(run.lines.empty()) << depth;
  }
}
