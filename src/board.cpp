/*
 * Turns FEN text into a full board, judges whether that board can be played, prints it and counts
 * its move tree. The text fills only the mailbox and the state fields; bitboards, hashes and
 * scores are then derived from the mailbox in one pass, so they agree with it. Malformed text is
 * read without an error, so a caller that needs a usable position asks positionProblem after the
 * set-up and before generating moves.
 */
#include "board.h"

#include <cstdio>

#include "bitutils.h"
#include "magics.h"
#include "masks.h"
#include "move.h"
#include "movegen.h"
#include "psqt.h"
#include "zorbist.h"

namespace {

// The -1 for any other character lets the caller pass over it without using up a square.
int pieceFromLetter(char c) {
  switch (c) {
    case 'P':
      return makePiece(PAWN, WHITE);
    case 'p':
      return makePiece(PAWN, BLACK);
    case 'N':
      return makePiece(KNIGHT, WHITE);
    case 'n':
      return makePiece(KNIGHT, BLACK);
    case 'B':
      return makePiece(BISHOP, WHITE);
    case 'b':
      return makePiece(BISHOP, BLACK);
    case 'R':
      return makePiece(ROOK, WHITE);
    case 'r':
      return makePiece(ROOK, BLACK);
    case 'Q':
      return makePiece(QUEEN, WHITE);
    case 'q':
      return makePiece(QUEEN, BLACK);
    case 'K':
      return makePiece(KING, WHITE);
    case 'k':
      return makePiece(KING, BLACK);
    default:
      return -1;
  }
}

// A reader that yields '\0' past the end, so a FEN cut short anywhere reads
// as if its remaining fields were empty.
struct FenReader {
  std::string_view text;
  std::size_t pos = 0;

