#include <gtest/gtest.h>

#include <regex>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "src/eval/evaluate.h"
#include "src/eval/pawntable.h"
#include "src/platform/clock.h"
#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "src/rules/notation.h"
#include "src/rules/position.h"
#include "src/search/ordering.h"
#include "src/search/rootsearch.h"
#include "src/search/search.h"
#include "src/search/tablebase.h"
#include "src/search/threads.h"
#include "src/search/timecontrol.h"
#include "src/search/transposition.h"
#include "tests/core_helpers.h"

// ThreadSanitizer brings its own operator new; its build does not count allocations.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNOCK_OWN_NEW 0
#endif
#endif
#ifndef VARNOCK_OWN_NEW
#define VARNOCK_OWN_NEW 1
#endif

// Counts every allocation through operator new, so a search can be shown to make none.
namespace {

// The engine's search thread, whose state these tests set and read.
SearchThread& Thread = searchThread();
// The ply of its stack at height, where a search of a node there starts.
SearchPly* at(int height) { return &Thread.stack[height]; }
std::atomic<long> NewCalls{0};
}  // namespace
#if VARNOCK_OWN_NEW
void* operator new(std::size_t size) {
  NewCalls++;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that this operator new is malloc underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace {

SearchRequest Request;

constexpr const char* FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
constexpr const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* ROOK_CHECK = "4r1k1/8/8/8/8/8/8/R3K3 w - - 0 1";
constexpr const char* QUEEN_UP = "4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1";

// A clean slate, as for the first search of a fresh engine.
void resetSearchState() {
  if (Table.keySize != TABLE_KEY_SIZE) {
    ASSERT_TRUE(initializeTranspositionTable(Table, TABLE_KEY_SIZE));
  }
  clearTranspositionTable(Table);
  clearKillers(Thread);
  clearHistory(Thread);
  Thread.nodes = 0;
  Thread.tableFills = 0;
}

struct Search : ::testing::Test {
  Board& board = Request.board;

  void SetUp() override {
    resetSearchState();
    ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
    Request.timed = 0;
    Request.depthLimited = 0;
    Request.nodeLimit = 0;
    // Unarmed: nothing a test before left cuts this one's searches.
    beginSearch(Thread, Request);
    setup(START_FEN);
  }
  void TearDown() override { destroyPawnTable(Thread.pawnTable); }

  void setup(const char* fen) {
    initializeBoard(board, fen);
    Thread.evaluatingPlayer = board.sideToMove;
  }
  void position(const std::string& line) {
    ASSERT_EQ(setupPosition(board, line), "");
    Thread.evaluatingPlayer = board.sideToMove;
  }
  const TranspositionEntry* entry() {
    return getTranspositionEntry(Table, board.positionHash, board.sideToMove);
  }

  struct Answer {
    Move move;
    int score;  // of the last info line, a mate as MATE_SCORE less its height
  };
  // The whole search to depth, as a go command runs it; the table and the
  // killers stay as it leaves them.
  Answer searchToDepth(int depth) {
    destroyPawnTable(Thread.pawnTable);
    Request.timed = 0;
    Request.depthLimited = 1;
    Request.depthLimit = depth;
    Request.startTime = getRealTime();
    testing::internal::CaptureStdout();
    const Move move = getBestMove(Request);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(initializePawnTable(Thread.pawnTable));
    const std::size_t at = out.rfind(" score ");
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) return {move, 0};
    char unit[8] = "";
    int value = 0;
    EXPECT_EQ(std::sscanf(out.c_str() + at, " score %7s %d", unit, &value), 2) << out;
    if (std::strcmp(unit, "mate") == 0)
      value = value > 0 ? MATE_SCORE - (2 * value - 1) : -MATE_SCORE - 2 * value;
    return {move, value};
  }
};

// Moves to a mate from a score at the root.
int mateDistance(int score) { return (MATE_SCORE - score + 1) / 2; }

}  // namespace

TEST_F(Search, MateScoresByHeightAndStalemateIsZero) {
  struct Case {
    const char* fen;
    int depth, height;
    NodeKind nodeKind;
    int expected;
  };
  const Case cases[] = {
      {FOOLS_MATE, 2, 3, NodeKind::PV, 3 - 16000},  {FOOLS_MATE, 0, 3, NodeKind::Cut, 3 - 16000},
      {FOOLS_MATE, 5, 1, NodeKind::Cut, 1 - 16000}, {FOOLS_MATE, 1, 40, NodeKind::PV, 40 - 16000},
      {STALEMATE, 1, 1, NodeKind::PV, 0},           {STALEMATE, 4, 9, NodeKind::Cut, 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    clearTranspositionTable(Table);
    EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, c.depth, at(c.height), c.nodeKind), c.expected)
        << c.fen << " depth " << c.depth << " height " << c.height;
  }
}

