#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/eval/masks.h"
#include "src/rules/bitutils.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/magics.h"
#include "src/rules/move.h"
#include "src/rules/perft.h"
#include "src/rules/position.h"
#include "src/rules/psqt.h"
#include "src/rules/zobrist.h"
#include "tests/core_helpers.h"
#include "tests/positions.h"

namespace {

std::uint64_t xorOfKeys(const Board& board, const KeyTable& keys) {
  std::uint64_t hash = 0;
  for (int s = 0; s < 64; s++)
    if (board.mailbox[s] != EMPTY) hash ^= keys[board.mailbox[s]][s];
  return hash;
}

// The keys as the Windows runtime's rand() seeded with 0 would draw them.
KeyTable expectedKeys() {
  std::uint32_t state = 0;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<std::uint64_t>((state >> 16) & 0x7FFF);
  };
  auto key = [&next] {
    std::uint64_t k = 0;
    for (int i = 0; i < 64; i++) k ^= next() << i;
    return k;
  };
  KeyTable keys{};
  for (int type = 0; type < 6; type++)
    for (int s = 0; s < 64; s++) {
      keys[type * 4][s] = key();
      keys[type * 4 + 1][s] = key();
    }
  return keys;
}

}  // namespace

TEST(Setup, StartPosition) {
  auto board = boardFromFen(START_FEN);
  EXPECT_EQ(board->castlingRights, 15);
  EXPECT_EQ(board->enPassantSquare, -1);
  EXPECT_EQ(board->halfmoveClock, 0);
  EXPECT_EQ(board->sideToMove, WHITE);
  EXPECT_EQ(board->pieceCount, 32);
  EXPECT_EQ(board->openingScore, 0);
  EXPECT_EQ(board->endgameScore, 0);
  EXPECT_EQ(board->historyLength, 0);
  EXPECT_EQ(board->castled[WHITE], 0);
  EXPECT_EQ(board->castled[BLACK], 0);
  EXPECT_EQ(board->colourBitboards[WHITE], 0xFFFFull);
  EXPECT_EQ(board->colourBitboards[BLACK], 0xFFFF000000000000ull);
  EXPECT_EQ(board->colourBitboards[2], ~0ull);
  EXPECT_EQ(board->typeBitboards[PAWN], 0x00FF00000000FF00ull);
  EXPECT_EQ(board->typeBitboards[KNIGHT], 0x4200000000000042ull);
  EXPECT_EQ(board->typeBitboards[BISHOP], 0x2400000000000024ull);
  EXPECT_EQ(board->typeBitboards[ROOK], 0x8100000000000081ull);
  EXPECT_EQ(board->typeBitboards[QUEEN], 0x0800000000000008ull);
  EXPECT_EQ(board->typeBitboards[KING], 0x1000000000000010ull);
  EXPECT_EQ(board->typeBitboards[6], ~0ull);
  const PieceType backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(board->mailbox[f], makePiece(backRank[f], WHITE));
    EXPECT_EQ(board->mailbox[8 + f], makePiece(PAWN, WHITE));
    EXPECT_EQ(board->mailbox[48 + f], makePiece(PAWN, BLACK));
    EXPECT_EQ(board->mailbox[56 + f], makePiece(backRank[f], BLACK));
  }
  for (int s = 16; s < 48; s++) EXPECT_EQ(board->mailbox[s], EMPTY);
  EXPECT_EQ(board->positionHash, xorOfKeys(*board, ZobristKeys));
  EXPECT_EQ(board->pawnHash, xorOfKeys(*board, PawnKeys));
  EXPECT_NE(board->positionHash, 0u);
  EXPECT_TRUE(boardIsConsistent(*board));
}

