/*
 * Makes and takes back moves on boards set up from FEN strings and checks what this does to the
 * board's fields. Most of the work runs through makeCheckAndTakeBack, which copies the board,
 * applies the move, compares the result with a board built afresh, hands both states to the
 * caller's own checks, reverts and compares with the copy. Tests with listed cases state exact
 * outcomes, while random games with fixed seeds reach mixtures no list covers. An UndoRecord has
 * to be built before its move is applied, and the same record goes to the revert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/move.h"
#include "src/rules/movegen.h"
#include "src/rules/notation.h"
#include "src/rules/position.h"
#include "src/rules/psqt.h"
#include "src/rules/zobrist.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"

namespace {

// The incremental fields of board equal those of a fresh setup of its position.
testing::AssertionResult matchesFreshSetup(const Board& board) {
  // The board is kept between calls and set up again each time, so this helper relies on
  // initializeBoard to overwrite whatever an earlier position left behind.
  static std::unique_ptr<Board> fresh = std::make_unique<Board>();
  const std::string fen = boardToFen(board);
  initializeBoard(*fresh, fen);
  // The message carries the FEN, so a failure in a random game can be set up again by hand.
  auto differ = [&](const char* field) {
    return testing::AssertionFailure() << field << " differs from a fresh setup of " << fen;
  };
  // The comparison goes through a FEN, which knows nothing of earlier moves. The key history, its
  // length and the castled flags are therefore not compared here; the callers look at them.
  if (board.positionHash != fresh->positionHash) return differ("positionHash");
  if (board.pawnHash != fresh->pawnHash) return differ("pawnHash");
  if (board.openingScore != fresh->openingScore) return differ("openingScore");
  if (board.endgameScore != fresh->endgameScore) return differ("endgameScore");
  if (board.pieceCount != fresh->pieceCount) return differ("pieceCount");
  for (int c = 0; c < 2; c++)
    if (board.colourBitboards[c] != fresh->colourBitboards[c]) return differ("colourBitboards");
  for (int t = 0; t < 6; t++)
    if (board.typeBitboards[t] != fresh->typeBitboards[t]) return differ("typeBitboards");
  if (!boardIsConsistent(board)) return differ("consistency");
  return testing::AssertionSuccess();
}

// Makes move with undo, the record of board's position, checks the board
// against a fresh setup and the history push, lets inspect look at it, takes
// the move back and checks that nothing else changed, the record included, so
// that it serves the position's next move.
template <typename Inspect>
void makeCheckAndTakeBack(Board& board, Move move, UndoRecord& undo, Inspect&& inspect) {
  // The trace has to be built before the move is applied, since both the FEN and the move's text
  // are taken from the position it starts from.
  SCOPED_TRACE(boardToFen(board) + " " + moveText(move, board));
  // This copy is the measure for the checks below, both while the move stands and after it is
  // taken back.
  const auto before = std::make_unique<Board>(board);
  applyMove(board, move, undo);
  EXPECT_TRUE(matchesFreshSetup(board));
  EXPECT_EQ(board.sideToMove, !before->sideToMove);
  EXPECT_EQ(board.historyLength, before->historyLength + 1);
  // The key of the position being left goes into the slot at the old length, so after the first
  // move slot 0 holds the starting position's key.
  EXPECT_EQ(board.keyHistory[before->historyLength], before->positionHash);
  // A capture (en passant too) or a pawn move restarts the clock; anything else advances it.
  // A Chess960 castle's king may land where its rook or it itself stood: no capture.
  const bool captures = before->mailbox[moveTo(move)] != EMPTY && moveKind(move) != MOVE_CASTLE;
  // The piece is read from the board before the move, so a promotion counts as a pawn move. En
  // passant is named apart because its target square is empty and captures is false for it.
  const bool resets =
      captures || moveKind(move) == MOVE_ENPASSANT || pieceType(before->mailbox[moveFrom(move)]) == PAWN;
  // The plain + 1 holds below the clock's cap. The clock test, which reaches HALFMOVE_CLOCK_CAP,
  // applies its moves itself.
  EXPECT_EQ(board.halfmoveClock, resets ? 0 : before->halfmoveClock + 1);
  // The caller's checks run while the move stands on the board; after the next line both boards
  // should be alike again.
  inspect(*before, board, undo);
  revertMove(board, move, undo);
  EXPECT_TRUE(sameBoard(board, *before));
  EXPECT_TRUE(boardIsConsistent(board));
  // Compares just the BoardState part of the board. A revert that altered the record would spoil
  // it for the next move from the same position.
  EXPECT_TRUE(undo.state == static_cast<const BoardState&>(board)) << "the record still holds the position";
}

// For a single move from a position. The record is built here, before the move, while random play
// passes in one record for many moves.
template <typename Inspect>
void makeCheckAndTakeBack(Board& board, Move move, Inspect&& inspect) {
  UndoRecord undo(board);
  makeCheckAndTakeBack(board, move, undo, inspect);
}

// findMove gives 0 for a move that is not generated. An ASSERT cannot be used in a function that
// returns a value, so the failure is noted and the 0 still goes back to the caller.
Move mustFind(const Board& board, const char* text) {
  const Move move = findMove(board, text);
  EXPECT_NE(move, 0) << text << " is not generated in " << boardToFen(board);
  return move;
}

// Plays a move for good: the record ends with this call, so the move cannot be taken back. It
// serves to reach a position.
void play(Board& board, const char* text) {
  UndoRecord undo(board);
  applyMove(board, mustFind(board, text), undo);
}

}  // namespace

TEST(MoveWord, Encoding) {
  // The word packs from in bits 0-5, to in bits 6-11, the kind in bits 12-13 and the promotion
  // piece in bits 14-15. 0x1184 is 4 + (6 << 6) + 0x1000.
  EXPECT_EQ(moveFrom(0x1184), 4);
  EXPECT_EQ(moveTo(0x1184), 6);
  EXPECT_EQ(moveKind(0x1184), MOVE_CASTLE);
  EXPECT_EQ(makeMove(E1, G1, MOVE_CASTLE), 4484);
  EXPECT_EQ(makeMove(E1, C1, MOVE_CASTLE), 4228);
  EXPECT_EQ(makeMove(E8, G8, MOVE_CASTLE), 8124);
  EXPECT_EQ(makeMove(E8, C8, MOVE_CASTLE), 7868);
  const Move queen = makeMove(E7, E8, MOVE_PROMOTION, PROMO_QUEEN);
  // e7 is 52 (0x34), e8 is 60 and shifted by 6 gives 0xF00, the kind adds 0x3000 and the queen
  // 0xC000.
  EXPECT_EQ(queen, 0xFF34);
  EXPECT_EQ(queen & 0xF000, 0xF000);
  EXPECT_EQ(movePromotion(queen), PROMO_QUEEN);
  const Move knight = makeMove(E7, E8, MOVE_PROMOTION, PROMO_KNIGHT);
  EXPECT_EQ(knight ^ queen, 0xC000) << "only bits 14-15 differ";
  EXPECT_EQ(makeMove(D4, E3, MOVE_ENPASSANT), 27 | 20 << 6 | 0x2000);
  EXPECT_EQ(makePiece(KING, BLACK), 21);
  EXPECT_EQ(pieceType(makePiece(KING, BLACK)), KING);
  EXPECT_EQ(pieceColour(makePiece(KING, BLACK)), BLACK);
  // An empty square has type 6 and colour 2, outside the 0 to 5 and 0 to 1 that the bitboard loops
  // above run over. Code that uses either as an index has to rule out EMPTY first.
  EXPECT_EQ(pieceType(EMPTY), 6);
  EXPECT_EQ(pieceColour(EMPTY), 2);
}

TEST(MoveText, MoveToStringAndPrintMove) {
  struct Case {
    Move move;
    const char* text;
  };
  const Case cases[] = {
      {0x1184, "e1g1"},
      {makeMove(E1, C1, MOVE_CASTLE), "e1c1"},
      {makeMove(E8, G8, MOVE_CASTLE), "e8g8"},
      {makeMove(E7, E8, MOVE_PROMOTION, PROMO_QUEEN), "e7e8q"},
      {makeMove(E7, E8, MOVE_PROMOTION, PROMO_ROOK), "e7e8r"},
      {makeMove(E7, E8, MOVE_PROMOTION, PROMO_BISHOP), "e7e8b"},
      {makeMove(E7, E8, MOVE_PROMOTION, PROMO_KNIGHT), "e7e8n"},
      {makeMove(B2, A1, MOVE_PROMOTION, PROMO_KNIGHT), "b2a1n"},
      {makeMove(D4, E3, MOVE_ENPASSANT), "d4e3"},
      {makeMove(A1, H8), "a1h8"},
      {makeMove(H8, A1), "h8a1"},
      {makeMove(E2, E4), "e2e4"},
  };
  const auto standard = boardFromFen(START_FEN);
  for (const Case& c : cases) {
    char out[8];
    // Filling the buffer means that a text written without its terminator cannot pass by meeting a
    // stray zero byte.
    std::fill(std::begin(out), std::end(out), '#');
    moveToString(out, c.move, *standard);
    EXPECT_STREQ(out, c.text);
    const std::string printed = captureStdout([&] { printMove(c.move); });
    EXPECT_EQ(printed, std::string(c.text).substr(0, 4)) << "never a promotion letter, no newline";
  }
  // The order follows the promotion codes: the knight has 0 in bits 14-15 and the queen 3, the
  // first and last letter.
  EXPECT_STREQ(PROMOTION_LETTERS, "nbrq");
}

TEST(MakeMove, PawnDoubleStepFromTheStart) {
  auto board = boardFromFen(START_FEN);
  const Move e2e4 = mustFind(*board, "e2e4");
  makeCheckAndTakeBack(*board, e2e4, [](const Board& before, const Board& after, const UndoRecord& undo) {
    // 20 is e3, the square the pawn passed over. It is set although no black pawn stands ready to
    // capture there.
    EXPECT_EQ(after.enPassantSquare, 20);
    // XOR cancels the keys both positions share and leaves the pawn's key on e2 (12) and on e4
    // (28). Neither the side to move nor the en passant square adds a key to this difference.
    EXPECT_EQ(after.positionHash ^ before.positionHash, ZobristKeys[0][12] ^ ZobristKeys[0][28]);
    EXPECT_EQ(after.pawnHash ^ before.pawnHash, PawnKeys[0][12] ^ PawnKeys[0][28]);
    EXPECT_EQ(after.keyHistory[0], before.positionHash);
    EXPECT_EQ(after.historyLength, 1);
    EXPECT_EQ(after.sideToMove, BLACK);
    EXPECT_EQ(after.castlingRights, 15);
    EXPECT_EQ(after.pieceCount, 32);
    // The score moves by the difference of two table entries, as no other piece changed its
    // square.
    EXPECT_EQ(after.openingScore - before.openingScore, PSQTopening[0][28] - PSQTopening[0][12]);
    EXPECT_EQ(undo.capturedPiece, EMPTY);
    EXPECT_TRUE(undo.state == static_cast<const BoardState&>(before)) << "the whole state before the move";
    EXPECT_EQ(undo.state.sideToMove, WHITE);
    EXPECT_EQ(undo.state.historyLength, 0);
  });
}

TEST(MakeMove, EnPassantSquareAfterOtherMoves) {
  struct Case {
    const char* before;  // moves played from the start first
    const char* move;
    int enPassant;
  };
  // -1 stands for no en passant square. Of these moves just e7e5 is a double step, and it passes
  // over e6, which is 44.
  const Case cases[] = {
      {"", "g1f3", -1}, {"", "e2e3", -1}, {"e2e4", "e7e5", 44}, {"e2e4", "d7d6", -1}, {"e2e4", "g8f6", -1},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(START_FEN);
    if (*c.before) play(*board, c.before);
    makeCheckAndTakeBack(*board, mustFind(*board, c.move),
                         [&](const Board&, const Board& after, const UndoRecord&) {
                           EXPECT_EQ(after.enPassantSquare, c.enPassant) << c.move;
                         });
  }
}

// The king ends on the g- or c-file and its rook beside it, whichever squares
// they came from (Chess960 castles are written as the king taking its rook),
// and unmake restores them, also where one of them stays or they swap squares.
TEST(MakeMove, Castling) {
  // The rights are bits: 1 and 2 for White's king and queen side, 4 and 8 for Black's. From 15, a
  // white castle leaves 12 and a black one 3; where the FEN gives one side's rights alone, 0 is
  // left.
  struct Case {
    const char* fen;
    const char* move;
    Colour side;
    Square kingFrom, kingTo, rookFrom, rookTo;
    int rights;
  };
  const Case cases[] = {
      {CASTLING_CORNERS, "e1g1", WHITE, E1, G1, H1, F1, 12},
      {CASTLING_CORNERS, "e1c1", WHITE, E1, C1, A1, D1, 12},
      {CASTLING_CORNERS_BLACK, "e8g8", BLACK, E8, G8, H8, F8, 3},
      {CASTLING_CORNERS_BLACK, "e8c8", BLACK, E8, C8, A8, D8, 3},
      {KIWIPETE, "e1g1", WHITE, E1, G1, H1, F1, 12},
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1", WHITE, G1, G1, H1, F1, 12},  // the king stays
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", WHITE, G1, C1, B1, D1, 12},
      {"4k3/8/8/8/8/8/8/2RK1R2 w FC - 0 1", "d1f1", WHITE, D1, G1, F1, F1, 0},  // the rook stays
      {"4k3/8/8/8/8/8/8/2RK1R2 w FC - 0 1", "d1c1", WHITE, D1, C1, C1, D1, 0},  // they swap
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8a8", BLACK, B8, C8, A8, D8, 3},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8h8", BLACK, B8, G8, H8, F8, 3},
      {"5rkr/8/8/8/8/8/8/4K3 b hf - 0 1", "g8f8", BLACK, G8, C8, F8, D8, 0},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    const Move move = mustFind(*board, c.move);
    // The word stores where the king ends, not the rook it takes in the Chess960 text: "g1b1" must
    // give a move from g1 to c1.
    EXPECT_EQ(move, makeMove(c.kingFrom, c.kingTo, MOVE_CASTLE)) << c.move;
    makeCheckAndTakeBack(*board, move, [&](const Board& before, const Board& after, const UndoRecord&) {
      EXPECT_EQ(after.castled[c.side], 1);
      EXPECT_EQ(after.castled[!c.side], 0);
      for (Square s = A1; s <= H8; ++s) {
        // The destinations are asked about before the origins, because one square can be both. A
        // rook that stays on f1, or a king and rook that swap, would otherwise be expected to
        // leave an empty square.
        const Piece expected = s == c.kingTo                        ? makePiece(KING, c.side)
                               : s == c.rookTo                      ? makePiece(ROOK, c.side)
                               : s == c.kingFrom || s == c.rookFrom ? EMPTY
                                                                    : before.mailbox[s];
        EXPECT_EQ(after.mailbox[s], expected) << int{s};
      }
      EXPECT_EQ(after.castlingRights, c.rights);
      EXPECT_EQ(after.enPassantSquare, -1);
      EXPECT_EQ(after.pieceCount, before.pieceCount);
      EXPECT_EQ(after.pawnHash, before.pawnHash);
    });
    // The helper has taken the castle back by now, so the flag must be clear again.
    EXPECT_EQ(board->castled[c.side], 0);
  }
}

TEST(MakeMove, CastlingRightsFollowKingsAndRooks) {
  struct Case {
    const char* fen;
    const char* move;
    int rights;
  };
  // A quiet rook move clears one bit (a1b1: 15 - 2 = 13) and a king move clears its side's two. A
  // rook that takes a rook from corner to corner clears one on each side: h1h8 gives 15 - 1 - 4 =
  // 10.
  const Case cases[] = {
      {CASTLING_CORNERS, "a1b1", 13},
      {CASTLING_CORNERS, "h1g1", 14},
      {CASTLING_CORNERS, "e1f1", 12},
      {CASTLING_CORNERS, "e1d2", 12},
      {CASTLING_CORNERS_BLACK, "h8g8", 11},
      {CASTLING_CORNERS_BLACK, "a8b8", 7},
      {CASTLING_CORNERS_BLACK, "e8d7", 3},
      // A rook taken on its corner takes its right with it.
      {CASTLING_CORNERS, "h1h8", 10},
      {CASTLING_CORNERS, "a1a8", 5},
      {CASTLING_CORNERS_BLACK, "h8h1", 10},
      {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", 14},
      {"r3k2r/8/8/8/8/8/1b6/R3K2R b KQkq - 0 1", "b2a1", 13},
      {"r3k2r/6N1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7h5", 15},
      {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8q", 4},
      {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", "g7h8n", 8},
      {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1n", 0},
      {"4k3/8/8/8/3p4/8/4P3/R3K2R w KQ - 0 1", "e2e4", 3},
      // In X-FEN K names the outermost rook on that side, here g1's.
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "g1h1", 0},
      // Chess960 rights go with their own king's and rooks' squares, wherever
      // they stand: a rook captured on its start square takes its right, on
      // either side.
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    makeCheckAndTakeBack(
        *board, mustFind(*board, c.move), [&](const Board&, const Board& after, const UndoRecord&) {
          // Compares the whole set, so a right dropped by mistake fails as much as one kept by
          // mistake.
          EXPECT_EQ(after.castlingRights, c.rights) << c.fen << " " << c.move;
          EXPECT_EQ(after.castled[WHITE] + after.castled[BLACK], 0) << "a king's normal move is no castle";
        });
  }
}

// The shape of the fault: a bishop takes the h1 rook, the other rook takes
// back on h1, and the king, never moved, must still not castle on that side.
TEST(MakeMove, NoCastleWithARookThatReachedAnEmptiedCorner) {
  struct Case {
    const char* fen;
    std::vector<const char*> line;
    const char* castle;
  };
  // The third move of each line does nothing but pass the turn, so that the side whose castle is
  // asked about is the one to move.
  const Case cases[] = {
      {"4k3/8/8/8/7R/8/6b1/4K2R b K - 0 1", {"g2h1", "h4h1", "e8d8"}, "e1g1"},
      {"r3k3/8/8/r2B4/8/8/8/4K3 w q - 0 1", {"d5a8", "a5a8", "e1d1"}, "e8c8"},
      {"4k3/8/8/8/8/8/Rp6/R3K3 b Q - 0 1", {"b2a1q", "a2a1", "e8d8"}, "e1c1"},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    for (const char* text : c.line) play(*board, text);
    // 0 means that the castle is not among the generated moves. King and rook stand on their
    // squares and the way between is empty, so the lost right has to prevent it.
    EXPECT_EQ(findMove(*board, c.castle), 0) << c.fen << ": " << c.castle << " is generated";
  }
}

TEST(MakeMove, EnPassantCapture) {
  // captureSquare is where the captured pawn stands and target is where the capturing pawn lands.
  // They lie one rank apart, as 28 and 20 do. A capturedCode of 0 is a white pawn and 1 a black
  // one.
  struct Case {
    const char* fen;
    const char* push;
    const char* capture;
    int captureSquare, capturedCode, target;
  };
  const Case cases[] = {
      {"4k3/8/8/8/3p4/8/4P3/4K3 w KQ - 0 1", "e2e4", "d4e3", 28, 0, 20},
      {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4", "f4e3", 28, 0, 20},
      {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5", "e5d6", 35, 1, 43},
      {"4k3/7p/8/6P1/8/8/8/4K3 b - - 0 1", "h7h5", "g5h6", 39, 1, 47},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    // The double step is played rather than written into the FEN, so the capture depends on the en
    // passant square that applyMove has set.
    play(*board, c.push);
    const Move capture = mustFind(*board, c.capture);
    EXPECT_EQ(moveKind(capture), MOVE_ENPASSANT) << c.capture;
    // Read after the push and before the capture, as the capture has to leave the rights as they
    // were.
    const int rights = board->castlingRights;
    makeCheckAndTakeBack(*board, capture,
                         [&](const Board& before, const Board& after, const UndoRecord& undo) {
                           EXPECT_EQ(after.mailbox[c.captureSquare], EMPTY);
                           EXPECT_EQ(after.mailbox[c.target], makePiece(PAWN, before.sideToMove));
                           // Three squares change in this capture; the target and the captured
                           // pawn's square are different ones, unlike in any other capture.
                           EXPECT_EQ(after.mailbox[moveFrom(capture)], EMPTY);
                           EXPECT_EQ(after.pieceCount, before.pieceCount - 1);
                           EXPECT_EQ(undo.capturedPiece, c.capturedCode);
                           EXPECT_EQ(after.enPassantSquare, -1);
                           EXPECT_EQ(after.castlingRights, rights);
                         });
  }
}

TEST(MakeMove, Promotions) {
  struct Case {
    const char* fen;
    const char* move;
    Square to;
    Piece promotedCode, capturedCode;
  };
  const Case cases[] = {
      {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "c7b8q", B8, makePiece(QUEEN, WHITE), makePiece(KNIGHT, BLACK)},
      {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "a7b8r", B8, makePiece(ROOK, WHITE), makePiece(KNIGHT, BLACK)},
      {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", A8, makePiece(KNIGHT, WHITE), EMPTY},
      {"1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8b", C8, makePiece(BISHOP, WHITE), EMPTY},
      {"4k3/8/8/8/8/8/p1p5/1N2K3 b - - 0 1", "a2b1r", B1, makePiece(ROOK, BLACK), makePiece(KNIGHT, WHITE)},
      {"4k3/8/8/8/8/8/p1p5/1N2K3 b - - 0 1", "c2c1q", C1, makePiece(QUEEN, BLACK), EMPTY},
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    const Move move = mustFind(*board, c.move);
    EXPECT_EQ(moveKind(move), MOVE_PROMOTION) << c.move;
    makeCheckAndTakeBack(*board, move, [&](const Board& before, const Board& after, const UndoRecord& undo) {
      const Bitboard from = 1ull << moveFrom(move), to = 1ull << c.to;
      EXPECT_EQ(after.mailbox[c.to], c.promotedCode);
      // The comparison counts as 1 for a capture and 0 otherwise. The promotion itself keeps the
      // count, since the new piece replaces the pawn.
      EXPECT_EQ(after.pieceCount, before.pieceCount - (c.capturedCode != EMPTY));
      EXPECT_EQ(after.typeBitboards[PAWN] & from, 0u);
      EXPECT_NE(after.typeBitboards[pieceType(c.promotedCode)] & to, 0u);
      if (c.capturedCode != EMPTY) {
        // This and the check of the promoted type look at the same square, so a new case must not
        // capture the type it promotes to: a knight taking a knight would make the two contradict
        // each other.
        EXPECT_EQ(after.typeBitboards[pieceType(c.capturedCode)] & to, 0u);
        EXPECT_EQ(after.colourBitboards[pieceColour(c.capturedCode)] & to, 0u);
      }
      EXPECT_EQ(undo.capturedPiece, c.capturedCode);
      EXPECT_EQ(after.enPassantSquare, -1);
    });
  }
}

TEST(MakeMove, PawnTakesPawn) {
  auto board = boardFromFen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  makeCheckAndTakeBack(*board, mustFind(*board, "e4d5"),
                       [](const Board&, const Board& after, const UndoRecord& undo) {
                         // Both pawns live in one type bitboard, so the captured pawn's bit and
                         // the mover's new bit on d5 (35) are the same bit. If the captured pawn
                         // were removed after the mover was placed, d5 would be lost.
                         EXPECT_EQ(after.typeBitboards[PAWN], 1ull << 35);
                         EXPECT_EQ(undo.capturedPiece, 1);
                       });
  EXPECT_EQ(board->typeBitboards[PAWN], (1ull << 35) | (1ull << 28));
}

// A record is made from its position only: none can miss the state it puts back.
static_assert(!std::is_default_constructible_v<UndoRecord>);

// Random legal games from several positions with a fixed seed: every
// generated move, legal or not, is made, checked against a fresh setup and
// taken back, all with the position's one record; then a random legal move
// is played.
TEST(MakeMove, RandomPlayKeepsEveryFieldRight) {
  const char* fens[] = {
      START_FEN,
      KIWIPETE,
      PERFT_POSITION_3,
      PERFT_POSITION_4,
      PERFT_POSITION_4_MIRRORED,
      PERFT_POSITION_5,
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      CASTLING_CORNERS,
      "4k3/2p1p1p1/8/1P1P1P2/2p1p1p1/8/1P1P1P2/4K3 w - - 0 1",
      // Chess960 castles: the king staying, swapping with its rook, crossing it.
      "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
      "2rk1r2/8/8/8/8/8/8/2RK1R2 w FCfc - 0 1",
      "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
  };
  // The generator's sequence for a given seed is fixed by the standard, and the moves are picked
  // with a plain remainder, so a failing game can be run again as long as the move order stays the
  // same.
  std::mt19937 random(12345);
  int kinds[4] = {}, captures = 0, capturingPromotions = 0, positions = 0;
  for (const char* fen : fens) {
    for (int game = 0; game < 3; game++) {
      auto board = boardFromFen(fen);
      for (int ply = 0; ply < 80; ply++) {
        positions++;
        // Filled while the moves are being checked: a move counts as legal once it has been made
        // and its mover is found not in check.
        std::vector<Move> legal;
        // One record for all the position's moves, as perft and the search use it.
        UndoRecord shared(*board);
        for (Move move : allMoves(*board)) {
          // The kind sits in bits 12-13, so the shift gives an index from 0 to 3.
          kinds[moveKind(move) >> 12]++;
          if (board->mailbox[moveTo(move)] != EMPTY && moveKind(move) != MOVE_CASTLE) {
            captures++;
            if (moveKind(move) == MOVE_PROMOTION) capturingPromotions++;
          }
          makeCheckAndTakeBack(*board, move, shared,
                               [&](const Board&, const Board& after, const UndoRecord&) {
                                 // After the move the turn has passed on, so !after.sideToMove is
                                 // the side that has just moved.
                                 if (!inCheck(after, !after.sideToMove)) legal.push_back(move);
                               });
          // EXPECT failures do not stop a test. Without this return one fault would be reported
          // again for thousands of moves, from a board that may already be wrong.
          if (HasFailure()) return;
        }
        // No legal move means checkmate or stalemate, and the next game starts from the same FEN.
        if (legal.empty()) break;
        UndoRecord undo(*board);
        applyMove(*board, legal[random() % legal.size()], undo);
      }
    }
  }
  // These floors keep the test from passing by doing little. At most 14 positions * 3 games * 80
  // plies = 3360 positions are visited, fewer when games end early.
  EXPECT_GT(positions, 1000);
  EXPECT_GT(kinds[0], 10000);
  EXPECT_GT(kinds[MOVE_CASTLE >> 12], 20);
  EXPECT_GT(kinds[MOVE_ENPASSANT >> 12], 5);
  EXPECT_GT(kinds[MOVE_PROMOTION >> 12], 100);
  EXPECT_GT(captures, 1000);
  EXPECT_GT(capturingPromotions, 10);
}

// Random games with rooks and bishops aimed at the corners. The rule is kept
// here independently: a right lasts while neither its king's square nor its
// rook's corner has been left or entered by any move. No generated castle may
// use a right the rule has withdrawn, and the board's rights follow the rule.
TEST(MakeMove, RandomPlayCastlesOnlyWithUntouchedKingAndRook) {
  // Ties a bit of castlingRights to the two squares it depends on. They are the standard ones, so
  // the positions below need their kings on the e-file and their rooks in the corners.
  struct Right {
    int bit;
    Square king, rook;
  };
  constexpr Right rights[] = {{1, E1, H1}, {2, E1, A1}, {4, E8, H8}, {8, E8, A8}};
  const char* fens[] = {
      CASTLING_CORNERS,
      "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/7R/8/6b1/R3K2R b KQkq - 0 1",
      "r3k2r/8/8/r2B4/8/8/8/R3K2R w KQkq - 0 1",
      "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
      "r3k2r/8/r6r/8/8/R6R/8/R3K2R w KQkq - 0 1",
      "r3k2r/1b6/r7/8/8/7R/6B1/R3K2R b KQkq - 0 1",
  };
  std::mt19937 random(2024);
  int castles = 0, emptiedCornersRefilled = 0;
  for (const char* fen : fens) {
    for (int game = 0; game < 100; game++) {
      auto board = boardFromFen(fen);
      // Taken from the board once; from here on it changes by the rule at the end of the ply loop
      // alone.
      int expected = board->castlingRights;
      int takenOnTheCorner = 0;  // rights lost to a capture on their corner
      for (int ply = 0; ply < 60; ply++) {
        ASSERT_EQ(board->castlingRights, expected) << boardToFen(*board);
        for (const Right& r : rights) {
          const Colour colour = r.bit < 4 ? WHITE : BLACK;
          // Counts positions, not events: while a king and a rook of its colour stand at home and
          // that right was lost to a capture, each ply adds one. This is the very situation in
          // which a castle could wrongly come back.
          emptiedCornersRefilled += (takenOnTheCorner & r.bit) &&
                                    board->mailbox[r.king] == makePiece(KING, colour) &&
                                    board->mailbox[r.rook] == makePiece(ROOK, colour);
        }
        const std::vector<Move> legal = legalMoves(*board);
        if (legal.empty()) break;
        for (Move move : legal) {
          if (moveKind(move) != MOVE_CASTLE) continue;
          castles++;
          // Finds the rook's corner from the direction the king goes: from e1 (4) it is 4 + 3 = 7
          // to the right and 4 - 4 = 0 to the left. This holds for the standard setup used here.
          const int rookSquare = moveTo(move) > moveFrom(move) ? moveFrom(move) + 3 : moveFrom(move) - 4;
          for (const Right& r : rights) {
            if (r.king == moveFrom(move) && r.rook == rookSquare) {
              ASSERT_TRUE(expected & r.bit) << boardToFen(*board) << " castles " << moveText(move);
            }
          }
        }
        const Move played = legal[random() % legal.size()];
        for (const Right& r : rights) {
          // Must come before the right is cleared below. While a right is held its own rook still
          // stands in the corner, so a move that lands there is a capture.
          if (moveTo(played) == r.rook && (expected & r.bit)) takenOnTheCorner |= r.bit;
          // Both ends of the move count. A king that leaves e1 clears bits 1 and 2, as both rows
          // name that square, and h1h8 clears a right on either side.
          for (int square : {moveFrom(played), moveTo(played)})
            if (square == r.king || square == r.rook) expected &= ~r.bit;
        }
        UndoRecord undo(*board);
        applyMove(*board, played, undo);
      }
    }
  }
  // Without these floors the test could pass on games that never castled or never refilled a
  // corner.
  EXPECT_GT(castles, 100);
  EXPECT_GT(emptiedCornersRefilled, 10) << "too few games bring a rook back to an emptied corner";
}

// A long line made move by move, then taken back in reverse order, ends where it began.
TEST(MakeMove, LongLineTakenBackRestoresTheBoard) {
  std::mt19937 random(99);
  for (const char* fen : {START_FEN, KIWIPETE, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"}) {
    auto board = boardFromFen(fen);
    const auto start = std::make_unique<Board>(*board);
    // Each move is kept with its own record, since the records have to be used again in reverse
    // order.
    std::vector<std::pair<Move, UndoRecord>> line;
    std::vector<std::unique_ptr<Board>> states;
    for (int ply = 0; ply < 200; ply++) {
      const std::vector<Move> legal = legalMoves(*board);
      if (legal.empty()) break;
      // states[i] is the board before move i. The copy and the record must both be taken before
      // applyMove changes the board.
      states.push_back(std::make_unique<Board>(*board));
      line.emplace_back(legal[random() % legal.size()], UndoRecord(*board));
      applyMove(*board, line.back().first, line.back().second);
    }
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(board->historyLength, static_cast<int>(line.size()));
    // The history keeps the key of the position before each move, so entry i belongs to states[i].
    for (std::size_t i = 0; i < line.size(); i++) EXPECT_EQ(board->keyHistory[i], states[i]->positionHash);
    while (!line.empty()) {
      // The latest move goes first, because a record fits only the position that its own move led
      // to.
      revertMove(*board, line.back().first, line.back().second);
      line.pop_back();
      // With the move already dropped from line, states still holds one entry more, and its last
      // one is the board from before the move just taken back.
      ASSERT_TRUE(sameBoard(*board, *states.back())) << fen << " after taking back to ply " << line.size();
      states.pop_back();
    }
    EXPECT_TRUE(sameBoard(*board, *start));
  }
}

// The half-move clock through make and unmake, and through a position's move list.
TEST(MakeMove, HalfmoveClockAdvancesResetsAndComesBack) {
  struct Case {
    const char* fen;
    const char* move;
    int after;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 20", "e1g1", 8},                 // castling
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 20", "a1a8", 0},                 // a capture
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 20", "a1b1", 8},                 // a quiet rook move
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 42 60", "e2e4", 0},                     // a pawn's double step
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 42 60", "e2e3", 0},                     // and single step
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 30 60", "e5d6", 0},                   // en passant
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 30 60", "a7a8q", 0},                   // a quiet promotion
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 30 60", "a7b8n", 0},                   // a capturing one
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 99 80", "g1f3", 100},                   // the hundredth half-move
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 9999 80", "g1f3", HALFMOVE_CLOCK_CAP},  // the clock stays bounded
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    const Move move = findMove(*board, c.move);
    ASSERT_NE(move, 0) << c.fen << " " << c.move;
    // Read from the board and not from the FEN's number, because the stored clock may be bounded.
    // After a reset to 0 the old count cannot be worked out from the board, so it has to come from
    // the record.
    const int clock = board->halfmoveClock;
    UndoRecord undo(*board);
    applyMove(*board, move, undo);
    EXPECT_EQ(board->halfmoveClock, c.after) << c.fen << " " << c.move;
    revertMove(*board, move, undo);
    EXPECT_EQ(board->halfmoveClock, clock) << c.fen << " " << c.move;
  }

  struct Line {
    const char* position;
    int clock;
  };
  // In the second line five knight moves give 5. In the fourth e7e5 resets the clock and two more
  // knight moves give 2. A clock from a FEN counts on, 97 + 3 = 100, and the last line shows that
  // it runs past 100.
  const Line lines[] = {
      {"position startpos", 0},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 b1c3", 5},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 b1c3 e7e5", 0},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 b1c3 e7e5 c3d5 b8c6", 2},
      {"position startpos moves g1f3 g8f6 b1c3 b8c6 c3b5 c6b4 b5a7", 0},
      {"position startpos moves g1f3 g8f6 b1c3 b8c6 c3b5 c6b4 b5a7 f6g8", 1},
      {"position fen 4k3/8/8/8/8/8/8/4K1N1 w - - 97 80 moves g1f3 e8d8 f3g1", 100},
      {"position fen 4k3/8/8/8/8/8/8/4K1N1 w - - 150 80 moves g1f3", 151},
  };
  for (const Line& l : lines) {
    auto board = std::make_unique<Board>();
    ASSERT_EQ(setupPosition(*board, l.position), "") << l.position;
    EXPECT_EQ(board->halfmoveClock, l.clock) << l.position;
  }
}