TEST_F(Search, AnEarlierOccurrenceInThePositionHistoryScoresZero) {
  setup(QUEEN_UP);
  const int fresh = alphaBetaSearch(Thread, board, -32000, 32000, 3, at(1), NodeKind::PV);
  EXPECT_GT(fresh, 500);

  // The knights go out and back: the same placement with White to move again.
  position(std::string("position fen ") + QUEEN_UP + " moves g1f3 b7b6 f3g1 b6b5");
  EXPECT_GT(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(1), NodeKind::PV), 500)
      << "no repetition yet";
  position(std::string("position fen ") + QUEEN_UP + " moves g1f3 e8d8 f3g1 d8e8");
  for (int depth : {0, 1, 4}) {
    EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, depth, at(1), NodeKind::PV), 0)
        << "depth " << depth;
  }
  // Lost castling rights do not make it a new position.
  constexpr const char* ROOK_UP = "4k3/pppppppp/8/8/8/8/PPPPPPPP/R3K3 w Q - 0 1";
  setup(ROOK_UP);
  EXPECT_GT(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(2), NodeKind::Cut), 300);
  position(std::string("position fen ") + ROOK_UP + " moves e1d1 e8d8 d1e1 d8e8");
  EXPECT_EQ(board.castlingRights, 0);
  EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(2), NodeKind::Cut), 0);
  // The king's triangle brings the placement back with the other side to move: no repetition.
  position("position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 moves e1d1 e8d8 d1d2 d8e8 d2e1");
  EXPECT_EQ(board.positionHash, board.keyHistory[0]);
  EXPECT_LT(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(1), NodeKind::PV), -300);
}

TEST_F(Search, PastTheHardEndEveryNodeCountsAsLostForTheRootSide) {
  Request.timed = 1;
  Request.hardEndTime = getRealTime() - 1;
  beginSearch(Thread, Request, true);
  setup(START_FEN);
  Thread.evaluatingPlayer = WHITE;
  EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 6, at(1), NodeKind::PV), -16000);
  Thread.evaluatingPlayer = BLACK;
  EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 6, at(1), NodeKind::PV), 16000);
  EXPECT_EQ(Thread.nodes, 0);
  EXPECT_EQ(Thread.tableFills, 0u);
}

// A node that the stop test cuts short has searched only part of its moves,
// and its children answered with the cut's stand-in score, MATE_SCORE either
// way: such a result must not enter the table, where a later search would
// take it for a finished one. A real mate is at least a ply away from the
// node that stores it, so only a stand-in reaches MATE_SCORE there.
TEST_F(Search, ResultsCutShortByAStopNeverEnterTheTable) {
  struct Case {
    std::int64_t nodeLimit;  // 0: the clock cuts instead
    int depth;
  };
  const Case cases[] = {{1, 5}, {2, 5}, {40, 5}, {700, 7}, {5000, 9}, {0, 64}};
  for (const Case& c : cases) {
    resetSearchState();
    setup(START_FEN);
    Request.nodeLimit = c.nodeLimit;
    Request.timed = c.nodeLimit == 0;
    Request.hardEndTime = getRealTime() + 1000;
    beginSearch(Thread, Request, true);
    (void)alphaBetaSearch(Thread, board, -INFINITE_SCORE, INFINITE_SCORE, c.depth, at(1), NodeKind::PV);
    EXPECT_TRUE(Thread.stop.cut) << "the search was not cut: " << c.nodeLimit;
    if (c.nodeLimit == 1) {
      EXPECT_EQ(entry(), nullptr) << "the root finished none of its moves";
    }
    int standIns = 0;
    for (std::uint32_t b = 0; b < Table.numBuckets; b++)
      for (const TranspositionEntry& e : Table.buckets[b].entries)
        if (e.bound() != Bound::None && (e.value >= MATE_SCORE || e.value <= -MATE_SCORE)) standIns++;
    EXPECT_EQ(standIns, 0) << "entries from nodes cut short, node limit " << c.nodeLimit;
  }
}

TEST_F(Search, CheckExtensionsOnceAndOnlyWhereAllowed) {
  struct Case {
    int depth;
    NodeKind nodeKind;
    int storedDepth;
  };
  const Case cases[] = {
      {0, NodeKind::PV, 1},   // extended at the horizon, then no more
      {0, NodeKind::Cut, 1},  //
      {1, NodeKind::PV, 2},  {6, NodeKind::Cut, 7}, {7, NodeKind::Cut, 7},  // too deep for a non-PV extension
      {7, NodeKind::PV, 8},
  };
  for (const Case& c : cases) {
    setup(ROOK_CHECK);
    clearTranspositionTable(Table);
    (void)alphaBetaSearch(Thread, board, -32000, 32000, c.depth, at(1), c.nodeKind);
    const TranspositionEntry* stored = entry();
    ASSERT_NE(stored, nullptr) << "depth " << c.depth;
    EXPECT_EQ(stored->depth, c.storedDepth)
        << "depth " << c.depth << " type " << static_cast<int>(c.nodeKind);
  }
}

TEST_F(Search, QuiescenceStopsAtTheHeightLimit) {
  setup("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  const int eval = evaluateBoard(board, Thread.pawnTable);
  EXPECT_EQ(quiescenceSearch(Thread, board, -32000, 32000, at(128)), eval);
  EXPECT_EQ(Thread.nodes, 0);
  (void)quiescenceSearch(Thread, board, -32000, 32000, at(127));
  EXPECT_EQ(Thread.nodes, 1) << "the capture's child at height 128 is not counted";
  (void)quiescenceSearch(Thread, board, -32000, 32000, at(126));
  EXPECT_EQ(Thread.nodes, 3);

  // The alpha-beta search ends there too, even in check with depth to go.
  setup(ROOK_CHECK);
  Thread.nodes = 0;
  EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 5, at(128), NodeKind::PV),
            evaluateBoard(board, Thread.pawnTable));
  EXPECT_EQ(Thread.nodes, 0);
  (void)alphaBetaSearch(Thread, board, -32000, 32000, 5, at(127), NodeKind::Cut);
  EXPECT_EQ(Thread.nodes, 1);
}

