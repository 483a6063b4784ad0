#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/rules/board.h"
#include "src/rules/magics.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"

namespace {

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> castles(const Board& board) {
  std::vector<std::string> texts;
  for (Move move : allMoves(board))
    if (moveKind(move) == MOVE_CASTLE) texts.push_back(moveText(move));
  return texts;
}

bool isNonQuiet(const Board& board, Move move) {
  const int kind = moveKind(move);
  if (kind == MOVE_ENPASSANT || kind == MOVE_PROMOTION) return true;
  return kind == MOVE_NORMAL && board.mailbox[moveTo(move)] != EMPTY;
}

// Whether a piece of the other side than defender attacks square, found by
// walking from each attacker.
bool attackedByWalk(const Board& board, Colour defender, Square square) {
  const int tf = square & 7, tr = square >> 3;
  for (Square s = A1; s <= H8; ++s) {
    const Piece code = board.mailbox[s];
    if (code == EMPTY || pieceColour(code) == defender) continue;
    const int f = s & 7, r = s >> 3, df = tf - f, dr = tr - r;
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (pieceType(code)) {
      case PAWN:
        if (adf == 1 && dr == (pieceColour(code) == WHITE ? 1 : -1)) return true;
        break;
      case KNIGHT:
        if ((adf == 1 && adr == 2) || (adf == 2 && adr == 1)) return true;
        break;
      case KING:
        if (s != square && adf <= 1 && adr <= 1) return true;
        break;
      default: {
        const PieceType type = pieceType(code);
        const bool straight = (df == 0) != (dr == 0);
        const bool diagonal = adf == adr && adf != 0;
        if (!((straight && type != BISHOP) || (diagonal && type != ROOK))) break;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        bool clear = true;
        for (int x = f + sf, y = r + sr; x != tf || y != tr; x += sf, y += sr)
          if (board.mailbox[y * 8 + x] != EMPTY) clear = false;
        if (clear) return true;
      }
    }
  }
  return false;
}

// Every position of the legal tree below fen down to depth plies.
void visitTree(Board& board, int depth, const std::function<void(Board&)>& visit) {
  visit(board);
  if (depth == 0) return;
  for (Move move : legalMoves(board)) {
    UndoRecord undo(board);
    applyMove(board, move, undo);
    visitTree(board, depth - 1, visit);
    revertMove(board, move, undo);
  }
}

}  // namespace

TEST(MoveGen, StartPositionOrder) {
  auto board = boardFromFen(START_FEN);
  const auto moves = allMoves(*board);
  EXPECT_EQ(moveTexts(moves), split("a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 "
                                    "g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"));
  for (Move move : moves) EXPECT_EQ(moveKind(move), MOVE_NORMAL) << moveText(move);
  EXPECT_TRUE(nonQuietMoves(*board).empty());
}

TEST(MoveGen, KiwipeteOrder) {
  auto board = boardFromFen(KIWIPETE);
  const auto moves = allMoves(*board);
  EXPECT_EQ(moveTexts(moves), split("a2a3 b2b3 g2g3 d5d6 a2a4 g2g4 g2h3 d5e6 "
                                    "c3b1 c3d1 c3a4 c3b5 e5d3 e5c4 e5g4 e5c6 e5g6 e5d7 e5f7 "
                                    "d2c1 d2e3 d2f4 d2g5 d2h6 e2d1 e2f1 e2d3 e2c4 e2b5 e2a6 f3g4 f3h5 "
                                    "a1b1 a1c1 a1d1 h1f1 h1g1 f3d3 f3e3 f3g3 f3h3 f3f4 f3f5 f3f6 "
                                    "e1d1 e1f1 e1g1 e1c1"));
  ASSERT_EQ(moves.size(), 48u);
  EXPECT_EQ(moves[46], 4484);
  EXPECT_EQ(moves[47], 4228);
  EXPECT_EQ(moveTexts(nonQuietMoves(*board)), split("g2h3 d5e6 e5g6 e5d7 e5f7 e2a6 f3h3 f3f6"));
}

