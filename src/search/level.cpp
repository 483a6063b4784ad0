#include "search/level.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "rules/movegen.h"
#include "search/info.h"
#include "search/rootsearch.h"

namespace {

struct LevelRow {
  int elo;
  LevelSettings settings;
};

// Measured in games (docs/levels.md's table): each row's rating is what it
// scored against a rated opponent or against the row below. The top row is
// the full search with a budget of about what it takes at 10+0.1 on a busy
// machine: unbudgeted, it scored 67 % against 2000 on a quiet one.
constexpr std::array LEVEL_ROWS{
    LevelRow{800, {250, 4, 190}},   LevelRow{1000, {1250, 4, 140}}, LevelRow{1200, {3000, 4, 115}},
    LevelRow{1400, {6000, 4, 95}},  LevelRow{1600, {17000, 4, 50}}, LevelRow{1800, {30000, 3, 30}},
    LevelRow{2000, {300000, 1, 0}},
};
static_assert(LEVEL_ROWS.front().elo == MIN_LEVEL_ELO && LEVEL_ROWS.back().elo == MAX_LEVEL_ELO);

// A splitmix64 stream: small, fast, and the same on every build.
struct LevelRandom {
  std::uint64_t state = 0;
  bool started = false;
};

LevelRandom Random;

[[nodiscard]] std::uint64_t nextRandom() {
  std::uint64_t z = (Random.state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A whole number from 0 to bound inclusive.
[[nodiscard]] int randomUpTo(int bound) {
  return bound <= 0 ? 0 : static_cast<int>(nextRandom() % static_cast<std::uint64_t>(bound + 1));
}

// The line whose score plus a bonus from 0 to margin is highest: only lines
// within the margin of the best can win. A mate found is played as found.
[[nodiscard]] int chooseLine(const SearchRoot& result, int margin) {
  const int best = lineScore(result, 0);
  if (best >= MATE_BOUND) return 0;
  int chosen = 0;
  int chosenValue = INT_MIN;
  for (int i = 0; i < result.lineCount; i++) {
    const int score = lineScore(result, i);
    if (findLine(result, i) == nullptr || score < best - margin) continue;
    const int value = score + randomUpTo(margin);
    if (value > chosenValue) {
      chosenValue = value;
      chosen = i;
    }
  }
  return chosen;
}

// The root moves the search may play: the legal ones, or those the go names.
[[nodiscard]] int playableMoves(SearchRequest& request) {
  if (request.searchMoveCount > 0) return request.searchMoveCount;
  std::array<Move, MAX_MOVES> moves;
  int count = 0;
  genLegalMoves(request.board, moves.data(), count);
  return count;
}

}  // namespace

LevelSettings levelSettings(int elo) {
  elo = std::clamp(elo, MIN_LEVEL_ELO, MAX_LEVEL_ELO);
  std::size_t row = 1;
  while (row + 1 < LEVEL_ROWS.size() && LEVEL_ROWS[row].elo < elo) row++;
  const LevelSettings& low = LEVEL_ROWS[row - 1].settings;
  const LevelSettings& high = LEVEL_ROWS[row].settings;
  const double t =
      static_cast<double>(elo - LEVEL_ROWS[row - 1].elo) / (LEVEL_ROWS[row].elo - LEVEL_ROWS[row - 1].elo);
  // Strength grows with the logarithm of the nodes, so they are interpolated geometrically.
  const double nodes = std::exp(std::log(static_cast<double>(low.nodes)) * (1 - t) +
                                std::log(static_cast<double>(high.nodes)) * t);
  return {static_cast<std::int64_t>(std::lround(nodes)),
          static_cast<int>(std::lround(low.lines * (1 - t) + high.lines * t)),
          static_cast<int>(std::lround(low.margin * (1 - t) + high.margin * t))};
}

void startLevelGame() {
  std::uint64_t seed = 0;
  const char* fixed = std::getenv("VARNOCK_LEVEL_SEED");
  const std::string_view text = fixed != nullptr ? fixed : "";
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || error != std::errc{} || rest != text.data() + text.size()) {
    static std::uint64_t games = 0;
    seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (++games * 0xD1B54A32D192ED03ULL);
  }
  Random.state = seed;
  Random.started = true;
}

Move getLevelMove(SearchRequest& request, int elo) {
  if (!Random.started) startLevelGame();
  const LevelSettings level = levelSettings(elo);
  // The budget is a node limit like the go's own, kept in the go's values too so
  // that a ponderhit, which reads the limits again, keeps it.
  if (request.go.nodes == -1 || request.go.nodes > level.nodes) request.go.nodes = level.nodes;
  request.nodeLimit = request.go.nodes;
  request.lineCount = std::max(request.lineCount, level.lines);
  if (playableMoves(request) <= 1) {
    request.go.depth = 1;  // likewise: a ponderhit keeps the one iteration
    request.depthLimited = true;
    request.depthLimit = 1;
  }
  const Move best = getBestMove(request);
  const SearchRoot& result = lastSearchResult();
  if (best == 0 || request.quit) return best;
  const int k = result.lineCount > 1 ? chooseLine(result, level.margin) : 0;
  const RootMove* line = findLine(result, k);
  if (line == nullptr) return best;
  request.ponderMove = line->pv.length >= 2 ? line->pv.moves[1] : 0;
  // The lines came out best first, so the one played is seldom the last.
  printAnswerLine(searchThread(), result.depth, lineScore(result, k), line->pv);
  return line->move;
}