// Right after a capture or pawn move (the clock at 0) the endgame tables
// decide a node: a draw at once, a win or a loss when it is beyond the window
// (each stored as the search stores its results); otherwise the node searches
// and its value keeps to the bound the tables set. With the clock running, or
// less depth left than SyzygyProbeDepth, nothing is probed.
TEST_F(Search, EndgameTablesDecideNodesAfterCapturesAndPawnMoves) {
  loadTablebases(VARNOCK_SOURCE_DIR "/tests/data/syzygy");
  ASSERT_EQ(Tablebases.largest, 4);
  constexpr const char* KRKB_DRAW = "8/8/8/8/4k3/8/2b5/K6R w - - 0 1";
  constexpr const char* KQK_WIN = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
  constexpr const char* KQK_LOSS = "8/8/8/8/8/K2Q4/7k/8 b - - 0 1";
  constexpr const char* KQK_WIN_CLOCK = "8/8/8/4k3/8/8/8/KQ6 w - - 1 1";
  struct Case {
    const char* fen;
    int alpha, beta, depth, height;
    NodeKind nodeKind;
    int probeDepth;
    int least, most;  // the value's bounds
    bool decided;     // at the node itself, stored with its bound
    Bound storedBound;
  };
  const int win = TB_WIN_SCORE;
  const Case cases[] = {
      {KRKB_DRAW, -32000, 32000, 5, 1, NodeKind::PV, 1, 0, 0, true, Bound::Exact},
      {KQK_WIN, 0, 1, 3, 2, NodeKind::Cut, 1, win - 2, win - 2, true, Bound::Lower},
      {KQK_LOSS, -1, 0, 3, 3, NodeKind::Cut, 1, 3 - win, 3 - win, true, Bound::Upper},
      {KQK_WIN, -32000, 32000, 3, 2, NodeKind::PV, 1, win - 2, MATE_SCORE, false, Bound::None},
      {KQK_LOSS, -32000, 32000, 3, 3, NodeKind::PV, 1, -MATE_SCORE, 3 - win, false, Bound::None},
      {KQK_WIN_CLOCK, 0, 1, 3, 2, NodeKind::Cut, 1, -TB_WIN_BOUND + 1, TB_WIN_BOUND - 1, false, Bound::None},
      {KQK_WIN, 0, 1, 3, 2, NodeKind::Cut, 4, -TB_WIN_BOUND + 1, TB_WIN_BOUND - 1, false, Bound::None},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    clearTranspositionTable(Table);
    Thread.nodes = 0;
    Thread.tbHits = 0;
    Tablebases.probeDepth = c.probeDepth;
    const int v = alphaBetaSearch(Thread, board, c.alpha, c.beta, c.depth, at(c.height), c.nodeKind);
    EXPECT_GE(v, c.least) << c.fen << " window " << c.alpha << " " << c.beta;
    EXPECT_LE(v, c.most) << c.fen << " window " << c.alpha << " " << c.beta;
    // Decided at the node, or searched below it (the probed PV nodes).
    if (c.decided || c.nodeKind == NodeKind::PV) {
      EXPECT_EQ(Thread.nodes == 1, c.decided) << c.fen << ": " << Thread.nodes << " nodes";
    }
    if (c.decided) {
      const TranspositionEntry* stored = entry();
      ASSERT_NE(stored, nullptr) << c.fen;
      EXPECT_EQ(stored->bound(), c.storedBound) << c.fen;
      EXPECT_GT(stored->depth, c.depth) << c.fen;
      // A win is held as its distance from the stored node.
      EXPECT_EQ(stored->value, c.storedBound == Bound::Exact   ? 0
                               : c.storedBound == Bound::Lower ? win
                                                               : -win)
          << c.fen;
    }
    const bool probed = board.halfmoveClock == 0 && c.depth >= c.probeDepth;
    EXPECT_EQ(Thread.tbHits > 0, probed) << c.fen;
  }
  Tablebases.probeDepth = 1;
  loadTablebases("");
}

TEST_F(Search, AtTheHorizonOnlyTheQuiescenceNodeIsCounted) {
  setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 0, at(1), NodeKind::PV), 0);
  EXPECT_EQ(Thread.nodes, 1);
  EXPECT_EQ(Thread.tableFills, 0u);
}

TEST(SearchRules, CanDoNullNeedsAPieceBesidesKingAndPawns) {
  struct Case {
    const char* fen;
    int expected;
  };
  const Case cases[] = {
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", 0},  // only the other side has one
      {"4k2q/p7/8/8/8/8/P7/4K3 b - - 0 1", 1},
      {START_FEN, 1},
  };
  static Board board;
  for (const Case& c : cases) {
    initializeBoard(board, c.fen);
    EXPECT_EQ(canDoNull(board), c.expected) << c.fen;
  }
}