  [[nodiscard]] char peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  // Stops at the end of the text, so a skip of several characters cannot carry pos beyond it.
  void skip(std::size_t n = 1) { pos = pos + n < text.size() ? pos + n : text.size(); }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An en-passant square counts only where a pawn of the side not to move has
// just made its double step past it; anything else would let a capture remove
// a pawn that is not there.
int plausibleEnPassantSquare(const Board& board, int square) {
  // The number is computed from two unchecked characters, so it can be anything.
  if (square < 0 || square > 63) return -1;
  const int mover = board.sideToMove;
  const int rank = square >> 3;
  // Ranks count from zero, so White to move needs the sixth rank. For e6 (44) the black pawn must
  // stand on e5 (36), with e6 and e7 (52) empty. This test also keeps both neighbouring squares on
  // the board.
  if (rank != (mover == WHITE ? 5 : 2)) return -1;
  const int pawnSquare = mover == WHITE ? square - 8 : square + 8;
  const int originSquare = mover == WHITE ? square + 8 : square - 8;
  if (board.mailbox[pawnSquare] != makePiece(PAWN, !mover)) return -1;
  if (board.mailbox[square] != EMPTY || board.mailbox[originSquare] != EMPTY) return -1;
  return square;
}

}  // namespace

void initalizeBoard(Board& board, std::string_view fen) {
  // The keys and piece-square scores are read further down, so these tables must be ready first.
  initalizeMagics();
  initalizeZorbist();
  initalizePSQT();
  initalizeMasks();

  FenReader in{fen};

  // A malformed placement must not leave pieces of an earlier position behind.
  board.mailbox.fill(EMPTY);
  // Starts at a8, as FEN lists the top rank first.
  int square = 56;
  for (char c = in.peek(); c != ' ' && c != '\0'; in.skip(), c = in.peek()) {
    if (c == '/' || c == '\\') {
      // A full rank leaves square one past its end: after the eighth rank it is 64, and 64 - 16 =
      // 48 is a7.
      square -= 16;
    } else if (c >= '1' && c <= '8') {
      for (int i = 0; i < c - '0'; i++, square++)
        if (square >= 0 && square < 64) board.mailbox[square] = EMPTY;
    } else if (int piece = pieceFromLetter(c); piece >= 0) {
      // Ranks that are too long or too many move square off the board; it goes on counting, but
      // nothing is written there.
      if (square >= 0 && square < 64) board.mailbox[square] = piece;
      square++;
    }
  }
  in.skip();

  if (in.peek() == 'w') board.sideToMove = WHITE;
  if (in.peek() == 'b') board.sideToMove = BLACK;
  in.skip(2);

  // One bit for each right, so "KQkq" gives 15 and "Kq" gives 1 + 8 = 9.
  board.castlingRights = 0;
  for (char c = in.peek(); c != ' ' && c != '\0'; in.skip(), c = in.peek()) {
    if (c == 'K') board.castlingRights |= 1;
    if (c == 'Q') board.castlingRights |= 2;
    if (c == 'k') board.castlingRights |= 4;
    if (c == 'q') board.castlingRights |= 8;
  }
  in.skip();

  int enPassant = -1;
  if (in.peek() == '-') {
    in.skip(2);
  } else if (in.peek() != '\0') {
    // "e3" gives 4 + 8 * 2 = 20. The result is only a candidate until the pieces and the side to
    // move are known.
    enPassant = (in.peek() - 'a') + 8 * (in.peek(1) - '1');
    in.skip(3);
  }

  board.halfmoveClock = 0;
  // "7" gives 7 and "42" gives 42; a missing field leaves the clock at zero.
  if (const char c = in.peek(); isDigit(c)) {
    const char next = in.peek(1);
    board.halfmoveClock = isDigit(next) ? 10 * (c - '0') + (next - '0') : c - '0';
  }

  // The entries past the two colours and the six piece types are full masks, not sets of pieces.
  // Everything else starts at zero because the loop only adds to it.
  board.colourBitboards = {0, 0, ~Bitboard{0}};
  board.typeBitboards = {0, 0, 0, 0, 0, 0, ~Bitboard{0}};
  board.positionHash = 0;
  board.pawnHash = 0;
  board.openingScore = 0;
  board.endgameScore = 0;
  for (int s = 0; s < 64; s++) {
    const int piece = board.mailbox[s];
    board.colourBitboards[pieceColour(piece)] |= squareBit(s);
    board.typeBitboards[pieceType(piece)] |= squareBit(s);
    // At this point the hash covers the placement of the pieces only.
    board.positionHash ^= ZorbistKeys[piece][s];
    board.pawnHash ^= PawnKeys[piece][s];
    board.openingScore += PSQTopening[piece][s];
    board.endgameScore += PSQTendgame[piece][s];
  }
  board.colourBitboards[2] = ~Bitboard{0};
  board.typeBitboards[6] = ~Bitboard{0};

  // A castling right stands for the king on its home square; without the king
  // there, castling would conjure a second one.
  if (board.mailbox[4] != makePiece(KING, WHITE)) board.castlingRights &= ~3;
  // 3 and 12 cover White's and Black's pairs of bits: with the black king away from e8, 15 becomes
  // 3.
  if (board.mailbox[60] != makePiece(KING, BLACK)) board.castlingRights &= ~12;
  // Needs the final mailbox and side to move, so it cannot run while the field is being read.
  board.enPassantSquare = plausibleEnPassantSquare(board, enPassant);

  board.historyLength = 0;
  board.pieceCount = countSetBits(board.colourBitboards[WHITE] | board.colourBitboards[BLACK]);
  board.castled = {0, 0};
}

// Returns the first problem found as a string literal, which the caller must not free, or null
// when there is none. The kings are counted first, so the check test at the end has a king to look
// at.
const char* positionProblem(const Board& board) {
  const Bitboard kings = board.typeBitboards[KING];
  if (countSetBits(kings & board.colourBitboards[WHITE]) != 1) return "white must have exactly one king";
  if (countSetBits(kings & board.colourBitboards[BLACK]) != 1) return "black must have exactly one king";
  const Bitboard pawns = board.typeBitboards[PAWN];
  if (countSetBits(pawns & board.colourBitboards[WHITE]) > 8) return "white has more than eight pawns";
  if (countSetBits(pawns & board.colourBitboards[BLACK]) > 8) return "black has more than eight pawns";
  // The side to move could otherwise capture the king.
  if (!isNotInCheck(board, !board.sideToMove)) return "the side not to move is in check";
  return nullptr;
}

void printBoard(const Board& board) {
  // Indexed by piece type, so the order must match the piece numbering.
  static constexpr const char* Letters = "PNBRQK";
  for (int rank = 7; rank >= 0; rank--) {
    std::printf("\n     |----|----|----|----|----|----|----|----|\n");
    std::printf("    %d", rank + 1);
    for (int file = 0; file < 8; file++) {
      const int piece = board.mailbox[rank * 8 + file];
      if (pieceColour(piece) == WHITE)
        std::printf("| *%c ", Letters[pieceType(piece)]);
      else if (pieceColour(piece) == BLACK)
        std::printf("|  %c ", Letters[pieceType(piece)] + ('a' - 'A'));
      else
        std::printf("|    ");
    }
    std::printf("|");
  }
  std::printf("\n     |----|----|----|----|----|----|----|----|");
  std::printf("\n        A    B    C    D    E    F    G    H\n");
}

// Counts the leaf positions exactly depth plies down, leaving the board as it was. The depth must
// not be negative. From the start position, depth 1 gives 20 and depth 2 gives 400.
std::uint64_t perft(Board& board, int depth) {
  if (depth == 0) return 1;
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  std::uint64_t nodes = 0;
  UndoRecord undo;
  for (int i = count - 1; i >= 0; i--) {
    applyMove(board, moves[i], undo);
    // The generator may return moves that leave the mover's own king in check, so legality is
    // tested after the move, when the mover is the side not to move. At depth 1 a legal move is
    // counted without another call.
    if (isNotInCheck(board, !board.sideToMove)) nodes += depth == 1 ? 1 : perft(board, depth - 1);
    // Illegal moves are taken back too; the next move needs the original board, and undo is reused
    // for it.
    revertMove(board, moves[i], undo);
  }
  return nodes;
}
