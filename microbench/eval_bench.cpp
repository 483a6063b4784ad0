// Evaluations per second over a fixed, varied set of positions.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "src/eval/evaluate.h"
#include "src/eval/pawntable.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/position.h"

// g++ takes the replaced operators below for a malloc/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of the process is counted, so a benchmark can prove the
// evaluation makes none.
namespace {
// Constant initialisation sets this before any constructor runs, so allocations made during static
// initialisation are counted too.
std::atomic<long> Allocations{0};
}

// A request for zero bytes becomes one byte, since malloc(0) may return null and that would be
// taken for a failure. The default array form of new forwards to this one, so arrays are counted
// as well.
void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free;
// the sized one has no use for its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr std::array<const char*, 20> POSITIONS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 1",
    "6k1/5ppp/8/6NQ/8/3B4/5PPP/4R1K1 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2N1PN2/PPP2PPP/R1BQKB1R w KQkq - 0 5",
    "4rrk1/pp3ppp/2n5/3q4/3P4/2PB1Q2/P4PPP/R4RK1 b - - 0 18",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 w - - 0 40",
    "8/8/1k6/8/8/8/6K1/4Q3 w - - 0 1",
    "3r1rk1/1b2qppp/p3pn2/1p6/3P4/P1NB1Q2/1P3PPP/3RR1K1 w - - 0 20",
    "8/3k4/8/8/2N5/4B3/4K3/8 w - - 0 1",
    "r2q1rk1/1b1nbppp/pp2pn2/2pp4/2PP4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 11",
    "1k6/1pp5/p7/8/8/P2q4/1PP2Q2/1K6 b - - 0 1",
};

// Holds the parsed boards and one pawn table for all the benchmarks. Parsing happens once, outside
// the timed loops, and a position that fails its check ends the process, so no figures come from
// an unusable board. The table needs the explicit initialise and destroy pair.
struct Fixture {
  std::unique_ptr<Board[]> boards;
  PawnTable table{};

  Fixture() : boards(new Board[POSITIONS.size()]) {
    for (std::size_t i = 0; i < POSITIONS.size(); i++) {
      initializeBoard(boards[i], POSITIONS[i]);
      if (const char* problem = positionProblem(boards[i])) {
        std::fprintf(stderr, "bench position %zu unusable: %s\n", i, problem);
        std::exit(1);
      }
    }
    if (!initializePawnTable(table)) std::exit(1);
  }
  ~Fixture() { destroyPawnTable(table); }
};

// Built on the first call and then shared. Each benchmark calls this before it reads the
// allocation counter, so the fixture's own allocations do not count against the evaluation.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void finish(benchmark::State& state, long allocationsBefore) {
  // Read before the counters below are touched, because adding one may itself allocate.
  const long made = Allocations.load() - allocationsBefore;
  if (made != 0) state.SkipWithError("the evaluation allocated");
  state.counters["allocations"] = static_cast<double>(made);
  // One iteration goes over all 20 positions, so 1000 iterations report 20000 items and the rate
  // is in evaluations, not passes.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * POSITIONS.size());
}

// As in a search: the pawn table already holds every structure.
void BM_EvaluateBoard(benchmark::State& state) {
  Fixture& f = fixture();
  // An untimed pass that puts the pawn structures into the table before the loop starts.
  for (std::size_t i = 0; i < POSITIONS.size(); i++)
    benchmark::DoNotOptimize(evaluateBoard(f.boards[i], f.table));
  const long before = Allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < POSITIONS.size(); i++)
      benchmark::DoNotOptimize(evaluateBoard(f.boards[i], f.table));
  }
  finish(state, before);
}
BENCHMARK(BM_EvaluateBoard);

// Every probe misses: the whole evaluation, pawns included.
void BM_EvaluateBoardPawnMiss(benchmark::State& state) {
  Fixture& f = fixture();
  const long before = Allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < POSITIONS.size(); i++) {
      // The top 16 bits of the hash pick the entry; flipping the lowest bit of its stored key
      // keeps it from matching. This is repeated before each call, because an evaluation that
      // misses may store the right key again.
      f.table.entries[f.boards[i].pawnHash >> 48].pawnHash ^= 1;
      benchmark::DoNotOptimize(evaluateBoard(f.boards[i], f.table));
    }
  }
  finish(state, before);
}
BENCHMARK(BM_EvaluateBoardPawnMiss);

// Measures the variant that also fills a trace. There is no warm-up here, so the first pass may
// miss in the pawn table if no earlier benchmark filled it.
void BM_EvaluateBoardTraced(benchmark::State& state) {
  Fixture& f = fixture();
  EvalTrace trace;
  const long before = Allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < POSITIONS.size(); i++) {
      benchmark::DoNotOptimize(evaluateBoardTraced(f.boards[i], f.table, trace));
      // Makes the compiler assume the trace is read, so that writes to it are not dropped.
      benchmark::ClobberMemory();
    }
  }
  finish(state, before);
}
BENCHMARK(BM_EvaluateBoardTraced);

// The pawn terms alone: no table is passed, so every call works from the board. Both scores go to
// DoNotOptimize, or the work could be removed as unused.
void BM_EvaluatePawns(benchmark::State& state) {
  Fixture& f = fixture();
  const long before = Allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < POSITIONS.size(); i++) {
      int opening = 0;
      int endgame = 0;
      evaluatePawns(opening, endgame, f.boards[i]);
      benchmark::DoNotOptimize(opening);
      benchmark::DoNotOptimize(endgame);
    }
  }
  finish(state, before);
}
BENCHMARK(BM_EvaluatePawns);

}  // namespace

BENCHMARK_MAIN();
