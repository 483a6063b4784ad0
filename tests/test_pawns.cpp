/*
 * Checks the pawn-structure evaluation and the table that keeps its opening and endgame figures.
 * The fixture's pawnScore calls evaluatePawns with no table involved, while evaluateBoard goes
 * through the table. The tests compare the two routes, plant an entry to see that it is used, and
 * let two structures compete for one slot. Each test gets its own table, so entries do not carry
 * over between tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/eval/evaluate.h"
#include "src/eval/pawntable.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/search/transposition.h"

namespace {

// Expected figures are from White's side: the lone black pawn on a2 counts -60 and -70.
struct PawnCase {
  const char* name;
  const char* fen;
  int opening;
  int endgame;
};

// Kings stand where they touch no pawn term; only the pawns count.
const PawnCase PAWN_CASES[] = {
    {"start position", START_FEN, 0, 0},
    {"lone passed isolated e4", "k7/8/8/8/4P3/8/8/K7 w - - 0 1", 13, 6},
    {"doubled e2 e3 penalised once each", "k7/8/8/8/8/4P3/4P3/K7 w - - 0 1", 0, -16},
    {"connected d2 e2 e3", "k7/8/8/8/8/4P3/3PP3/K7 w - - 0 1", 32, 28},
    {"a2 b5 neither isolated nor connected", "k7/8/8/1P6/8/8/P7/K7 w - - 0 1", 49, 56},
    {"lone black pawn a2", "k7/8/8/8/8/8/p7/7K w - - 0 1", -60, -70},
    {"no pawns", "k7/8/8/8/8/8/8/K7 w - - 0 1", 0, 0},
};

class PawnEvaluation : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on with a table that
  // failed to initialize.
  void SetUp() override { ASSERT_TRUE(initializePawnTable(table)); }
  void TearDown() override { destroyPawnTable(table); }

  // Both sums start at 0, so the result is the pawns' share alone. The position stays in board,
  // which TableHitEqualsTheComputedScore uses afterwards.
  std::pair<int, int> pawnScore(const char* fen) {
    initializeBoard(board, fen);
    int opening = 0;
    int endgame = 0;
    evaluatePawns(opening, endgame, board);
    return {opening, endgame};
  }

  Board board{};
  PawnTable table{};
};

TEST_F(PawnEvaluation, StructureFigures) {
  for (const PawnCase& c : PAWN_CASES) {
    EXPECT_EQ(pawnScore(c.fen), std::make_pair(c.opening, c.endgame)) << c.name;
  }
}

TEST_F(PawnEvaluation, AddsToTheAccumulators) {
  initializeBoard(board, "k7/8/8/8/4P3/8/8/K7 w - - 0 1");
  // Starting away from 0 tells adding from assigning: the e4 pawn's 13 and 6 must give 113 and
  // -94.
  int opening = 100;
  int endgame = -100;
  evaluatePawns(opening, endgame, board);
  EXPECT_EQ(opening, 113);
  EXPECT_EQ(endgame, -94);
}

TEST_F(PawnEvaluation, ConnectedBonusTableIsMirroredForBlack) {
  EXPECT_EQ(PawnConnected[BLACK][11], 55);  // d2
  EXPECT_EQ(PawnConnected[BLACK][22], 12);  // g3
  EXPECT_EQ(PawnConnected[WHITE][46], 12);  // g6
  EXPECT_EQ(PawnConnected[WHITE][41], 21);  // b6
  // s ^ 56 flips the rank and keeps the file: g3 is 22 and becomes 46, g6, which is why both read
  // 12 above.
  for (int s = 0; s < 64; s++) EXPECT_EQ(PawnConnected[BLACK][s], PawnConnected[WHITE][s ^ 56]) << s;
}

// A structure and its colour-flipped mirror score exactly opposite.
TEST_F(PawnEvaluation, MirroredStructuresScoreOpposite) {
  const std::pair<const char*, const char*> pairs[] = {
      {"k7/pp3p1p/2p3p1/3pP3/3P4/2P5/PP3PPP/K7 w - - 0 1",
       "k7/pp3ppp/2p5/3p4/3Pp3/2P3P1/PP3P1P/K7 w - - 0 1"},
      {"k7/8/8/8/4P3/8/8/K7 w - - 0 1", "k7/8/8/4p3/8/8/8/K7 w - - 0 1"},
      {"k7/8/6P1/8/8/4P3/3PP3/K7 w - - 0 1", "k7/3pp3/4p3/8/8/6p1/8/K7 w - - 0 1"},
  };
  for (const auto& [fen, mirror] : pairs) {
    const auto [o, e] = pawnScore(fen);
    const auto [mo, me] = pawnScore(mirror);
    EXPECT_EQ(mo, -o) << fen;
    EXPECT_EQ(me, -e) << fen;
  }
}

TEST_F(PawnEvaluation, TableHitEqualsTheComputedScore) {
  for (const PawnCase& c : PAWN_CASES) {
    const auto [opening, endgame] = pawnScore(c.fen);
    // The pawn figures in the entry must match the direct ones; the second call then finds that
    // entry and has to reach the same total.
    const int first = evaluateBoard(board, table);
    const PawnEntry* entry = getPawnEntry(table, board.pawnHash);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->opening, opening) << c.name;
    EXPECT_EQ(entry->endgame, endgame) << c.name;
    EXPECT_EQ(evaluateBoard(board, table), first) << c.name;
  }
}

// The driver must take the table's word for the pawns: a planted entry shows
// up in the score, so the probe comes before any pawn computation.
TEST_F(PawnEvaluation, DriverReadsTheTableBeforeComputing) {
  initializeBoard(board, "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");  // phase 24: endgame only
  const int honest = evaluateBoard(board, table);
  // This replaces the entry the first call left. The pawns stand as in the start position, which
  // scores 0 in both phases, so the planted 256 is the whole difference.
  storePawnEntry(table, board.pawnHash, 0, 256);
  EXPECT_EQ(evaluateBoard(board, table), honest + 256);
}

TEST_F(PawnEvaluation, EmptyPawnSetReadsTheNeverWrittenSlot) {
  initializeBoard(board, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  ASSERT_EQ(board.pawnHash, 0u);
  // No evaluation has run on this table, yet key 0 already finds an entry, and its zeros are the
  // right figures for a board without pawns.
  const PawnEntry* entry = getPawnEntry(table, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->opening, 0);
  EXPECT_EQ(entry->endgame, 0);
  EXPECT_EQ(pawnScore("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), std::make_pair(0, 0));
}

// Two real structures whose keys share the top 16 bits.
TEST_F(PawnEvaluation, StructuresSharingASlotEvictEachOther) {
  std::map<unsigned, std::string> seen;
  std::string first;
  std::string second;
  // One white pawn on a and one black pawn on a higher square b give 48 * 47 / 2 = 1128
  // structures. Spread at random over 65536 slots, they would collide about ten times; the first
  // collision ends both loops.
  for (int a = 8; a < 56 && second.empty(); a++) {
    for (int b = a + 1; b < 56 && second.empty(); b++) {
      char placement[64];
      for (int s = 0; s < 64; s++) placement[s] = '.';
      placement[a] = 'P';
      placement[b] = 'p';
      // Kings on e1 and e8 lie outside the pawns' range of 8 to 55, so they never overwrite a
      // pawn.
      placement[4] = 'K';
      placement[60] = 'k';
      std::string fen;
      // FEN lists rank 8 first and writes runs of empty squares as digits: a lone white pawn on
      // the c-file gives 2P5.
      for (int rank = 7; rank >= 0; rank--) {
        int gap = 0;
        for (int file = 0; file < 8; file++) {
          char c = placement[rank * 8 + file];
          if (c == '.') {
            gap++;
            continue;
          }
          if (gap) fen += static_cast<char>('0' + gap);
          gap = 0;
          fen += c;
        }
        if (gap) fen += static_cast<char>('0' + gap);
        if (rank) fen += '/';
      }
      fen += " w - - 0 1";
      initializeBoard(board, fen);
      const unsigned slot = static_cast<unsigned>(board.pawnHash >> 48);
      // emplace keeps the FEN already stored for a slot, so on a repeat it->second is the earlier
      // structure.
      auto [it, inserted] = seen.emplace(slot, fen);
      if (!inserted) {
        first = it->second;
        second = fen;
      }
    }
  }
  ASSERT_FALSE(second.empty()) << "no two structures share a slot";

  Board other{};
  initializeBoard(board, first);
  initializeBoard(other, second);
  ASSERT_NE(board.pawnHash, other.pawnHash);
  ASSERT_EQ(board.pawnHash >> 48, other.pawnHash >> 48);

  // The reference scores come from a separate table, so the fixture's table is still untouched
  // when the sequence below starts.
  PawnTable fresh{};
  ASSERT_TRUE(initializePawnTable(fresh));
  const int firstScore = evaluateBoard(board, fresh);
  const int secondScore = evaluateBoard(other, fresh);
  destroyPawnTable(fresh);

  EXPECT_EQ(evaluateBoard(board, table), firstScore);
  ASSERT_NE(getPawnEntry(table, board.pawnHash), nullptr);
  // The slot is occupied by the first structure, so this miss depends on comparing more of the key
  // than the slot bits.
  EXPECT_EQ(getPawnEntry(table, other.pawnHash), nullptr);
  EXPECT_EQ(evaluateBoard(other, table), secondScore);
  EXPECT_EQ(getPawnEntry(table, board.pawnHash), nullptr);
  ASSERT_NE(getPawnEntry(table, other.pawnHash), nullptr);
  EXPECT_EQ(evaluateBoard(board, table), firstScore);
  EXPECT_NE(getPawnEntry(table, board.pawnHash), nullptr);
}

}  // namespace