namespace {

// Runs one iteration at depth from the same starting state either through
// aspirationWindow or through the given windows in turn; the node counts,
// scores and root orders agree only when the window sequence is the same.
struct Iteration {
  int score;
  std::int64_t nodes;
  std::vector<Move> order;  // the root moves as the iteration left them
  Move bestMove;
};

Iteration iterate(const char* fen, int depth, int previousScore,
                  std::initializer_list<std::pair<int, int>> windows) {
  resetSearchState();
  initializeBoard(Request.board, fen);
  Thread.evaluatingPlayer = Request.board.sideToMove;
  static SearchRoot root;
  makeRootMoves(root, Request.board);
  Iteration result{};
  if (windows.size() == 0) {
    result.score = aspirationWindow(Thread, Request.board, root, 0, depth, previousScore);
  } else {
    for (auto [lo, hi] : windows) result.score = rootSearch(Thread, Request.board, root, 0, lo, hi, depth);
  }
  result.nodes = Thread.nodes;
  for (int i = 0; i < root.moveCount; i++) result.order.push_back(root.moves[i].move);
  result.bestMove = root.bestMove;
  return result;
}

}  // namespace

TEST_F(Search, AspirationWindowsWidenAroundThePreviousScore) {
  struct Case {
    const char* name;
    const char* fen;
    int depth, previousScore;
    std::initializer_list<std::pair<int, int>> windows;
  };
  constexpr std::pair<int, int> FULL{-32000, 32000};
  const Case cases[] = {
      {"shallow iterations use the full window", QUEEN_UP, 4, 20, {FULL}},
      {"a queen up fails high through every window",
       QUEEN_UP,
       5,
       20,
       {{-10, 50}, {-40, 80}, {-100, 140}, {-220, 260}, FULL}},
      {"a decisive previous score goes straight to the full window", QUEEN_UP, 5, TB_WIN_BOUND, {FULL}},
      {"a decisive previous score against goes straight to the full window",
       QUEEN_UP,
       5,
       -TB_WIN_BOUND,
       {FULL}},
      {"a large evaluation is no decisive score",
       QUEEN_UP,
       5,
       8000,
       {{7970, 8030}, {7940, 8060}, {7880, 8120}, {7760, 8240}, FULL}},
      {"a queen down fails low through every window",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/4K3 w kq - 0 1",
       5,
       -20,
       {{-50, 10}, {-80, 40}, {-140, 100}, {-260, 220}, FULL}},
      {"a mate found in the first window ends the attempts",
       "6k1/r4ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
       5,
       20,
       {{-10, 50}, FULL}},
      // Only Kg1, then Rb1 mates; a window this low fails low with the mate.
      {"a mate against found in the first window ends the attempts",
       "k7/8/8/8/8/1r6/r7/7K w - - 0 1",
       5,
       1 - TB_WIN_BOUND,
       {{1 - TB_WIN_BOUND - 30, 1 - TB_WIN_BOUND + 30}, FULL}},
  };
  for (const Case& c : cases) {
    const Iteration expected = iterate(c.fen, c.depth, c.previousScore, c.windows);
    const Iteration actual = iterate(c.fen, c.depth, c.previousScore, {});
    EXPECT_EQ(actual.score, expected.score) << c.name;
    EXPECT_EQ(actual.nodes, expected.nodes) << c.name;
    EXPECT_EQ(actual.order, expected.order) << c.name;
    EXPECT_EQ(actual.bestMove, expected.bestMove) << c.name;
  }
  // The case the windows were meant to catch: a score inside the first window.
  const Iteration full = iterate(START_FEN, 5, 0, {FULL});
  const Iteration first = iterate(START_FEN, 5, full.score, {{full.score - 30, full.score + 30}});
  ASSERT_GT(first.score, full.score - 30);
  ASSERT_LT(first.score, full.score + 30);
  const Iteration actual = iterate(START_FEN, 5, full.score, {});
  EXPECT_EQ(actual.nodes, first.nodes);
  EXPECT_EQ(actual.score, first.score);
}