TEST(MoveGen, EnPassantOrder) {
  auto black = boardFromFen("4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1");
  auto moves = allMoves(*black);
  EXPECT_EQ(moveTexts(moves), split("d4e3 f4e3 d4d3 f4f3 e8d7 e8e7 e8f7 e8d8 e8f8"));
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[0], makeMove(D4, E3, MOVE_ENPASSANT));
  EXPECT_EQ(moves[1], makeMove(F4, E3, MOVE_ENPASSANT));
  EXPECT_EQ(moveTexts(nonQuietMoves(*black)), split("d4e3 f4e3"));

  auto white = boardFromFen("4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1");
  moves = allMoves(*white);
  EXPECT_EQ(moveTexts(moves), split("f5e6 d5e6 d5d6 f5f6 e1d1 e1f1 e1d2 e1e2 e1f2"));
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[0], makeMove(F5, E6, MOVE_ENPASSANT));
  EXPECT_EQ(moves[1], makeMove(D5, E6, MOVE_ENPASSANT));
  EXPECT_EQ(moveTexts(nonQuietMoves(*white)), split("f5e6 d5e6"));
}

TEST(MoveGen, EnPassantNeverWrapsAcrossTheBoardEdge) {
  struct Case {
    const char* fen;
    const char* captures;
  };
  const Case cases[] = {
      {"4k3/8/8/pP6/7P/8/8/4K3 w - a6 0 1", "b5a6"},  // not h4 to a6
      {"4k3/8/P7/6Pp/8/8/8/4K3 w - h6 0 1", "g5h6"},  // not a6 to h6
      {"4k3/8/8/8/Pp6/7p/8/4K3 b - a3 0 1", "b4a3"},  // not h3 to a3
      {"4k3/8/8/p7/6pP/8/8/4K3 b - h3 0 1", "g4h3"},  // not a5 to h3
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", ""},      // the target is the mover's own
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", ""},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    std::vector<std::string> found;
    for (Move move : allMoves(*board))
      if (moveKind(move) == MOVE_ENPASSANT) found.push_back(moveText(move));
    EXPECT_EQ(found, split(c.captures)) << c.fen;
  }
}

TEST(MoveGen, PromotionOrder) {
  auto white = boardFromFen("1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1");
  const auto moves = allMoves(*white);
  const std::string promotions =
      "a7a8q a7a8r a7a8b a7a8n c7c8q c7c8r c7c8b c7c8n c7b8q c7b8r c7b8b c7b8n a7b8q a7b8r a7b8b a7b8n";
  EXPECT_EQ(moveTexts(moves), split(promotions + " e1d1 e1f1 e1d2 e1e2 e1f2"));
  EXPECT_EQ(moveTexts(nonQuietMoves(*white)), split(promotions));
  ASSERT_EQ(moves.size(), 21u);
  EXPECT_EQ(moves[0], makeMove(A7, A8, MOVE_PROMOTION, PROMO_QUEEN));
  EXPECT_EQ(moves[0] & 0xF000, 0xF000);
  EXPECT_EQ(moves[1] & 0xF000, 0xB000);
  EXPECT_EQ(moves[2] & 0xF000, 0x7000);
  EXPECT_EQ(moves[3] & 0xF000, 0x3000);

  auto black = boardFromFen("4k3/8/8/8/8/8/p1p5/1N2K3 b - - 0 1");
  EXPECT_EQ(moveTexts(allMoves(*black)),
            split("a2a1q a2a1r a2a1b a2a1n c2c1q c2c1r c2c1b c2c1n a2b1q a2b1r a2b1b a2b1n "
                  "c2b1q c2b1r c2b1b c2b1n e8d7 e8e7 e8f7 e8d8 e8f8"));
}

