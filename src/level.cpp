#include "level.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "info.h"
#include "move.h"
#include "movegen.h"
#include "rootsearch.h"
#include "search.h"
#include "timecontrol.h"
#include "transposition.h"

namespace {

struct LevelRow {
  int elo;
  LevelSettings settings;
};

// Measured in games (the README's level table): each row's rating is what it
// scored against a rated opponent or against the row below.
constexpr std::array LEVEL_ROWS{
    LevelRow{800, {1, 450}},      LevelRow{1000, {1, 260}},   LevelRow{1200, {1000, 140}},
    LevelRow{1400, {2500, 100}},  LevelRow{1600, {7000, 55}}, LevelRow{1800, {30000, 30}},
    LevelRow{2000, {5000000, 0}},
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

// One root move of a level's search: its score at the last complete
// iteration, exact when it came within the margin of the best, and its line.
struct Candidate {
  Move move = 0;
  int score = 0;
  bool exact = false;
  int length = 0;
  std::array<Move, MAX_PLY + 1> line{};
};

struct CandidateList {
  std::array<Candidate, MAX_MOVES> moves;
  int size = 0;
  int best = 0;  // the index of the highest score
};

// The iteration being searched and the last complete one; large, so not on the stack.
CandidateList Searching, Completed;

constexpr int ILLEGAL_SCORE = -INFINITE_SCORE - 1;

// Searches every root move to depth: the first with a full window, each
// other against a floor of the best score so far less margin, so that every
// move that can be chosen gets its exact score and line, and the rest only
// the knowledge that they are below the floor. False when the search was cut.
[[nodiscard]] bool searchCandidates(SearchThread& thread, Board& board, CandidateList& list, int depth,
                                    int margin) {
  int best = -INFINITE_SCORE;
  bool first = true;
  list.best = 0;
  UndoRecord undo;
  for (int i = 0; i < list.size; i++) {
    Candidate& candidate = list.moves[i];
    applyMove(board, candidate.move, undo);
    if (inCheck(board, !board.sideToMove)) {
      revertMove(board, candidate.move, undo);
      candidate.score = ILLEGAL_SCORE;
      candidate.exact = false;
      continue;
    }
    const int floor = first ? -INFINITE_SCORE : std::max(-INFINITE_SCORE, best - margin);
    // A null window first: most moves fall below the floor and need no more.
    int v = floor + 1;
    if (!first) v = -alphaBetaSearch(thread, board, -floor - 1, -floor, depth - 1, 1, CUTNODE);
    if (v > floor) v = -alphaBetaSearch(thread, board, -INFINITE_SCORE, -floor, depth - 1, 1, PVNODE);
    revertMove(board, candidate.move, undo);
    if (thread.stop.cut) return false;
    candidate.score = v;
    candidate.exact = v > floor;
    if (candidate.exact) {
      candidate.line[0] = candidate.move;
      candidate.length = 1 + thread.pv.length[1];
      std::copy_n(thread.pv.moves[1].begin(), thread.pv.length[1], candidate.line.begin() + 1);
    }
    if (v > best) {
      best = v;
      list.best = i;
    }
    first = false;
  }
  return true;
}

// The best score plus a bonus from 0 to margin picks the move: only moves
// within the margin of the best can win. A mate found is played as found:
// a slower one risks none.
[[nodiscard]] int chooseCandidate(const CandidateList& list, int margin) {
  const int best = list.moves[list.best].score;
  if (best >= MATE_BOUND) return list.best;
  int chosen = list.best;
  int chosenValue = INT32_MIN;
  for (int i = 0; i < list.size; i++) {
    const Candidate& candidate = list.moves[i];
    if (!candidate.exact || candidate.score < best - margin) continue;
    const int value = candidate.score + randomUpTo(margin);
    if (value > chosenValue) {
      chosenValue = value;
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace

LevelSettings levelSettings(int elo) {
  elo = std::clamp(elo, MIN_LEVEL_ELO, MAX_LEVEL_ELO);
  std::size_t row = 1;
  while (row + 1 < LEVEL_ROWS.size() && LEVEL_ROWS[row].elo < elo) row++;
  const LevelRow& low = LEVEL_ROWS[row - 1];
  const LevelRow& high = LEVEL_ROWS[row];
  const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
  // Strength grows with the logarithm of the nodes, so they are interpolated geometrically.
  const double nodes = std::exp(std::log(static_cast<double>(low.settings.nodes)) * (1 - t) +
                                std::log(static_cast<double>(high.settings.nodes)) * t);
  const double margin = low.settings.margin * (1 - t) + high.settings.margin * t;
  return {static_cast<std::int64_t>(std::lround(nodes)), static_cast<int>(std::lround(margin))};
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

  SearchThread& thread = searchThread();
  Board& board = request.board;
  RootMoveList roots;
  beginRootSearch(thread, request, roots);
  Searching.size = roots.size;
  for (int i = 0; i < roots.size; i++) Searching.moves[i] = Candidate{roots.moves[i]};
  Completed.size = 0;

  int completedDepth = 0;
  int legal = 0;
  for (int depth = 1; depth <= 31 && Searching.size > 0; depth++) {
    // As in getBestMove, the first iteration is never cut.
    armStopTest(thread, depth > 1);
    thread.selDepth = 0;
    if (!searchCandidates(thread, board, Searching, depth, level.margin)) break;
    Completed = Searching;
    completedDepth = depth;
    legal = static_cast<int>(std::count_if(Completed.moves.begin(), Completed.moves.begin() + Completed.size,
                                           [](const Candidate& c) { return c.score != ILLEGAL_SCORE; }));
    if (legal == 0) break;
    const Candidate& best = Completed.moves[Completed.best];
    printInfo(thread, thread.nodes, Table.used + thread.tableFills, depth, best.score, best.line.data(),
              best.length);
    // A forced move is played at once.
    if (legal == 1 || searchIsDone(thread, request, depth, best.score)) break;
    // The next iteration looks at the likeliest moves first.
    std::stable_sort(Searching.moves.begin(), Searching.moves.begin() + Searching.size,
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  }
  armStopTest(thread, false);

  Move move = 0;
  request.ponderMove = 0;
  if (legal > 0) {
    const int chosen = chooseCandidate(Completed, level.margin);
    const Candidate& pick = Completed.moves[chosen];
    if (chosen != Completed.best)
      printInfo(thread, thread.nodes, Table.used + thread.tableFills, completedDepth, pick.score,
                pick.line.data(), pick.length);
    move = pick.move;
    request.ponderMove = pick.length >= 2 ? pick.line[1] : 0;
  } else {
    // No legal move: checkmate, or stalemate, which is a draw.
    const int score = inCheck(board, board.sideToMove) ? -MATE_SCORE : DRAW_SCORE;
    printInfo(thread, thread.nodes, Table.used + thread.tableFills, 1, score, nullptr, 0);
  }
  endRootSearch(thread, 0);
  return move;
}