TEST_F(Search, RootMovesRecordHowEachFared) {
  // Black to move, in check from the rook: only the king can move.
  setup("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
  static SearchRoot root;
  makeRootMoves(root, board);
  const int score = rootSearch(Thread, board, root, 0, -32000, 32000, 3);
  ASSERT_EQ(root.moveCount, 5);
  EXPECT_EQ(root.moves[0].score, score);
  EXPECT_EQ(root.moves[0].move, root.bestMove);
  // In order: the moves that raised alpha by score, then the illegal e8e7
  // (never searched), then the fails low, the larger subtree first.
  int i = 0;
  while (i < root.moveCount && root.moves[i].legal && !root.moves[i].failedLow) {
    EXPECT_GE(root.moves[i].score, -16000);
    EXPECT_LE(root.moves[i].score, 16000);
    EXPECT_GT(root.moves[i].nodes, 0);
    if (i > 0) {
      EXPECT_GT(root.moves[i - 1].score, root.moves[i].score);
    }
    i++;
  }
  ASSERT_LT(i, root.moveCount);
  EXPECT_FALSE(root.moves[i].legal);
  EXPECT_EQ(moveText(root.moves[i].move, board), "e8e7");
  EXPECT_EQ(root.moves[i].nodes, 0);
  const int firstFailLow = ++i;
  EXPECT_LT(firstFailLow, root.moveCount);
  for (; i < root.moveCount; i++) {
    EXPECT_TRUE(root.moves[i].legal);
    EXPECT_TRUE(root.moves[i].failedLow);
    if (i > firstFailLow) {
      EXPECT_GE(root.moves[i - 1].nodes, root.moves[i].nodes);
    }
  }
}

// The root's order is an exchange sort's, ties included, since every
// search's result depends on it: the moves that raised alpha by score, the
// illegal ones, the fails low by nodes.
TEST(RootOrder, ExchangesInItsOwnOrder) {
  static SearchRoot root;
  struct Entry {
    Move move;
    bool legal, failedLow;
    int score;
    std::int64_t nodes;
  };
  const Entry entries[] = {{1, true, false, 1, 9}, {2, true, false, 2, 0},  {3, true, false, 2, 5},
                           {4, true, false, 3, 1}, {5, false, false, 0, 0}, {6, true, true, 99, 40},
                           {8, true, true, 0, 40}, {7, true, true, -5, 70}};
  root.moveCount = 0;
  for (const Entry& e : entries) {
    RootMove& m = root.moves[root.moveCount++];
    m = RootMove{};
    m.move = e.move;
    m.legal = e.legal;
    m.failedLow = e.failedLow;
    m.score = e.score;
    m.nodes = e.nodes;
  }
  sortRootMoves(root, 0);
  std::vector<Move> order;
  for (int i = 0; i < root.moveCount; i++) order.push_back(root.moves[i].move);
  // Equal scores 2 (moves 2 and 3) and equal subtrees (6 and 8) come out
  // swapped by the earlier exchanges; a fail low's own score counts for
  // nothing.
  EXPECT_EQ(order, (std::vector<Move>{4, 3, 2, 1, 5, 7, 8, 6}));
  // From a later position on, the earlier ones stay where they are.
  root.moves[0].failedLow = true;
  sortRootMoves(root, 1);
  EXPECT_EQ(root.moves[0].move, 4);
}

// Checkmate at the root scores the mate bound, stalemate a draw.
TEST_F(Search, NoLegalRootMoveAnswersTheNullMove) {
  destroyPawnTable(Thread.pawnTable);
  struct Case {
    const char* fen;
    const char* score;
  };
  const Case cases[] = {{FOOLS_MATE, "mate 0"}, {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp 0"}};
  for (const Case& c : cases) {
    setup(c.fen);
    Request.depthLimited = 1;
    Request.depthLimit = 3;
    Request.startTime = getRealTime();
    testing::internal::CaptureStdout();
    const Move move = getBestMove(Request);
    // The elapsed time depends on the machine; everything else is fixed.
    const std::string out =
        std::regex_replace(testing::internal::GetCapturedStdout(), std::regex(" time [0-9]+ "), " time T ");
    EXPECT_EQ(move, 0);
    const std::string tail =
        std::string(" seldepth 0 score ") + c.score + " nodes 0 nps 0 hashfull 0 time T pv 0000\n";
    EXPECT_EQ(out, "info depth 1" + tail + "info depth 2" + tail + "info depth 3" + tail) << c.fen;
  }
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

// However spent the clock, the first iteration is searched whole (here it
// takes the rook rather than play the first legal move), and the next one,
// cut at once, prints nothing.
TEST_F(Search, SpentClockStillCompletesTheFirstIteration) {
  destroyPawnTable(Thread.pawnTable);
  setup("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");  // e1d1 comes first but is illegal; e1f1 next
  Request.timed = 1;
  Request.startTime = getRealTime();
  Request.hardEndTime = Request.startTime - 0.1;
  Request.softEndTime = Request.startTime + 1e9;
  testing::internal::CaptureStdout();
  const Move move = getBestMove(Request);
  const std::string out = testing::internal::GetCapturedStdout();
  char text[6];
  moveToString(text, move, Request.board);
  EXPECT_STREQ(text, "e1d2");
  EXPECT_EQ(out.rfind("info depth 1 seldepth ", 0), 0u) << out;
  EXPECT_EQ(out.find("16000"), std::string::npos) << out;
  EXPECT_NE(out.find(" pv e1d2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("info depth 2"), std::string::npos) << out;
  EXPECT_EQ(Request.timed, 1) << "the request's limits are left as they were";
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

TEST_F(Search, SearchAllocatesNothingAndLeavesTheBoardAsFound) {
  destroyPawnTable(Thread.pawnTable);
  position("position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
  Request.depthLimited = 1;
  Request.depthLimit = 7;
  Request.startTime = getRealTime();
  static Board before;
  before = board;
  testing::internal::CaptureStdout();
  const long calls = NewCalls;
  const Move move = getBestMove(Request);
  const long allocations = NewCalls - calls;
  (void)testing::internal::GetCapturedStdout();
  EXPECT_NE(move, 0);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(board.mailbox, before.mailbox);
  EXPECT_EQ(board.colourBitboards[WHITE], before.colourBitboards[WHITE]);
  EXPECT_EQ(board.colourBitboards[BLACK], before.colourBitboards[BLACK]);
  for (int t = PAWN; t <= KING; t++) EXPECT_EQ(board.typeBitboards[t], before.typeBitboards[t]);
  EXPECT_EQ(board.sideToMove, before.sideToMove);
  EXPECT_EQ(board.castlingRights, before.castlingRights);
  EXPECT_EQ(board.enPassantSquare, before.enPassantSquare);
  EXPECT_EQ(board.positionHash, before.positionHash);
  EXPECT_EQ(board.pawnHash, before.pawnHash);
  EXPECT_EQ(board.openingScore, before.openingScore);
  EXPECT_EQ(board.endgameScore, before.endgameScore);
  EXPECT_EQ(board.pieceCount, before.pieceCount);
  EXPECT_EQ(board.castled, before.castled);
  ASSERT_EQ(board.historyLength, before.historyLength);
  EXPECT_TRUE(std::equal(board.keyHistory.begin(), board.keyHistory.begin() + board.historyLength,
                         before.keyHistory.begin()));
  EXPECT_EQ(Thread.pawnTable.entries, nullptr) << "the pawn table lives for one search";
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

// Fifty moves without a capture or a pawn move draw, below the root, unless
// the last of them mates.
TEST_F(Search, FiftyMoveRuleDrawsUnlessTheHundredthHalfMoveMates) {
  constexpr int WINNING = 1, DRAW = 2, MATE_IN_ONE = 3;
  struct Case {
    const char* fen;
    int depth, expect;
  };
  const Case cases[] = {
      {"8/8/8/8/8/3k4/8/3KR3 w - - 0 80", 10, WINNING},
      {"8/8/8/8/8/3k4/8/3KR3 w - - 50 80", 10, WINNING},  // the fiftieth move is beyond the horizon
      {"8/8/8/8/8/3k4/8/3KR3 w - - 98 80", 10, DRAW},
      {"8/8/8/8/8/3k4/8/3KR3 w - - 99 80", 10, DRAW},
      {"8/8/8/8/8/3k4/8/3KR3 w - - 123 80", 10, DRAW},  // three digits, read whole
      {"8/8/8/8/8/3k4/8/3KR3 w - - 150 80", 10, DRAW},
      {"k7/8/1K6/8/8/8/8/7R w - - 99 80", 6, MATE_IN_ONE},
      {"k7/8/1K6/8/8/8/8/7R w - - 200 80", 6, MATE_IN_ONE},
  };
  for (const Case& c : cases) {
    resetSearchState();
    setup(c.fen);
    const Answer answer = searchToDepth(c.depth);
    if (c.expect == WINNING) {
      EXPECT_GT(answer.score, 300) << c.fen;
    } else if (c.expect == DRAW) {
      EXPECT_EQ(answer.score, 0) << c.fen;
    } else {
      EXPECT_EQ(answer.score, MATE_SCORE - 1) << c.fen;
      EXPECT_EQ(moveText(answer.move), "h1h8") << c.fen;
    }
  }

  // At the node itself: checkmate stays checkmate, every other position is a draw.
  struct Node {
    const char* fen;
    int height, expected;
  };
  const Node nodes[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3", 3, 3 - MATE_SCORE},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 99 3", 3, 3 - MATE_SCORE},
      {"4r1k1/8/8/8/8/8/8/R3K3 w - - 100 1", 2, 0},  // in check with a way out
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 1", 2, 0},    // stalemate
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 100 1", 1, 0},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 99 1", 1, 500},  // piece moves draw, pawn moves reset
  };
  for (const Node& n : nodes) {
    setup(n.fen);
    clearTranspositionTable(Table);
    for (int depth : {0, 1, 4}) {
      const int v = alphaBetaSearch(Thread, board, -32000, 32000, depth, at(n.height), NodeKind::PV);
      if (n.expected == 500) {
        EXPECT_GT(v, n.expected) << n.fen << " depth " << depth;
      } else {
        EXPECT_EQ(v, n.expected) << n.fen << " depth " << depth;
      }
    }
  }
}

// A mate read from the table counts from the node that reads it: the same
// entry read at another height, in the same search or a later one.
TEST_F(Search, MateScoresFromTheTableCountFromTheReadingNode) {
  struct Case {
    const char* fen;
    int mateAt;  // plies from the node to the mate: positive when the side to move mates
  };
  const Case cases[] = {
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1},   // Rh8 mates
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -2},  // Kb8 is forced, then Rh8 mates
  };
  const auto expected = [](int mateAt, int height) {
    return mateAt > 0 ? MATE_SCORE - (height + mateAt) : (height - mateAt) - MATE_SCORE;
  };
  for (const Case& c : cases) {
    setup(c.fen);
    clearTranspositionTable(Table);
    // Searched at a PV node, which prunes nothing, and read back where the table may answer.
    EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(6), NodeKind::PV), expected(c.mateAt, 6))
        << c.fen;
    for (int height : {1, 6, 9, 40}) {
      Thread.nodes = 0;
      EXPECT_EQ(alphaBetaSearch(Thread, board, -32000, 32000, 3, at(height), NodeKind::Cut),
                expected(c.mateAt, height))
          << c.fen << " read at height " << height;
      EXPECT_EQ(Thread.nodes, 1) << "the table answers at once";
    }
  }

  // A mate in three searched twice, the second time over the first one's table.
  setup("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
  const Answer first = searchToDepth(8);
  EXPECT_EQ(first.score, MATE_SCORE - 5);
  const Answer second = searchToDepth(8);
  EXPECT_EQ(second.score, first.score);
  EXPECT_EQ(second.move, first.move);
}

// A won ending played out move by move over one table: once a mate is seen it
// stays seen, and every announced distance is one move less than the last.
// Where the pruning hides the shortest mate from a search, a later one may
// find a shorter mate than the last announced less one, never a longer one.
TEST_F(Search, RookEndingAnnouncesAMateAndCountsItDown) {
  struct Case {
    const char* fen;
    int depth;
    bool exact;
  };
  const Case cases[] = {
      {"8/8/8/8/8/3k4/8/3KR3 w - - 0 1", 14, true},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 12, true},
      {"8/8/8/8/8/3k4/8/3KR3 w - - 0 1", 12, false},
  };
  for (const Case& c : cases) {
    resetSearchState();
    setup(c.fen);
    std::string line;
    int lastDistance = 0;
    bool mated = false;
    for (int ply = 0; ply < 100 && !mated; ply++) {
      const bool winner = board.sideToMove == WHITE;
      const Answer answer = searchToDepth(c.depth);
      ASSERT_NE(answer.move, 0) << c.fen << line;
      line += ' ';
      line += moveText(answer.move);
      if (winner) {
        if (lastDistance > 0) {
          ASSERT_GE(answer.score, MATE_BOUND)
              << c.fen << " depth " << c.depth << ": the mate is lost after" << line;
          if (c.exact) {
            EXPECT_EQ(mateDistance(answer.score), lastDistance - 1)
                << c.fen << " depth " << c.depth << " after" << line;
          } else {
            EXPECT_LT(mateDistance(answer.score), lastDistance)
                << c.fen << " depth " << c.depth << " after" << line;
          }
        }
        if (answer.score >= MATE_BOUND) lastDistance = mateDistance(answer.score);
        line += '(';
        line += std::to_string(answer.score);
        line += ')';
      }
      UndoRecord undo(board);
      applyMove(board, answer.move, undo);
      mated = !hasLegalMove(board);
    }
    EXPECT_TRUE(mated) << c.fen << line;
    EXPECT_TRUE(inCheck(board, board.sideToMove)) << "mate, not stalemate:" << line;
    EXPECT_EQ(lastDistance, 1) << line;
  }
}

// A search ages the table at whatever size it was given and keeps its entries.
TEST_F(Search, SearchKeepsTheTableAtTheSizeSet) {
  ASSERT_TRUE(resizeTranspositionTable(Table, 1));
  setup(QUEEN_UP);
  const Answer first = searchToDepth(4);
  EXPECT_EQ(Table.numBuckets, 32768u);
  EXPECT_EQ(Table.generation, 1);
  EXPECT_GT(Table.used, 0u);
  const std::uint64_t used = Table.used;
  const Answer second = searchToDepth(4);
  EXPECT_EQ(Table.numBuckets, 32768u);
  EXPECT_EQ(Table.generation, 2);
  EXPECT_GE(Table.used, used);
  EXPECT_EQ(second.move, first.move);
  ASSERT_TRUE(resizeTranspositionTable(Table, TABLE_DEFAULT_MIB));
  EXPECT_EQ(Table.keySize, TABLE_KEY_SIZE);
}

// The helpers' nodes are in the info lines and in the total: the last line's
// count is the main thread's own (it stops right after printing) plus theirs.
// The table starts empty, so every fill counted is this search's.
TEST_F(Search, HelperNodesCountInTheInfoLinesAndTheTotal) {
  destroyPawnTable(Thread.pawnTable);
  ASSERT_TRUE(setSearchThreadCount(4));
  Request.depthLimited = 1;
  Request.depthLimit = 11;
  Request.startTime = getRealTime();
  testing::internal::CaptureStdout();
  const Move move = getBestMove(Request);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::int64_t total = lastSearchNodes();
  ASSERT_TRUE(setSearchThreadCount(1));
  EXPECT_NE(move, 0);
  const std::size_t at = out.rfind(" nodes ");
  ASSERT_NE(at, std::string::npos) << out;
  const long long printed = std::atoll(out.c_str() + at + 7);
  EXPECT_GT(printed, Thread.nodes) << out;
  EXPECT_GE(total, printed);
  // Their table fills too, added to the table's count when the search ends.
  EXPECT_GT(Table.used, Thread.tableFills);
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

namespace {

// A captured search's lines without their clock readings, and how many of
// them were progress lines (the root move, a bound, or the counts alone),
// which are left out.
struct PrintedLines {
  std::string lines;
  int currentMoves = 0, bounds = 0, counts = 0;
};

PrintedLines printedLines(const std::string& out) {
  PrintedLines printed;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    if (line.find(" currmove ") != std::string::npos) {
      printed.currentMoves++;
    } else if (line.find("bound ") != std::string::npos) {
      printed.bounds++;
    } else if (line.find(" score ") == std::string::npos) {
      printed.counts++;
    } else {
      printed.lines += std::regex_replace(line, std::regex(" (time|nps) [0-9]+"), "") + "\n";
    }
  }
  return printed;
}

}  // namespace

// The progress lines change nothing the search finds. The clock starts a
// second early, so that they come from the first node on.
TEST_F(Search, ProgressLinesChangeNothing) {
  // Windows that fail through to the full one, high and low: a bound line each.
  struct Case {
    const char* fen;
    const char* bound;
  };
  const Case cases[] = {{QUEEN_UP, " lowerbound "},
                        {"rnbqkbnr/pppppppp/8/8/8/8/8/4K3 w kq - 0 1", " upperbound "}};
  for (const Case& c : cases) {
    auto windows = [&](bool progress) {
      Request.progress = progress;
      Request.startTime = getRealTime() - 1000;
      beginSearch(Thread, Request);
      testing::internal::CaptureStdout();
      const Iteration iteration = iterate(c.fen, 5, 20, {});
      return std::pair{iteration, testing::internal::GetCapturedStdout()};
    };
    const auto [quiet, quietOut] = windows(false);
    const auto [told, toldOut] = windows(true);
    EXPECT_EQ(told.score, quiet.score) << c.fen;
    EXPECT_EQ(told.nodes, quiet.nodes) << c.fen;
    EXPECT_EQ(told.order, quiet.order) << c.fen;
    EXPECT_EQ(quietOut, "");
    EXPECT_EQ(printedLines(toldOut).bounds, 4) << toldOut;
    EXPECT_NE(toldOut.find(c.bound), std::string::npos) << toldOut;
  }

  // A whole search of two lines: the root moves it starts.
  destroyPawnTable(Thread.pawnTable);
  auto run = [&](bool progress) {
    resetSearchState();
    position("position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
    Request.depthLimited = 1;
    Request.depthLimit = 8;
    Request.lineCount = 2;
    Request.progress = progress;
    Request.startTime = getRealTime() - 1000;
    testing::internal::CaptureStdout();
    (void)getBestMove(Request);
    return printedLines(testing::internal::GetCapturedStdout());
  };
  const PrintedLines quiet = run(false);
  const PrintedLines told = run(true);
  Request.lineCount = 1;
  Request.progress = false;
  EXPECT_EQ(quiet.currentMoves + quiet.bounds + quiet.counts, 0);
  EXPECT_GT(told.currentMoves, 0);
  EXPECT_EQ(told.lines, quiet.lines);
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

// What another module reads after the search: the last iteration's lines, best
// first, as printed, the first of them the answer.
TEST_F(Search, TheLastIterationsLinesAreReadable) {
  destroyPawnTable(Thread.pawnTable);
  position("position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
  Request.depthLimited = 1;
  Request.depthLimit = 7;
  Request.lineCount = 3;
  Request.startTime = getRealTime();
  testing::internal::CaptureStdout();
  const Move move = getBestMove(Request);
  const std::string out = testing::internal::GetCapturedStdout();
  Request.lineCount = 1;
  const SearchRoot& result = lastSearchResult();
  EXPECT_EQ(result.depth, 7);
  ASSERT_EQ(result.lineCount, 3);
  ASSERT_NE(findLine(result, 0), nullptr);
  EXPECT_EQ(findLine(result, 0)->move, move);
  EXPECT_EQ(findLine(result, 0)->pv.moves[1], Request.ponderMove);
  for (int k = 0; k < 3; k++) {
    const RootMove* line = findLine(result, k);
    ASSERT_NE(line, nullptr) << k;
    EXPECT_EQ(line, &result.moves[k]) << "the lines come first, best first";
    EXPECT_EQ(line->pv.moves[0], line->move);
    if (k > 0) {
      EXPECT_LE(lineScore(result, k), lineScore(result, k - 1));
    }
    std::string text = "info depth 7 .* multipv " + std::to_string(k + 1) + " score cp " +
                       std::to_string(lineScore(result, k)) + " .* pv";
    for (int i = 0; i < line->pv.length; i++) {
      char word[6];
      moveToString(word, line->pv.moves[i], Request.board);
      text += std::string(" ") + word;
    }
    EXPECT_TRUE(std::regex_search(out, std::regex(text + "\n"))) << text << "\n" << out;
  }
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}

// Node limits that fall anywhere in an iteration, after none, some or all
// of its lines but the last: the answer is the last finished iteration's, the
// lines it printed last, whatever the iteration cut short had found.
TEST_F(Search, ACutIterationLeavesTheLastFinishedLines) {
  destroyPawnTable(Thread.pawnTable);
  position("position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6");
  Request.lineCount = 3;
  for (std::int64_t nodes = 20000; nodes <= 400000; nodes += 19000) {
    Request.nodeLimit = nodes;
    Request.startTime = getRealTime();
    testing::internal::CaptureStdout();
    const Move move = getBestMove(Request);
    const std::string out = testing::internal::GetCapturedStdout();
    // The pv of each line of the last depth printed.
    std::vector<std::string> printed;
    std::istringstream text(out);
    int lastDepth = 0;
    for (std::string line; std::getline(text, line);) {
      const int depth = std::stoi(line.substr(std::strlen("info depth ")));
      if (depth != lastDepth) printed.clear();
      lastDepth = depth;
      printed.push_back(line.substr(line.find(" pv ") + 4));
    }
    const SearchRoot& result = lastSearchResult();
    EXPECT_EQ(result.depth, lastDepth) << nodes;
    ASSERT_EQ(printed.size(), 3u) << nodes << "\n" << out;
    for (int k = 0; k < 3; k++) {
      const RootMove* line = findLine(result, k);
      ASSERT_NE(line, nullptr) << nodes;
      std::string moves;
      for (int i = 0; i < line->pv.length; i++) {
        if (i > 0) moves += ' ';
        moves += moveText(line->pv.moves[i], board);
      }
      EXPECT_EQ(moves, printed[k]) << nodes << ", line " << k + 1;
    }
    EXPECT_EQ(move, findLine(result, 0)->move) << nodes;
  }
  Request.nodeLimit = 0;
  Request.lineCount = 1;
  ASSERT_TRUE(initializePawnTable(Thread.pawnTable));
}