TEST(MoveGen, CastlingConditions) {
  struct Case {
    const char* fen;
    const char* castles;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", "e1g1 e1c1"},  // g1 attacked is left to the caller
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "e1c1"},       // f1 attacked
      {"4k3/8/8/8/8/8/2r5/R3K2R w KQ - 0 1", "e1g1 e1c1"},  // c1 attacked is left to the caller
      {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", "e1g1 e1c1"},  // b1 need only be empty
      {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", "e1g1"},       // d1 attacked
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", ""},           // in check
      {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "e1g1"},          // no rook on a1
      {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", "e1c1"},       // pawn attacks f1
      {"4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", ""},           // pawn attacks d1 and f1
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1g1"},        // b1 occupied
      {"4k3/8/8/8/8/8/8/Rn2K2R w KQ - 0 1", "e1g1"},        // b1 occupied by the enemy
      {"4k3/8/8/8/8/8/8/R2QK2R w KQ - 0 1", "e1g1"},        // d1 occupied
      {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", "e1c1"},        // f1 occupied
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1c1"},        // g1 occupied
      {"4k3/8/8/8/8/8/8/R3K2N w KQ - 0 1", "e1c1"},         // no rook on h1
      {"4k3/8/8/8/8/8/8/r3K2R w KQ - 0 1", ""},             // a black rook on a1 gives check
      {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", "e1g1"},
      {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
      {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", ""},
      {"4k3/8/8/8/8/8/8/R3K2R w kq - 0 1", ""},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8 e8c8"},
      {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", ""},
      {"r3k2r/8/8/8/8/8/8/4K3 b KQ - 0 1", ""},
      {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", "e8c8"},        // f8 attacked
      {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", "e8g8"},        // d8 attacked
      {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", "e8g8 e8c8"},  // b8 attacked does not matter
      {"r3k2r/8/8/8/8/8/8/4R1K1 b kq - 0 1", ""},           // in check
      {"rn2k1nr/8/8/8/8/8/8/4K3 b kq - 0 1", ""},           // b8 and g8 occupied
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    EXPECT_EQ(castles(*board), split(c.castles)) << c.fen;
    // Castles come last, with their fixed words, and never in the captures list.
    const auto moves = allMoves(*board);
    const auto expected = split(c.castles);
    for (std::size_t i = 0; i < expected.size() && i < moves.size(); i++) {
      const Move move = moves[moves.size() - expected.size() + i];
      EXPECT_EQ(moveText(move), expected[i]) << c.fen;
      const Move word = expected[i] == "e1g1"   ? 4484
                        : expected[i] == "e1c1" ? 4228
                        : expected[i] == "e8g8" ? 8124
                                                : 7868;
      EXPECT_EQ(move, word) << c.fen;
    }
    for (Move move : nonQuietMoves(*board)) EXPECT_NE(moveKind(move), MOVE_CASTLE) << c.fen;
  }
}

// Castles for any start placement, written as the king taking its rook: the
// king or the rook may stay where it is, or land where the other stood; the
// squares either crosses must be empty but for the two of them.
TEST(MoveGen, Chess960Castles) {
  struct Case {
    const char* fen;
    const char* castles;  // generated, kingside first
    const char* legal;    // of those, the legal ones
  };
  const Case cases[] = {
      // The king stays on g1 (rook h1 to f1); queenside it crosses f1 to c1.
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1 g1b1", "g1h1 g1b1"},
      {"1r4kr/8/8/8/8/8/8/1R4KR b HBhb - 0 1", "g8h8 g8b8", "g8h8 g8b8"},
      // Kingside the rook stays on f1; queenside king and rook swap squares.
      {"4k3/8/8/8/8/8/8/2RK1R2 w FC - 0 1", "d1f1 d1c1", "d1f1 d1c1"},
      // Black's rooks attack f1, which the king crosses, and c1, its target.
      {"2rk1r2/8/8/8/8/8/8/2RK1R2 w FCfc - 0 1", "d1c1", ""},
      // King b1 to c1 and rook a1 to d1; the a1 rook crosses the king's square.
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1h1 b1a1", "b1h1 b1a1"},
      {"rk5r/8/8/8/8/8/8/RKN4R w HAha - 0 1", "", ""},                       // c1: on both paths
      {"rk5r/8/8/8/8/8/8/RK1N3R w HAha - 0 1", "", ""},                      // d1: on both paths
      {"rk5r/8/8/8/8/8/8/RK3N1R w HAha - 0 1", "b1a1", "b1a1"},              // f1: the rook's target
      {"1r4kr/8/8/8/8/8/4r3/1R4KR w HBhb - 0 1", "g1h1", "g1h1"},            // e1, crossed, attacked
      {"1r4kr/8/8/8/8/8/2r5/1R4KR w HBhb - 0 1", "g1h1 g1b1", "g1h1"},       // c1, the target, attacked
      {"1r4kr/8/8/8/8/8/1r6/1R4KR w HBhb - 0 1", "g1h1 g1b1", "g1h1 g1b1"},  // b1 only the rook's
      {"1r4kr/8/8/8/8/8/6r1/1R4KR w HBhb - 0 1", "", ""},                    // in check
      // The b1 rook hides c1 from the a1 queen: once it has gone to d1 the
      // king, which stays on c1, stands in check.
      {"4k3/8/8/8/8/8/8/qRK4R w HB - 0 1", "c1h1 c1b1", "c1h1"},
      // The g1 rook hides nothing: the king on g1 stands beside h1's.
      {"4k3/8/8/8/8/8/8/RK4Rr w GA - 0 1", "b1g1 b1a1", "b1a1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    auto board = boardFromFen(c.fen);
    ASSERT_TRUE(board->chess960);
    std::vector<std::string> generated, legal;
    for (Move move : allMoves(*board))
      if (moveKind(move) == MOVE_CASTLE) generated.push_back(moveText(move, *board));
    for (Move move : legalMoves(*board))
      if (moveKind(move) == MOVE_CASTLE) legal.push_back(moveText(move, *board));
    EXPECT_EQ(generated, split(c.castles));
    EXPECT_EQ(legal, split(c.legal));
    for (Move move : nonQuietMoves(*board)) EXPECT_NE(moveKind(move), MOVE_CASTLE);
  }
}

TEST(MoveGen, SquareIsAttacked) {
  struct Case {
    const char* fen;
    Colour defender;
    Square square;
    int attacked;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/1p6/8/4K3 w - - 0 1", WHITE, A2, 1},    // black pawn b3: a2
      {"4k3/8/8/8/8/1p6/8/4K3 w - - 0 1", WHITE, C2, 1},    // c2
      {"4k3/8/8/8/8/1p6/8/4K3 w - - 0 1", WHITE, B2, 0},    // not b2
      {"4k3/8/8/8/8/1p6/8/4K3 w - - 0 1", WHITE, A4, 0},    // not a4, pawns capture forwards
      {"4k3/8/8/8/8/p7/8/4K3 w - - 0 1", WHITE, B2, 1},     // black pawn a3: b2
      {"4k3/8/8/8/8/p7/8/4K3 w - - 0 1", WHITE, H1, 0},     // not h1 across the edge
      {"4k3/8/8/8/8/p7/8/4K3 w - - 0 1", WHITE, H2, 0},     // nor h2
      {"4k3/8/8/8/8/8/7P/4K3 b - - 0 1", BLACK, G3, 1},     // white pawn h2: g3
      {"4k3/8/8/8/8/8/7P/4K3 b - - 0 1", BLACK, A4, 0},     // not a4 across the edge
      {"4k3/8/8/8/8/8/7P/4K3 b - - 0 1", BLACK, H3, 0},     // nor h3
      {"4k3/8/8/8/8/8/7P/4K3 b - - 0 1", WHITE, G3, 0},     // nor for its own side
      {"4k3/8/8/8/3n4/8/8/4K3 w - - 0 1", WHITE, E2, 1},    // knight d4: e2
      {"4k3/8/8/8/3n4/8/8/4K3 w - - 0 1", WHITE, F3, 1},    // f3
      {"4k3/8/8/8/3n4/8/8/4K3 w - - 0 1", WHITE, D3, 0},    // not d3
      {"4k3/8/8/8/8/4P3/8/2b1K3 w - - 0 1", WHITE, D2, 1},  // bishop c1: d2
      {"4k3/8/8/8/8/4P3/8/2b1K3 w - - 0 1", WHITE, E3, 1},  // the blocker on e3
      {"4k3/8/8/8/8/4P3/8/2b1K3 w - - 0 1", WHITE, F4, 0},  // not f4 behind it
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", WHITE, D1, 1},     // rook a1: d1
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", WHITE, E1, 1},     // the king on e1
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", WHITE, F1, 0},     // not f1 behind the king
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", WHITE, A7, 1},     // a7 up the file
      {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", WHITE, D1, 1},    // the defender's own piece
      {"4k3/8/8/8/8/8/8/r2NK3 w - - 0 1", WHITE, E1, 0},    // shields what is behind it
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, D1, 1},     // queen d8: d1
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, H4, 1},     // h4
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, A5, 1},     // a5
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, B1, 0},     // not b1
      {"8/8/8/8/8/8/3k4/7K w - - 0 1", WHITE, E1, 1},       // king d2: e1
      {"8/8/8/8/8/8/3k4/7K w - - 0 1", WHITE, C3, 1},       // c3
      {"8/8/8/8/8/8/3k4/7K w - - 0 1", WHITE, F1, 0},       // not f1
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", BLACK, A8, 1},     // white rook a1: a8
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", BLACK, G1, 0},     // not g1 behind its own king
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    EXPECT_EQ(squareIsAttacked(*board, c.defender, c.square), c.attacked)
        << c.fen << " defender " << int{c.defender} << " square " << int{c.square};
  }
}

TEST(MoveGen, SquareIsAttackedAgreesWithAWalkEverywhere) {
  const char* fens[] = {KIWIPETE, PERFT_POSITION_3, PERFT_POSITION_4};
  int positions = 0;
  for (const char* fen : fens) {
    auto board = boardFromFen(fen);
    visitTree(*board, 2, [&](Board& b) {
      positions++;
      for (const Colour defender : {WHITE, BLACK})
        for (Square s = A1; s <= H8; ++s)
          ASSERT_EQ(squareIsAttacked(b, defender, s) != 0, attackedByWalk(b, defender, s))
              << boardToFen(b) << " defender " << int{defender} << " square " << int{s};
    });
  }
  EXPECT_GT(positions, 1000);
}

TEST(MoveGen, NonQuietIsTheNonQuietPartOfAllMovesInOrder) {
  const char* fens[] = {KIWIPETE, PERFT_POSITION_3, PERFT_POSITION_5,
                        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"};
  for (const char* fen : fens) {
    auto board = boardFromFen(fen);
    visitTree(*board, 2, [&](Board& b) {
      std::vector<Move> expected;
      for (Move move : allMoves(b))
        if (isNonQuiet(b, move)) expected.push_back(move);
      ASSERT_EQ(moveTexts(nonQuietMoves(b)), moveTexts(expected)) << boardToFen(b);
    });
  }
}

TEST(MoveGen, IsNotInCheck) {
  auto start = boardFromFen(START_FEN);
  EXPECT_FALSE(inCheck(*start, WHITE));
  EXPECT_FALSE(inCheck(*start, BLACK));
  auto checked = boardFromFen("4k3/4R3/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_TRUE(inCheck(*checked, BLACK));
  EXPECT_FALSE(inCheck(*checked, WHITE));

  // The bishop on e2 is pinned: its moves leave the king attacked, the king's do not.
  auto pinned = boardFromFen("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  int legal = 0, illegal = 0;
  for (Move move : allMoves(*pinned)) {
    UndoRecord undo(*pinned);
    applyMove(*pinned, move, undo);
    const bool bishopMove = moveFrom(move) == 12;
    EXPECT_EQ(inCheck(*pinned, WHITE), bishopMove) << moveText(move);
    (bishopMove ? illegal : legal)++;
    revertMove(*pinned, move, undo);
  }
  EXPECT_EQ(legal, 4);
  EXPECT_EQ(illegal, 9);
}

TEST(MoveGen, MoveListsNeverOverflow) {
  // Far more queens than chess allows: more pseudo-legal moves than a list holds.
  const char* fens[] = {
      "qQQQQQQk/Q5Q1/Q6Q/Q6Q/Q3Q2Q/Q6Q/QQ5Q/KqQQQQQq w - - 0 1",
      "Kq5q/QQQQQQQQ/q6q/QQQQQQQQ/q6q/QQQQQQQQ/q6q/QQQQQQQk w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqKk w - - 0 1",
      "PPPPPPPP/QQQQQQQQ/8/8/8/8/qqqqqqqq/ppppppKk w - - 0 1",
  };
  for (const char* fen : fens) {
    auto board = boardFromFen(fen);
    for (const Colour side : {WHITE, BLACK}) {
      board->sideToMove = side;
      // Lists of exactly MAX_MOVES entries on the heap, so a sanitizer sees any overrun.
      auto moves = std::make_unique<Move[]>(MAX_MOVES);
      int count = 0;
      genAllMoves(*board, moves.get(), count);
      EXPECT_LE(count, MAX_MOVES) << fen;
      count = 0;
      genAllNonQuiet(*board, moves.get(), count);
      EXPECT_LE(count, MAX_MOVES) << fen;
    }
  }
  auto board = boardFromFen(fens[0]);
  EXPECT_GT(allMoves(*board).size(), 200u) << "the position nearly fills the list";
}
