#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "src/eval/evaluate.h"
#include "src/eval/pawntable.h"
#include "src/rules/bitutils.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/magics.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "src/search/transposition.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"
#include "tests/program.h"

namespace {

class Evaluation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initializePawnTable(table)); }
  void TearDown() override { destroyPawnTable(table); }

  int evaluate(const char* fen) {
    initializeBoard(board, fen);
    return evaluateBoard(board, table);
  }
  EvalTrace traced(const char* fen) {
    initializeBoard(board, fen);
    EvalTrace trace;
    const int score = evaluateBoardTraced(board, table, trace);
    EXPECT_EQ(score, evaluateBoard(board, table)) << fen;
    return trace;
  }

  Board board{};
  PawnTable table{};
};

struct ScoreCase {
  const char* name;
  const char* fen;
  int score;
};

const ScoreCase SCORE_CASES[] = {
    {"start, white to move", START_FEN, 5},
    {"start, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 5},
    {"bishop pair against bare king", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 762},
    {"rook against bare king, white to move", "4k3/8/8/8/8/8/8/4KR2 w - - 0 1", 572},
    {"rook against bare king, black to move", "4k3/8/8/8/8/8/8/4KR2 b - - 0 1", -558},
    {"bishop against knight", "4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", 34},
    {"attack with queen and rook", "6k1/5ppp/8/6NQ/8/3B4/5PPP/4R1K1 w - - 0 1", 2399},
    {"attack with queen, no rook", "6k1/5ppp/8/6NQ/8/3B4/5PPP/6K1 w - - 0 1", 1790},
    {"attack with minor pieces only", "6k1/5ppp/5N2/6N1/8/3B4/5PPP/6K1 w - - 0 1", 1080},
};

TEST_F(Evaluation, ScoreFigures) {
  for (const ScoreCase& c : SCORE_CASES) EXPECT_EQ(evaluate(c.fen), c.score) << c.name;
}

TEST_F(Evaluation, DrawnMaterialScoresZeroForEitherSide) {
  const char* drawn[] = {
      "4k3/8/8/8/8/8/8/4K3",  "4k3/8/8/8/8/8/8/4KN2",  "4k3/8/8/8/8/8/8/4KB2",  "4kb2/8/8/8/8/8/8/4K3",
      "4kn2/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/3NKN2", "3nkn2/8/8/8/8/8/8/4K3",
  };
  for (const char* placement : drawn) {
    for (const char* side : {" w - - 0 1", " b - - 0 1"}) {
      const std::string fen = std::string(placement) + side;
      EXPECT_EQ(evaluate(fen.c_str()), 0) << fen;
      EXPECT_TRUE(traced(fen.c_str()).drawnMaterial) << fen;
    }
  }
  // Enough to be played on: evaluated normally.
  const char* live[] = {
      "4k3/8/8/8/8/8/8/4KBB1 w - - 0 1",   // two bishops
      "4k3/8/8/8/8/8/8/3NKB2 w - - 0 1",   // knight and bishop
      "4kn2/8/8/8/8/8/8/4KB2 w - - 0 1",   // one minor each
      "4k3/8/8/8/8/8/8/2NNKN2 w - - 0 1",  // three knights
      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",   // a pawn
  };
  for (const char* fen : live) {
    EXPECT_NE(evaluate(fen), 0) << fen;
    EXPECT_FALSE(traced(fen).drawnMaterial) << fen;
  }
}

// One term of one side, as the trace records it.
TEST_F(Evaluation, PieceTerms) {
  struct Case {
    const char* name;
    const char* fen;
    int colour;
    EvalTerm term;
    int opening;
    int endgame;
  };
  const Case cases[] = {
      {"bishop with pawns on both wings", "4k3/8/8/8/8/8/2P2P2/2B1K3 w - - 0 1", WHITE, TERM_BISHOPS, 13, 36},
      {"e-pawn is on neither wing", "4k3/8/8/8/8/8/2P1P3/2B1K3 w - - 0 1", WHITE, TERM_BISHOPS, 0, 0},
      {"bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", WHITE, TERM_BISHOPS, 46, 64},
      {"two bishops on dark squares", "4k3/8/8/8/8/4B3/8/2B1K3 w - - 0 1", WHITE, TERM_BISHOPS, 0, 0},
      {"defended knight outpost", "4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", WHITE, TERM_OUTPOSTS, 40, 20},
      {"undefended knight outpost", "4k3/8/8/3N4/8/8/4P3/4K3 w - - 0 1", WHITE, TERM_OUTPOSTS, 20, 10},
      {"an enemy pawn can chase it", "4k3/2p5/8/3N4/4P3/8/8/4K3 w - - 0 1", WHITE, TERM_OUTPOSTS, 0, 0},
      {"third rank is no outpost", "4k3/8/8/8/4P3/3N4/8/4K3 w - - 0 1", WHITE, TERM_OUTPOSTS, 0, 0},
      {"black knight outpost", "4k3/8/8/4p3/3n4/8/8/4K3 b - - 0 1", BLACK, TERM_OUTPOSTS, 40, 20},
      {"defended bishop outpost", "4k3/8/8/3B4/4P3/8/8/4K3 w - - 0 1", WHITE, TERM_OUTPOSTS, 30, 5},
      {"rook on a half-open file", "4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1", WHITE, TERM_ROOKS, 12, 12},
      {"rook behind its own pawn", "4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", WHITE, TERM_ROOKS, 0, 0},
      {"rook on the seventh, open file", "4k3/R7/8/8/8/8/8/6K1 w - - 0 1", WHITE, TERM_ROOKS, 45, 35},
      {"black rook on the second", "6k1/8/8/8/8/8/r7/4K3 b - - 0 1", BLACK, TERM_ROOKS, 45, 35},
      // d4 knight: c6 and e6 are hit by the d7 pawn, e2 holds a pawn stopped by a black knight.
      {"mobility area", "4k3/3p4/8/8/3N4/4n3/4P3/8 w - - 0 1", WHITE, TERM_MOBILITY, 18, 21},
      {"a pawn stopped by its own king still counts", "4k3/3p4/8/8/3N4/4K3/4P3/8 w - - 0 1", WHITE,
       TERM_MOBILITY, 26, 28},
      // a1 sees through a2 (10 squares, the king's left out: 23/43), a2 down to a1 (14: 27/48).
      {"rooks see through each other", "4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", WHITE, TERM_MOBILITY, 50, 91},
  };
  for (const Case& c : cases) {
    const EvalTrace trace = traced(c.fen);
    EXPECT_EQ(trace.side[c.colour][c.term][0], c.opening) << c.name;
    EXPECT_EQ(trace.side[c.colour][c.term][1], c.endgame) << c.name;
  }
}

TEST_F(Evaluation, KingSafetyScalesAndCapsTheUnits) {
  struct Case {
    const char* name;
    const char* fen;
    int penalty;
  };
  const Case cases[] = {
      {"28 units", "6k1/5ppp/8/6NQ/8/3B4/5PPP/4R1K1 w - - 0 1", 122},
      {"28 units, no rook: 22", "6k1/5ppp/8/6NQ/8/3B4/5PPP/6K1 w - - 0 1", 82},
      {"12 units, no queen nor rook: 4", "6k1/5ppp/5N2/6N1/8/3B4/5PPP/6K1 w - - 0 1", 3},
      {"two queens are only two attackers", "8/8/8/4k3/8/3Q1Q2/8/K7 b - - 0 1", 0},
      {"far beyond 99 units", "8/3Q1Q2/8/R3k3/8/3Q1Q2/8/K7 b - - 0 1", 500},
  };
  for (const Case& c : cases) {
    const EvalTrace trace = traced(c.fen);
    EXPECT_EQ(trace.side[BLACK][TERM_KING_SAFETY][0], -c.penalty) << c.name;
    EXPECT_EQ(trace.side[BLACK][TERM_KING_SAFETY][1], -c.penalty) << c.name;
    EXPECT_EQ(trace.side[WHITE][TERM_KING_SAFETY][0], 0) << c.name;
  }
}

TEST_F(Evaluation, CastlingBonus) {
  const char* fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kq - 0 1";
  EvalTrace trace = traced(fen);
  EXPECT_EQ(trace.side[WHITE][TERM_CASTLING][0], 10);
  EXPECT_EQ(trace.side[BLACK][TERM_CASTLING][1], 10);

  initializeBoard(board, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1");
  EXPECT_EQ(evaluateBoardTraced(board, table, trace), evaluateBoard(board, table));
  EXPECT_EQ(trace.side[WHITE][TERM_CASTLING][0], 0);
  board.castled[WHITE] = 1;
  EXPECT_EQ(evaluateBoardTraced(board, table, trace), evaluateBoard(board, table));
  EXPECT_EQ(trace.side[WHITE][TERM_CASTLING][0], 25);
  EXPECT_EQ(trace.side[WHITE][TERM_CASTLING][1], 25);
  EXPECT_EQ(trace.side[BLACK][TERM_CASTLING][0], 0);
}

TEST_F(Evaluation, PhaseIsRoundedAndNotClamped) {
  EXPECT_EQ(scalePhase(0), 0);
  EXPECT_EQ(scalePhase(1), 11);
  EXPECT_EQ(scalePhase(12), 128);
  EXPECT_EQ(scalePhase(23), 245);
  EXPECT_EQ(scalePhase(24), 256);
  EXPECT_EQ(scalePhase(-4), -42);  // truncated toward zero, not floored

  struct Case {
    const char* fen;
    int phase;
    int scaled;
  };
  const Case cases[] = {
      {START_FEN, 0, 0},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 11},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1", 23, 245},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 24, 256},
      {"rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -4, -42},
  };
  for (const Case& c : cases) {
    const EvalTrace trace = traced(c.fen);
    EXPECT_EQ(trace.phase, c.phase) << c.fen;
    EXPECT_EQ(trace.scaledPhase, c.scaled) << c.fen;
  }
  // With every pawn and piece but the extra queen cancelling, the blend of a
  // negative phase shows: the opening total is weighted by 298, the endgame's by -42.
  const EvalTrace extra = traced("rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(evaluateBoard(board, table), (extra.opening * 298 - extra.endgame * 42) / 256);
}

// Every count that indexes a weight table stays inside it, on any board: the
// attack sets can never hold more squares than the tables have entries for.
// A piece's mobility is the count of its squares in the mobility area, read
// from its table: the fullest counts a knight, bishop and rook can reach, and
// one with the own king's square left out.
TEST_F(Evaluation, MobilityReadsTheCountOfReachableSquares) {
  struct Case {
    const char* fen;
    int opening, endgame;
  };
  const Case cases[] = {
      {"k7/7p/8/8/3N4/8/8/7K w - - 0 1", 42, 36},  // knight d4: 8 squares
      {"k7/7p/8/8/3B4/8/8/7K w - - 0 1", 38, 38},  // bishop d4: 13
      {"k7/7p/8/8/3R4/8/8/7K w - - 0 1", 27, 48},  // rook d4: 14
      {"k7/7p/8/8/8/8/8/R3K3 w - - 0 1", 23, 43},  // rook a1: 10, not e1
  };
  for (const Case& c : cases) {
    initializeBoard(board, c.fen);
    EvalTrace trace;
    (void)evaluateBoardTraced(board, table, trace);
    EXPECT_EQ(trace.total[TERM_MOBILITY][0], c.opening) << c.fen;
    EXPECT_EQ(trace.total[TERM_MOBILITY][1], c.endgame) << c.fen;
  }
}

// Boards no game reaches, set up from text: every table read stays in bounds
// (run under the sanitizers) and both variants agree.
TEST_F(Evaluation, OddBoardsStayInBounds) {
  const char* odd[] = {
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "8/8/8/8/8/8/8/R7 b - - 0 1",
      "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w KQkq - 0 1",
      "PPPPPPPP/8/8/4k3/8/8/8/pppp3K w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQkQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK b - - 0 1",
      "qqqqqqqq/rrrrrrrr/bbbbbbbb/nnnnnnnn/NNNNNNNN/BBBBBBBB/RRRRRRRR/QQQQKQQk w - - 0 1",
  };
  for (const char* fen : odd) {
    const EvalTrace trace = traced(fen);
    EXPECT_FALSE(trace.drawnMaterial && evaluate(fen) != 0) << fen;
  }
  const EvalTrace queens = traced(odd[4]);
  EXPECT_EQ(queens.phase, 24 - 4 * 62);
  EXPECT_EQ(queens.side[BLACK][TERM_KING_SAFETY][0], -500);
}

// --- colour symmetry over positions reached by random legal play ---

// The colour-flipped mirror image of a FEN: ranks in reverse order, colours
// and the side to move swapped, castling letters and en passant mirrored.
std::string mirroredFen(const std::string& fen) {
  std::istringstream fields(fen);
  std::string placement, side, castling, enPassant;
  fields >> placement >> side >> castling >> enPassant;
  std::vector<std::string> ranks;
  std::istringstream rankText(placement);
  for (std::string rank; std::getline(rankText, rank, '/');) ranks.push_back(rank);
  std::string mirrored;
  for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank) {
    if (!mirrored.empty()) mirrored += '/';
    mirrored += *rank;
  }
  const auto swapCase = [](std::string text) {
    for (char& c : text) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    return text;
  };
  std::string rights = swapCase(castling);
  std::sort(rights.begin(), rights.end(), [](char a, char b) {
    return std::string_view("KQkq-").find(a) < std::string_view("KQkq-").find(b);
  });
  if (enPassant != "-") enPassant[1] = static_cast<char>('1' + '8' - enPassant[1]);
  return swapCase(mirrored) + (side == "w" ? " b " : " w ") + rights + " " + enPassant + " 0 1";
}

TEST_F(Evaluation, ColourMirrorScoresTheSame) {
  const char* starts[] = {
      START_FEN,
      KIWIPETE,
      "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 1",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
      CASTLING_CORNERS_BLACK,
      "rnbqkbnr/pppqpppp/8/8/8/8/PPPQPPPP/RNBQKBNR w KQkq - 0 1",  // phase below 0
  };
  std::mt19937 random(20240611);
  auto mirror = std::make_unique<Board>();
  auto copy = std::make_unique<Board>();
  int positions = 0;

  for (const char* start : starts) {
    for (int game = 0; game < 8; game++) {
      initializeBoard(board, start);
      for (int ply = 0; ply < 120; ply++) {
        const std::string mirrorFen = mirroredFen(boardToFen(board));
        initializeBoard(*mirror, mirrorFen);
        mirror->castled = {board.castled[BLACK], board.castled[WHITE]};
        initializeBoard(*copy, boardToFen(board));
        copy->castled = board.castled;
        // The incremental sums the evaluation reads match a fresh setup.
        ASSERT_EQ(board.openingScore, copy->openingScore) << boardToFen(board);
        ASSERT_EQ(board.endgameScore, copy->endgameScore) << boardToFen(board);
        ASSERT_EQ(board.pawnHash, copy->pawnHash) << boardToFen(board);

        EvalTrace trace;
        EvalTrace mirrored;
        const int score = evaluateBoardTraced(board, table, trace);
        ASSERT_EQ(evaluateBoard(board, table), score) << boardToFen(board);
        ASSERT_EQ(evaluateBoardTraced(*mirror, table, mirrored), score)
            << boardToFen(board) << " mirrored " << mirrorFen;
        if (!trace.drawnMaterial) {
          int opening = 0;
          int endgame = 0;
          for (int term = 0; term < TERM_COUNT; term++) {
            ASSERT_EQ(mirrored.total[term][0], -trace.total[term][0]) << "term " << term << " " << mirrorFen;
            ASSERT_EQ(mirrored.total[term][1], -trace.total[term][1]) << "term " << term << " " << mirrorFen;
            opening += trace.total[term][0];
            endgame += trace.total[term][1];
          }
          // The terms shown by the eval command add up to the blended score.
          ASSERT_EQ(opening, trace.opening);
          ASSERT_EQ(endgame, trace.endgame);
          ASSERT_EQ(mirrored.scaledPhase, trace.scaledPhase);
        }
        positions++;

        Move legal[MAX_MOVES];
        int legalCount = 0;
        genLegalMoves(board, legal, legalCount);
        if (legalCount == 0) break;
        UndoRecord undo(board);
        applyMove(board, legal[random() % legalCount], undo);
      }
    }
  }
  EXPECT_GT(positions, 2000);
}

// The cache keeps only what the placement decides: every use must give the
// score computed afresh, for either side to move, any rights and castled
// flags, on a hit as on a miss.
TEST_F(Evaluation, CachedScoreIsTheComputedOne) {
  const char* starts[] = {START_FEN,        KIWIPETE,         CASTLING_CORNERS,
                          PERFT_POSITION_3, PERFT_POSITION_4, "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1"};
  std::mt19937 random(20250301);
  auto cache = std::make_unique<EvalCache>();
  int hits = 0;
  for (const char* start : starts) {
    for (int game = 0; game < 6; game++) {
      initializeBoard(board, start);
      for (int ply = 0; ply < 100; ply++) {
        const EvalEntry& slot = evalCacheSlot(*cache, board.positionHash);
        hits += slot.key == board.positionHash;
        ASSERT_EQ(evaluateBoard(board, table, *cache), evaluateBoard(board, table)) << boardToFen(board);
        // The same placement, so the same entry, with the other side to move
        // and with other castling terms.
        const BoardState state = board;
        const std::array<int, 2> castled = board.castled;
        board.sideToMove = !board.sideToMove;
        ASSERT_EQ(evaluateBoard(board, table, *cache), evaluateBoard(board, table)) << boardToFen(board);
        board.castled = {!castled[WHITE], castled[BLACK]};
        board.castlingRights = static_cast<std::uint8_t>(random() % 16);
        ASSERT_EQ(evaluateBoard(board, table, *cache), evaluateBoard(board, table)) << boardToFen(board);
        static_cast<BoardState&>(board) = state;
        board.castled = castled;

        Move legal[MAX_MOVES];
        int legalCount = 0;
        genLegalMoves(board, legal, legalCount);
        if (legalCount == 0) break;
        UndoRecord undo(board);
        applyMove(board, legal[random() % legalCount], undo);
      }
    }
  }
  // Games from one start meet its first positions again.
  EXPECT_GT(hits, 0);
}

// --- the eval command, end to end ---

// The eval entry of the built program; arguments go through the shell, so
// quoted FENs arrive as one argument.
ProgramRun runEval(const std::string& arguments) {
  return runProgram("/bin/sh", {"-c", std::string("exec '") + VARNOCK_BINARY + "' eval " + arguments}, "");
}

std::string lastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(EvalCommand, PrintsTheTermsThenTheScore) {
  struct Case {
    const char* arguments;
    const char* last;
  };
  const Case cases[] = {
      {"'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'", "Evaluation: 5"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Evaluation: 5"},
      {"6k1/5ppp/8/6NQ/8/3B4/5PPP/4R1K1 w - - 0 1", "Evaluation: 2399"},
      {"'4k3/8/8/8/8/8/8/4KR2 b - - 0 1'", "Evaluation: -558"},
      {"4k3/8/8/8/8/8/8/3NKN2 b - - 0 1", "Evaluation: 0"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runEval(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    EXPECT_EQ(run.err, "") << c.arguments;
    EXPECT_EQ(lastLine(run.out), c.last) << c.arguments;
  }
  const ProgramRun run = runEval("6k1/5ppp/8/6NQ/8/3B4/5PPP/4R1K1 w - - 0 1");
  for (const char* term : {"Material", "Pawn structure", "Mobility", "Outposts", "Bishops", "Rooks",
                           "Castling", "King safety", "Tempo", "Phase"})
    EXPECT_NE(run.out.find(term), std::string::npos) << term;
  EXPECT_NE(run.out.find("-122"), std::string::npos) << run.out;
}

TEST(EvalCommand, RejectsAnUnusableFen) {
  const char* bad[] = {
      "'   '", "hello",
      "'8/8/8/8/8/8/8/8 w - - 0 1'",        // no kings
      "'4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1'",  // the side not to move is in check
  };
  for (const char* arguments : bad) {
    const ProgramRun run = runEval(arguments);
    EXPECT_NE(run.status, 0) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments << ": " << run.err;
  }
}

}  // namespace
