/*
 * Runs a fixed list of positions through the engine's own search at one depth and reports the
 * moves, the node count and the speed. runBench first brings the shared state (transposition
 * table, killers, search threads) to a known start, then sets up, checks and searches the
 * positions in turn with one reused request. The table is emptied before each search, the killers
 * only once before the first. A failure in any of these steps ends the process instead of
 * returning to the caller.
 */
#include "commands/bench.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/clock.h"
#include "rules/fen.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "search/ordering.h"
#include "search/rootsearch.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "version.h"

namespace {

// Openings, middlegames, endgames, a mate in two, a checkmate, a stalemate and
// a promotion race; kept in this order, since killers carry from one to the next.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8",
    "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 3 10",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PBQNBPPP/3R1RK1 w - - 4 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p4ppp/1qp1b3/2b1P3/8/2N2Q2/PPP3PP/R1B2R1K b - - 4 17",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/2PNP3/2N1BP2/PP1QB1PP/R4RK1 w - - 3 12",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/3k4/8/3K4/3P4/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "8/8/4k3/8/8/3NB3/4K3/8 w - - 0 1",
    "6k1/8/6K1/8/8/8/8/5Q2 w - - 0 1",
    "8/8/3b4/5k2/2P5/2K1B3/8/8 b - - 0 1",
    "r4rk1/5ppp/8/8/8/8/5PPP/R4RK1 w - - 0 1",
    "2r3k1/pp3ppp/8/3p4/3P4/8/PP3PPP/2R3K1 w - - 0 1",
    "8/p7/1p6/2p5/2P5/1P4k1/P7/6K1 w - - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "3qr2k/pbpp2pp/1p5N/3Q2b1/2P1P3/P7/1PP2PPP/R4RK1 w - - 0 1",
    "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/P6k/8/8/8/8/6Kp/8 w - - 0 1",
    "8/1P6/8/8/8/5k2/p7/4K3 b - - 0 1",
};

}  // namespace

// Failures exit with status 1, so a caller that gets a value back knows the whole list was
// searched.
long long runBench(int depth, int threads) {
  // Begin like a freshly started engine, whatever searches ran before.
  static SearchRequest request;
  initializeBoard(request.board, START_FEN);
  // Allocates again only when the table has another size, so that a size set earlier does not
  // carry over into the node count; emptying the table is left to the loop.
  if (Table.keySize != TABLE_KEY_SIZE && !initializeTranspositionTable(Table, TABLE_KEY_SIZE)) {
    std::fprintf(stderr, "cannot allocate the transposition table\n");
    std::exit(1);
  }
  clearKillers(searchThread());
  if (!setSearchThreadCount(threads)) {
    std::fprintf(stderr, "cannot search with %d threads\n", threads);
    std::exit(1);
  }

  const int count = static_cast<int>(std::size(BenchPositions));
  std::int64_t nodes = 0;
  // One thread's node total is the search's signature; more threads' differ from run to run.
  if (threads == 1) {
    std::printf("Varnock %s bench: %d positions to depth %d\n", VARNOCK_VERSION, count, depth);
  } else {
    std::printf("Varnock %s bench: %d positions to depth %d, %d threads\n", VARNOCK_VERSION, count, depth,
                threads);
  }
  const double start = getRealTime();
  for (int i = 0; i < count; i++) {
    std::printf("\nPosition %d/%d: %s\n", i + 1, count, BenchPositions[i]);
    initializeBoard(request.board, BenchPositions[i]);
    if (const char* problem = positionProblem(request.board)) {
      std::fprintf(stderr, "bench position %d is unusable: %s\n", i + 1, problem);
      std::exit(1);
    }
    // Without this, entries stored for one position, or by an earlier run, could change the next
    // one's node count.
    clearTranspositionTable(Table);
    // The request is static and reused, so its limits are written again for each search: the depth
    // is to end it, not the clock.
    request.depthLimited = 1;
    request.timed = 0;
    request.depthLimit = depth;
    request.startTime = getRealTime();
    const Move move = getBestMove(request);
    // Stays "0000" when the search returns no move, as a checkmate or stalemate in the list has
    // none to give. Six characters hold two squares, a promotion letter and the terminator, as in
    // a7a8q.
    char text[6] = "0000";
    if (move != 0) moveToString(text, move, request.board);
    std::printf("bestmove %s\n", text);
    nodes += lastSearchNodes();
  }
  const double elapsed = getRealTime() - start;
  const auto ms = static_cast<std::int64_t>(elapsed);
  // The time is in milliseconds, hence the factor 1000: 3000000 nodes in 1500 ms give 2000000 a
  // second. Counting at least 1 ms keeps a very short run from dividing by zero.
  const auto nps = static_cast<std::int64_t>(static_cast<double>(nodes) * 1000.0 / std::max(elapsed, 1.0));
  std::printf("\n===========================\n");
  std::printf("Total time (ms) : %" PRId64 "\n", ms);
  std::printf("Nodes searched  : %" PRId64 "\n", nodes);
  std::printf("Nodes/second    : %" PRId64 "\n", nps);
  std::fflush(stdout);
  return nodes;
}
