#include "fen.h"

#include <algorithm>

#include "bitutils.h"
#include "psqt.h"
#include "zobrist.h"

namespace {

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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a FEN into its blank-separated fields; runs of blanks and tabs count
// as one separator. Yields empty fields past the end.
struct FenFields {
  std::string_view text;
  std::size_t pos = 0;

  std::string_view next() {
    while (pos < text.size() && isBlank(text[pos])) pos++;
    const std::size_t begin = pos;
    while (pos < text.size() && !isBlank(text[pos])) pos++;
    return text.substr(begin, pos - begin);
  }
};

[[nodiscard]] char at(std::string_view field, std::size_t i) { return i < field.size() ? field[i] : '\0'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An en-passant square counts only where a pawn of the side not to move has
// just made its double step past it; anything else would let a capture remove
// a pawn that is not there.
int plausibleEnPassantSquare(const Board& board, int square) {
  if (square < 0 || square > 63) return -1;
  const int mover = board.sideToMove;
  const int rank = square >> 3;
  if (rank != (mover == WHITE ? 5 : 2)) return -1;
  const int pawnSquare = mover == WHITE ? square - 8 : square + 8;
  const int originSquare = mover == WHITE ? square + 8 : square - 8;
  if (board.mailbox[pawnSquare] != makePiece(PAWN, !mover)) return -1;
  if (board.mailbox[square] != EMPTY || board.mailbox[originSquare] != EMPTY) return -1;
  return square;
}

}  // namespace

void initializeBoard(Board& board, std::string_view fen) {
  FenFields fields{fen};
  const std::string_view placement = fields.next();

  // A malformed placement must not leave pieces of an earlier position behind.
  board.mailbox.fill(EMPTY);
  // Kept within a little more than the board, so no text can overflow it.
  constexpr int lowestSquare = -16;
  constexpr int highestSquare = 80;
  int square = 56;
  for (const char c : placement) {
    if (c == '/' || c == '\\') {
      square = std::max(square - 16, lowestSquare);
    } else if (c >= '1' && c <= '8') {
      for (int i = 0; i < c - '0'; i++) {
        if (square >= 0 && square < 64) board.mailbox[square] = EMPTY;
        square = std::min(square + 1, highestSquare);
      }
    } else if (int piece = pieceFromLetter(c); piece >= 0) {
      if (square >= 0 && square < 64) board.mailbox[square] = piece;
      square = std::min(square + 1, highestSquare);
    }
  }

  const std::string_view side = fields.next();
  if (at(side, 0) == 'w') board.sideToMove = WHITE;
  if (at(side, 0) == 'b') board.sideToMove = BLACK;

  board.castlingRights = 0;
  for (const char c : fields.next()) {
    if (c == 'K') board.castlingRights |= WHITE_KINGSIDE;
    if (c == 'Q') board.castlingRights |= WHITE_QUEENSIDE;
    if (c == 'k') board.castlingRights |= BLACK_KINGSIDE;
    if (c == 'q') board.castlingRights |= BLACK_QUEENSIDE;
  }

  int enPassant = -1;
  if (const std::string_view field = fields.next(); field.size() >= 2 && field[0] != '-') {
    enPassant = (field[0] - 'a') + 8 * (field[1] - '1');
  }

  // Read whole, however many digits; past the cap every count means the same.
  board.halfmoveClock = 0;
  for (const char c : fields.next()) {
    if (!isDigit(c)) break;
    board.halfmoveClock = std::min(10 * board.halfmoveClock + (c - '0'), HALFMOVE_CLOCK_CAP);
  }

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
    board.positionHash ^= ZobristKeys[piece][s];
    board.pawnHash ^= PawnKeys[piece][s];
    board.openingScore += PSQTopening[piece][s];
    board.endgameScore += PSQTendgame[piece][s];
  }
  board.colourBitboards[2] = ~Bitboard{0};
  board.typeBitboards[6] = ~Bitboard{0};

  // A castling right stands for the king on its home square; without the king
  // there, castling would conjure a second one.
  if (board.mailbox[E1] != makePiece(KING, WHITE)) board.castlingRights &= ~WHITE_CASTLING;
  if (board.mailbox[E8] != makePiece(KING, BLACK)) board.castlingRights &= ~BLACK_CASTLING;
  board.enPassantSquare = plausibleEnPassantSquare(board, enPassant);

  board.historyLength = 0;
  board.pieceCount = countSetBits(board.colourBitboards[WHITE] | board.colourBitboards[BLACK]);
  board.castled = {0, 0};
}

const char* fenProblem(std::string_view fen) {
  FenFields fields{fen};
  const std::string_view placement = fields.next();
  if (placement.empty()) return "the FEN is empty";
  int ranks = 1;
  int squares = 0;  // of the current rank; stops counting past a full rank
  for (const char c : placement) {
    if (c == '/' || c == '\\') {
      if (squares != 8) return "a rank of the placement does not hold eight squares";
      if (++ranks > 8) return "the placement has more than eight ranks";
      squares = 0;
    } else if (c >= '1' && c <= '8') {
      squares += c - '0';
    } else if (pieceFromLetter(c) >= 0) {
      squares++;
    } else {
      return "the placement holds a character that is neither a piece nor a digit from 1 to 8";
    }
    if (squares > 8) return "a rank of the placement does not hold eight squares";
  }
  if (squares != 8) return "a rank of the placement does not hold eight squares";
  if (ranks != 8) return "the placement has fewer than eight ranks";

  const std::string_view side = fields.next();
  if (side != "w" && side != "b") return "the side to move is neither 'w' nor 'b'";

  const std::string_view castling = fields.next();
  if (castling != "-" && castling.find_first_not_of("KQkq") != std::string_view::npos)
    return "the castling field is neither '-' nor letters from KQkq";

  const std::string_view enPassant = fields.next();
  if (!enPassant.empty() && enPassant != "-" &&
      !(enPassant.size() == 2 && enPassant[0] >= 'a' && enPassant[0] <= 'h' &&
        (enPassant[1] == '3' || enPassant[1] == '6')))
    return "the en-passant field is neither '-' nor a square on the third or sixth rank";
  // The move counters, when present, and any text after them are not checked:
  // positions often come without counters or with a move list behind them.
  return nullptr;
}