TEST(Setup, FieldsOfTheFen) {
  struct Case {
    const char* fen;
    int castling, enPassant, halfmove;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", 15, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kQ - 0 1", 6, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", 1, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", 2, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w k - 0 1", 4, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w q - 0 1", 8, -1, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KxQ - 0 1", 3, -1, 0},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 20, 0},
      {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 1", 0, 16, 0},
      {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", 0, 43, 0},
      {"4k3/8/8/7p/8/8/8/4K3 w - h6 0 1", 0, 47, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 7 40", 0, -1, 7},
      {"4k3/8/8/8/8/8/8/4K3 w - - 23 40", 0, -1, 23},
      {"4k3/8/8/8/8/8/8/4K3 w - - - 40", 0, -1, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 123 40", 0, -1, 123},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 40", 0, -1, 0},
      // The clock is read whole, bounded however long, and up to its first non-digit.
      {"4k3/8/8/8/8/8/8/4K3 w - - 150 90", 0, -1, 150},
      {"4k3/8/8/8/8/8/8/4K3 w - - 99 80", 0, -1, 99},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0100 90", 0, -1, 100},
      {"4k3/8/8/8/8/8/8/4K3 w - - 9999 90", 0, -1, 9999},
      {"4k3/8/8/8/8/8/8/4K3 w - - 10000 9", 0, -1, HALFMOVE_CLOCK_CAP},
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999 9", 0, -1, HALFMOVE_CLOCK_CAP},
      {"4k3/8/8/8/8/8/8/4K3 w - - 12x3 9", 0, -1, 12},
      {"4k3/8/8/8/8/8/8/4K3 w - - x12 9", 0, -1, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    auto board = boardFromFen(c.fen);
    EXPECT_EQ(board->castlingRights, c.castling);
    EXPECT_EQ(board->enPassantSquare, c.enPassant);
    EXPECT_EQ(board->halfmoveClock, c.halfmove);
  }
}

TEST(Setup, SideToMove) {
  auto board = boardFromFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(board->sideToMove, BLACK);
  initializeBoard(*board, "4k3/8/8/8/8/8/8/4K3 x - - 0 1");
  EXPECT_EQ(board->sideToMove, BLACK) << "an unknown side letter keeps the previous side";
  initializeBoard(*board, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(board->sideToMove, WHITE);
  initializeBoard(*board, "4k3/8/8/8/8/8/8/4K3 x - - 0 1");
  EXPECT_EQ(board->sideToMove, WHITE);
}

TEST(Setup, EmptyBoard) {
  auto board = boardFromFen(START_FEN);
  initializeBoard(*board, "8/8/8/8/8/8/8/8 w - - 0 1");
  for (int s = 0; s < 64; s++) EXPECT_EQ(board->mailbox[s], EMPTY) << s;
  EXPECT_EQ(board->positionHash, 0u);
  EXPECT_EQ(board->pawnHash, 0u);
  EXPECT_EQ(board->openingScore, 0);
  EXPECT_EQ(board->endgameScore, 0);
  EXPECT_EQ(board->pieceCount, 0);
  for (int c = 0; c < 2; c++) EXPECT_EQ(board->colourBitboards[c], 0u);
  for (int t = 0; t < 6; t++) EXPECT_EQ(board->typeBitboards[t], 0u);
  EXPECT_EQ(board->colourBitboards[2], ~0ull);
  EXPECT_EQ(board->typeBitboards[6], ~0ull);
}

TEST(Setup, PlacementSeparatorsAndSkippedCharacters) {
  auto expected = boardFromFen(KIWIPETE);
  const char* variants[] = {
      "r3k2r\\p1ppqpb1\\bn2pnp1\\3PN3\\1p2P3\\2N2Q1p\\PPPBBPPP\\R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1\\bn2pnp1/3PN3\\1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1pp0qpb1/bn2pnp1/3PN93/1p2P3/2N2Qx1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
  };
  for (const char* fen : variants) {
    SCOPED_TRACE(fen);
    auto board = boardFromFen(START_FEN);
    initializeBoard(*board, fen);
    EXPECT_TRUE(sameBoard(*board, *expected));
  }
}

TEST(Setup, SetupOverwritesEveryField) {
  auto fresh = boardFromFen(KIWIPETE);
  // A board that has played moves, castled and holds another position.
  auto used = boardFromFen(START_FEN);
  initializeBoard(*used, "r3k2r/8/8/8/8/8/8/R3K2R b kq - 5 9");
  UndoRecord undo(*used);
  applyMove(*used, findMove(*used, "e8g8"), undo);
  undo = UndoRecord(*used);
  applyMove(*used, findMove(*used, "e1e2"), undo);
  ASSERT_EQ(used->castled[BLACK], 1);
  ASSERT_EQ(used->historyLength, 2);
  initializeBoard(*used, KIWIPETE);
  EXPECT_TRUE(sameBoard(*used, *fresh));
  EXPECT_EQ(used->historyLength, 0);
  EXPECT_EQ(used->castled[BLACK], 0);
  EXPECT_EQ(used->colourBitboards[2], ~0ull);
  EXPECT_EQ(used->typeBitboards[6], ~0ull);
  // And the same FEN twice gives the same record.
  initializeBoard(*used, KIWIPETE);
  EXPECT_TRUE(sameBoard(*used, *fresh));
}

TEST(Setup, HashesAndSumsFollowTheMailbox) {
  const char* fens[] = {KIWIPETE, PERFT_POSITION_3, PERFT_POSITION_5};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    auto board = boardFromFen(fen);
    int opening = 0, endgame = 0, pieces = 0;
    for (int s = 0; s < 64; s++) {
      opening += PSQTopening[board->mailbox[s]][s];
      endgame += PSQTendgame[board->mailbox[s]][s];
      pieces += board->mailbox[s] != EMPTY;
    }
    EXPECT_EQ(board->positionHash, xorOfKeys(*board, ZobristKeys));
    EXPECT_EQ(board->pawnHash, xorOfKeys(*board, PawnKeys));
    EXPECT_EQ(board->openingScore, opening);
    EXPECT_EQ(board->endgameScore, endgame);
    EXPECT_EQ(board->pieceCount, pieces);
    EXPECT_TRUE(boardIsConsistent(*board));
  }
}

TEST(Setup, HashesIgnoreSideRightsAndEnPassant) {
  auto a = boardFromFen("r3k2r/8/8/8/4P3/8/8/R3K2R w KQkq - 0 1");
  auto b = boardFromFen("r3k2r/8/8/8/4P3/8/8/R3K2R b - e3 0 1");
  EXPECT_EQ(a->positionHash, b->positionHash);
  EXPECT_EQ(a->pawnHash, b->pawnHash);
}

// Setup must stay inside the string and the mailbox whatever the text. The
// text lives in a buffer of exactly its size so that a sanitizer sees any
// read past it; the stale key history doubles as a canary behind the mailbox.
TEST(Setup, MalformedFenStaysInBounds) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  const std::string texts[] = {
      "",
      " ",
      "8",
      "rnbqkbnr",
      start,
      start + " ",
      start + " w",
      start + " w ",
      start + " w KQkq",
      start + " w KQkq ",
      start + " w KQkq e",
      start + " w KQkq e3",
      start + " w KQkq e3 ",
      start + " w KQkq - ",
      start + " w KQkq - 1",
      start + " w KQkq h9 0 1",
      start + " b KQkq a0 0 1",
      start + " w KQkq z9 0 1",
      "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
      "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
      "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
      " w - - 0 1",
      "88888888888888888888888888888888888888888888888888888888888888888888888888888888 w - - 0 1",
      "////////////////////////////////k w - - 0 1",
      "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\K w - - 0 1",
      "k7/8/8/8/8/8/8/K7/8/8/8/8/8/8/8/8/8/8/8/8/8/R7 w - - 0 1",
      "4k3/8/8/8/8/8/8/4K3 w KQkq - 9",
      "4k3/8/8/8/8/8/8/4K3 w KQkq -",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto board = boardFromFen(START_FEN);
    for (int i = 0; i < KEY_HISTORY_SIZE; i++) board->keyHistory[i] = 0x5A5A5A5A00000000ull + i;
    auto exact = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(exact.get(), text.data(), text.size());
    initializeBoard(*board, std::string_view(exact.get(), text.size()));
    for (int i = 0; i < KEY_HISTORY_SIZE; i++)
      ASSERT_EQ(board->keyHistory[i], 0x5A5A5A5A00000000ull + i) << "key history entry " << i;
    for (int s = 0; s < 64; s++) {
      const int code = board->mailbox[s];
      ASSERT_TRUE(code == EMPTY || (code >= 0 && code <= 21 && (code & 3) < 2)) << s << ": " << code;
    }
    EXPECT_EQ(board->historyLength, 0);
    // A board that the engine accepts must be searchable.
    if (positionProblem(*board) == nullptr) {
      EXPECT_LT(board->enPassantSquare, 64);
      EXPECT_LE(allMoves(*board).size(), static_cast<std::size_t>(MAX_MOVES));
      (void)perft(*board, 2);
    }
  }
}

// Texts that are no FEN are refused by the checked setup, with a reason;
// what real FENs carry is accepted.
TEST(Setup, FenProblems) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  struct Case {
    std::string fen;
    bool accepted;
  };
  const Case cases[] = {
      {start + " w KQkq - 0 1", true},
      {start + " b - - 12 40", true},
      {start + " w KQkq -", true},
      {start + " w KQkq", true},
      {start + " w", true},
      {start + " w - - - -", true},
      {start + " w kqKQ e3 0 1", true},
      {start + " w KQkq - 0 1 moves e2e4 e7e5", true},
      {start + "\tw  KQkq \t -  0\t1", true},
      {"r3k2r\\p1ppqpb1\\bn2pnp1\\3PN3\\1p2P3\\2N2Q1p\\PPPBBPPP\\R3K2R w KQkq - 0 1", true},
      {"", false},
      {"   ", false},
      {start, false},
      {start + " ", false},
      {start + " x KQkq - 0 1", false},
      {start + " W KQkq - 0 1", false},
      {start + " wb KQkq - 0 1", false},
      {start + " w KQkqx - 0 1", false},
      {start + " w KQkq e4 0 1", false},
      {start + " w KQkq e 0 1", false},
      {start + " w KQkq e33 0 1", false},
      {"rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true},
      {"rnbqkbnr/pppppppp/81/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp//8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"/rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNx w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w - - 0 1", false},
  };
  for (const Case& c : cases) {
    const char* problem = fenProblem(c.fen);
    if (c.accepted) {
      EXPECT_EQ(problem, nullptr) << '"' << c.fen << "\": " << problem;
    } else {
      ASSERT_NE(problem, nullptr) << '"' << c.fen << '"';
      EXPECT_GT(std::strlen(problem), 0u);
    }
  }
  // A refused text leaves the board as it was; an accepted one sets it up.
  auto board = boardFromFen(KIWIPETE);
  const auto before = std::make_unique<Board>(*board);
  EXPECT_NE(setupFromFen(*board, start + " x - - 0 1"), nullptr);
  EXPECT_TRUE(sameBoard(*board, *before));
  EXPECT_EQ(setupFromFen(*board, START_FEN), nullptr);
  EXPECT_TRUE(sameBoard(*board, *boardFromFen(START_FEN)));
  EXPECT_NE(setupFromFen(*board, "QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1"), nullptr);
}

// Each form of the castling field grants the rights with the rooks it names;
// a king or rook off the standard squares makes the game a Chess960 one, and
// the FEN writer then names the rights by their rooks' files.
TEST(Setup, CastlingFieldForms) {
  constexpr int none = -1;
  struct Case {
    const char* fen;
    int rights;
    std::array<int, 4> rooks;  // by castlingIndex, for the rights granted
    bool chess960;
    const char* written;  // the castling field boardToFen writes
  };
  const Case cases[] = {
      {START_FEN, 15, {H1, A1, H8, A8}, false, "KQkq"},
      // The Shredder form of the standard start: the same rights, in a Chess960 game.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {H1, A1, H8, A8}, true, "HAha"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w aAhH - 0 1", 15, {H1, A1, H8, A8}, true, "HAha"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, {H1, F1, H8, F8}, true, "HFhf"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, {H1, F1, H8, F8}, true, "HFhf"},
      {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1", 15, {C1, A1, C8, A8}, true, "CAca"},
      {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w Kq - 0 1", 9, {C1, none, none, A8}, true, "Ca"},
      // X-FEN: K and Q the outermost rooks, a file letter an inner one.
      {"r2k1rr1/8/8/8/8/8/8/1R1K1RR1 w KQkq - 0 1", 15, {G1, B1, G8, A8}, true, "GBga"},
      {"r2k1rr1/8/8/8/8/8/8/1R1K1RR1 w FQfq - 0 1", 15, {F1, B1, F8, A8}, true, "FBfa"},
      {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", 1, {G1, none, none, none}, true, "G"},
      // A letter repeated for the same rook is one right.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KKQq - 0 1", 11, {H1, A1, none, A8}, false, "KQq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KHQq - 0 1", 11, {H1, A1, none, A8}, true, "HAa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(fenProblem(c.fen), nullptr);
    auto board = boardFromFen(c.fen);
    EXPECT_EQ(board->castlingRights, c.rights);
    for (int index = 0; index < 4; index++) {
      if (c.rooks[index] != none) {
        EXPECT_EQ(board->castlingPaths[index].rookFrom, c.rooks[index]) << index;
      }
    }
    EXPECT_EQ(board->chess960, c.chess960);
    std::istringstream fields(boardToFen(*board));
    std::string placement, side, castling;
    fields >> placement >> side >> castling;
    EXPECT_EQ(castling, c.written);
    // What the writer wrote sets up the same rights and rooks.
    EXPECT_TRUE(sameBoard(*boardFromFen(boardToFen(*board)), *board));
  }
}

// A castling letter without its king or rook on the home rank is dropped, with
// a note that names it and says why; a repeated letter is read once, with one
// note. The board is the one the remaining letters set up, with the same moves.
TEST(Setup, StaleAndRepeatedCastlingLetters) {
  struct Case {
    const char* fen;
    const char* remaining;  // the castling field of the same board, as the FEN writer writes it
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
       "-",
       {"castling 'K' dropped: no white rook on the first rank on the h-file side of the king",
        "castling 'Q' dropped: no white rook on the first rank on the a-file side of the king",
        "castling 'k' dropped: no black rook on the eighth rank on the h-file side of the king",
        "castling 'q' dropped: no black rook on the eighth rank on the a-file side of the king"}},
      {"r3k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1",
       "Qq",
       {"castling 'K' dropped: no white rook on the first rank on the h-file side of the king",
        "castling 'k' dropped: no black rook on the eighth rank on the h-file side of the king"}},
      // A rook on the other side of the king does not count.
      {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1",
       "-",
       {"castling 'Q' dropped: no white rook on the first rank on the a-file side of the king"}},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1",
       "-",
       {"castling 'K' dropped: the white king is not on the first rank",
        "castling 'Q' dropped: the white king is not on the first rank"}},
      {"r6r/4k3/8/8/8/8/8/R3K2R b KQkq - 0 1",
       "KQ",
       {"castling 'k' dropped: the black king is not on the eighth rank",
        "castling 'q' dropped: the black king is not on the eighth rank"}},
      // Shredder letters name squares: an empty one, a black rook, the king's own.
      {"4k3/8/8/8/8/8/8/4K2R w B - 0 1", "-", {"castling 'B' dropped: no white rook on b1"}},
      {"4k3/8/8/8/8/8/8/rR2K3 w A - 0 1", "-", {"castling 'A' dropped: no white rook on a1"}},
      {"4k3/8/8/8/8/8/8/4K3 w E - 0 1", "-", {"castling 'E' dropped: no white rook on e1"}},
      {"1k6/8/8/8/8/8/8/R3K3 w a - 0 1", "-", {"castling 'a' dropped: no black rook on a8"}},
      // A Chess960 game whose h1 rook has gone: the rest stays, in its form.
      {"r3k2r/8/8/8/8/8/8/R3K3 w HAha - 0 1", "Aha", {"castling 'H' dropped: no white rook on h1"}},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRK1 w KQkq - 0 1",
       "Fhf",
       {"castling 'K' dropped: no white rook on the first rank on the h-file side of the king"}},
      // Repeated letters, the same right named twice, and a dropped letter repeated.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KKqq - 0 1",
       "Kq",
       {"castling 'K', 'q' repeat a letter or right named before: read once"}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HHaa - 0 1",
       "Ha",
       {"castling 'H', 'a' repeat a letter or right named before: read once"}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KHQq - 0 1",
       "HAa",
       {"castling 'H' repeats a letter or right named before: read once"}},
      {"4k2r/8/8/8/8/8/8/4K3 w kh - 0 1",
       "h",
       {"castling 'h' repeats a letter or right named before: read once"}},
      {"4k3/8/8/8/8/8/8/4K3 w KKQ - 0 1",
       "-",
       {"castling 'K' dropped: no white rook on the first rank on the h-file side of the king",
        "castling 'Q' dropped: no white rook on the first rank on the a-file side of the king",
        "castling 'K' repeats a letter or right named before: read once"}},
      {START_FEN, "KQkq", {}},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "-", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(fenProblem(c.fen), nullptr);
    EXPECT_EQ(castlingNotes(c.fen), c.notes);
    auto board = boardFromFen(c.fen);
    const std::string written = boardToFen(*board);
    std::istringstream fields(written);
    std::string placement, side, castling;
    fields >> placement >> side >> castling;
    EXPECT_EQ(castling, c.remaining);
    // The same rights, rooks and moves as the remaining letters give.
    auto remaining = boardFromFen(written);
    EXPECT_TRUE(sameBoard(*board, *remaining));
    EXPECT_EQ(perft(*board, 2), perft(*remaining, 2));
    // And the board the protocol sets up is that one.
    auto set = boardFromFen(KIWIPETE);
    EXPECT_EQ(setupFromFen(*set, c.fen), nullptr);
    EXPECT_TRUE(sameBoard(*set, *board));
  }
}

// What still refuses a castling field, with the reason.
TEST(Setup, CastlingFieldRefusals) {
  struct Case {
    const char* fen;
    const char* reason;  // a part of the refusal
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1", "must stand between its castling rooks"},
      {"4k3/8/8/8/8/8/8/R2RK3 w QD - 0 1", "must stand between its castling rooks"},
      {"4k1rr/8/8/8/8/8/8/4K3 w gh - 0 1", "must stand between its castling rooks"},
      {"4k3/8/8/8/8/8/8/4K2R w KI - 0 1", "neither '-' nor letters from KQkq and the files A-H, a-h"},
      {"4k3/8/8/8/8/8/8/4K2R w K- - 0 1", "neither '-' nor letters from KQkq and the files A-H, a-h"},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq1 - 0 1", "neither '-' nor letters from KQkq and the files A-H, a-h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const char* problem = fenProblem(c.fen);
    ASSERT_NE(problem, nullptr);
    EXPECT_NE(std::string(problem).find(c.reason), std::string::npos) << problem;
    // The board stays as it was.
    auto board = boardFromFen(KIWIPETE);
    const auto before = std::make_unique<Board>(*board);
    EXPECT_NE(setupFromFen(*board, c.fen), nullptr);
    EXPECT_TRUE(sameBoard(*board, *before));
  }
}

// Runs of blanks and tabs between the fields read as single blanks.
TEST(Setup, FieldsSeparatedByAnyWhitespace) {
  auto expected = boardFromFen("r3k2r/8/8/8/4P3/8/8/R3K2R b Kq e3 17 40");
  for (const char* fen :
       {"r3k2r/8/8/8/4P3/8/8/R3K2R\tb\tKq\te3\t17\t40", "  r3k2r/8/8/8/4P3/8/8/R3K2R   b Kq  e3 17  40 ",
        "r3k2r/8/8/8/4P3/8/8/R3K2R \t b \t Kq \t e3 \t 17 \t 40"}) {
    auto board = boardFromFen(fen);
    EXPECT_TRUE(sameBoard(*board, *expected)) << fen;
    EXPECT_EQ(board->halfmoveClock, 17) << fen;
    EXPECT_EQ(board->enPassantSquare, 20) << fen;
  }
}

// The square counter stays within two ranks of the board whatever the text:
// more separators or digits than an int can count would overflow it (a
// sanitized build stops on that), and a counter run far off the board comes
// back after a rank or two instead of staying lost.
TEST(Setup, SquareCounterStaysBoundedOnHugePlacements) {
  constexpr std::size_t slashes = (std::size_t{1} << 31) / 16 + 1024;
  std::string text(slashes, '/');
  text += "88K w - - 0 1";  // two ranks up from the lowest count: a1
  auto board = boardFromFen(START_FEN);
  initializeBoard(*board, text);
  EXPECT_EQ(board->mailbox[0], makePiece(KING, WHITE));
  EXPECT_EQ(board->pieceCount, 1);
  EXPECT_NE(fenProblem(text), nullptr);

  text.assign(std::size_t{1} << 24, '8');
  text += "//k w - - 0 1";  // two ranks down from the highest count: a7
  initializeBoard(*board, text);
  EXPECT_EQ(board->mailbox[48], makePiece(KING, BLACK));
  EXPECT_EQ(board->pieceCount, 1);
  EXPECT_NE(fenProblem(text), nullptr);
}

TEST(Setup, PositionProblems) {
  struct Case {
    const char* fen;
    bool searchable;
  };
  const Case cases[] = {
      {START_FEN, true},
      {KIWIPETE, true},
      {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", true},   // the side to move may be in check
      {"8/8/8/8/8/8/8/8 w - - 0 1", false},        // no kings
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},      // no white king
      {"8/8/8/8/8/8/8/4K3 b - - 0 1", false},      // no black king
      {"4k3/8/8/8/8/8/8/2K1K3 w - - 0 1", false},  // two white kings
      {"3kk3/8/8/8/8/8/8/4K3 b - - 0 1", false},   // two black kings
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},  // black is in check, white to move
      {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", false},  // white is in check by a pawn
      {"4k3/8/8/8/8/5n2/8/4K3 b - - 0 1", false},  // ... by a knight
      {"4k3/8/8/8/8/8/8/3qK3 b - - 0 1", false},   // ... by a queen
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},   // a white pawn on the last rank
      {"4k3/8/8/8/8/8/8/4K2p w - - 0 1", false},   // a black pawn on the first
      {"4k2P/8/8/8/8/8/8/p3K3 w - - 0 1", false},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", true},  // 218 moves: nine queens, no pawn
      {"QQQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1", false},           // 17 men
      {"1QQQQQQQ/QQQQQQQQ/8/3k4/8/8/8/K7 w - - 0 1", false},           // 16 men, 15 queens promoted
      {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true},             // the full set
      {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNQ w - - 0 1", false},            // a second queen, no pawn missing
      {"4k3/8/8/8/8/8/1PPPPPPP/RNBQKBNQ w - - 0 1", true},             // ... one missing
      {"4k3/8/8/8/8/8/1PPPPPPP/RNBQKRRQ w - - 0 1", false},            // ... and a third rook
      {"4k3/8/8/8/8/8/PPPPPPPP/RNBBKBNR w - - 0 1", false},            // a third bishop
      {"4k3/8/8/8/8/8/PPPPPPPP/RNNQKBNR w - - 0 1", false},            // a third knight
      {"nnnnk3/pppppp2/8/8/8/8/8/4K3 w - - 0 1", true},                // black: two knights promoted
      {"nnnnk3/ppppppp1/8/8/8/8/8/4K3 w - - 0 1", false},              // ... with one pawn missing
  };
  for (const Case& c : cases) {
    auto board = boardFromFen(c.fen);
    const char* problem = positionProblem(*board);
    if (c.searchable) {
      EXPECT_EQ(problem, nullptr) << c.fen << ": " << (problem ? problem : "");
    } else {
      EXPECT_NE(problem, nullptr) << c.fen;
      if (problem) {
        EXPECT_GT(std::strlen(problem), 0u) << c.fen;
      }
    }
  }
}

TEST(Zobrist, KeysComeFromTheEnginesOwnGenerator) {
  auto board = boardFromFen(START_FEN);
  const KeyTable expected = expectedKeys();
  // Anchors of the sequence, worked out once by hand from the generator.
  EXPECT_EQ(ZobristKeys[0][0], 0x4382C6D8A9AEDB88ull);
  EXPECT_EQ(ZobristKeys[1][0], 0x6F6F882FDDE7A558ull);
  EXPECT_EQ(ZobristKeys[21][63], 0x486AC844341EE209ull);
  std::set<std::uint64_t> distinct;
  for (int code = 0; code < 32; code++) {
    const bool piece = code <= 21 && (code & 3) < 2;
    for (int s = 0; s < 64; s++) {
      ASSERT_EQ(ZobristKeys[code][s], piece ? expected[code][s] : 0) << code << " " << s;
      if (piece) distinct.insert(ZobristKeys[code][s]);
    }
  }
  EXPECT_EQ(distinct.size(), 768u);
}

TEST(Zobrist, PawnKeysHoldOnlyThePawnRows) {
  auto board = boardFromFen(START_FEN);
  for (int code = 0; code < 32; code++)
    for (int s = 0; s < 64; s++)
      ASSERT_EQ(PawnKeys[code][s], code <= 1 ? ZobristKeys[code][s] : 0) << code << " " << s;
}

TEST(PrintBoard, StartPosition) {
  auto board = boardFromFen(START_FEN);
  const std::string line = "\n     |----|----|----|----|----|----|----|----|";
  const std::string expected = line + "\n    8|  r |  n |  b |  q |  k |  b |  n |  r |" + line +
                               "\n    7|  p |  p |  p |  p |  p |  p |  p |  p |" + line +
                               "\n    6|    |    |    |    |    |    |    |    |" + line +
                               "\n    5|    |    |    |    |    |    |    |    |" + line +
                               "\n    4|    |    |    |    |    |    |    |    |" + line +
                               "\n    3|    |    |    |    |    |    |    |    |" + line +
                               "\n    2| *P | *P | *P | *P | *P | *P | *P | *P |" + line +
                               "\n    1| *R | *N | *B | *Q | *K | *B | *N | *R |" + line +
                               "\n        A    B    C    D    E    F    G    H\n";
  EXPECT_EQ(captureStdout([&] { printBoard(*board); }), expected);
}
