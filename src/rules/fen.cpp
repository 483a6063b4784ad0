#include "rules/fen.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "rules/bitboards.h"
#include "rules/bitutils.h"
#include "rules/psqt.h"
#include "rules/zobrist.h"

namespace {

Piece pieceFromLetter(char c) {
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
      return EMPTY;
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
Square plausibleEnPassantSquare(const Board& board, int square) {
  if (square < 0 || square > 63) return NO_SQUARE;
  const Colour mover = board.sideToMove;
  const int rank = square >> 3;
  if (rank != (mover == WHITE ? 5 : 2)) return NO_SQUARE;
  const int pawnSquare = mover == WHITE ? square - 8 : square + 8;
  const int originSquare = mover == WHITE ? square + 8 : square - 8;
  if (board.mailbox[pawnSquare] != makePiece(PAWN, !mover)) return NO_SQUARE;
  if (board.mailbox[square] != EMPTY || board.mailbox[originSquare] != EMPTY) return NO_SQUARE;
  return static_cast<Square>(square);
}

// The pieces of a placement, whatever the text: a malformed one leaves no
// pieces of an earlier position behind and writes nothing outside mailbox.
void readPlacement(std::string_view placement, std::array<Piece, 64>& mailbox) {
  mailbox.fill(EMPTY);
  // Kept within a little more than the board, so no text can overflow it.
  constexpr int lowestSquare = -16;
  constexpr int highestSquare = 80;
  int square = 56;
  for (const char c : placement) {
    if (c == '/' || c == '\\') {
      square = std::max(square - 16, lowestSquare);
    } else if (c >= '1' && c <= '8') {
      for (int i = 0; i < c - '0'; i++) {
        if (square >= 0 && square < 64) mailbox[square] = EMPTY;
        square = std::min(square + 1, highestSquare);
      }
    } else if (const Piece piece = pieceFromLetter(c); piece != EMPTY) {
      if (square >= 0 && square < 64) mailbox[square] = piece;
      square = std::min(square + 1, highestSquare);
    }
  }
}

// The rights a castling field grants over a placement, and their rooks.
struct CastlingField {
  int rights = 0;
  std::array<Square, 2> king{};  // by colour, where it has a right
  std::array<Square, 4> rook{};  // by castlingIndex, where its right is granted
  bool fileLetters = false;      // a right was named by its rook's file
};

// Why a castling letter grants nothing, in words, for castlingNotes.
std::string droppedLetter(char c, Colour colour, char letter, bool kingHome) {
  const std::string who = colour == WHITE ? "white" : "black";
  const std::string rank = colour == WHITE ? "first" : "eighth";
  std::string why = std::string("castling '") + c + "' dropped: ";
  if (!kingHome) return why + "the " + who + " king is not on the " + rank + " rank";
  if (letter == 'k' || letter == 'q')
    return why + "no " + who + " rook on the " + rank + " rank on the " + (letter == 'k' ? "h" : "a") +
           "-file side of the king";
  return why + "no " + who + " rook on " + letter + (colour == WHITE ? '1' : '8');
}

// Reads a castling field: '-', or letters in Shredder form (the castling rooks'
// files, upper case for White: "HAha") or X-FEN form ("KQkq" for the outermost
// rook on that side of the king, a file letter for an inner one), which may be
// mixed. A letter whose king or rook is not on its home rank grants nothing:
// GUIs often leave KQkq standing after the pieces have gone, and the rights
// that remain are exact. A letter that repeats a right is read once. Returns
// why the field cannot be read at all (a character that is no letter of
// either form, two rights on one side of the king), or nullptr. With notes,
// each dropped letter adds a line that says which and why, and the repeated
// letters one line.
const char* readCastlingField(std::string_view text, const std::array<Piece, 64>& mailbox,
                              CastlingField& field, std::vector<std::string>* notes = nullptr) {
  static constexpr const char* TwoRooks[2] = {
      "two white castling rights name rooks on one side of the king, which must stand between its castling "
      "rooks",
      "two black castling rights name rooks on one side of the king, which must stand between its castling "
      "rooks"};
  field = CastlingField{};
  const char* problem = nullptr;
  std::array<bool, 128> seen{};  // the letters dropped or granted so far
  std::string repeated;
  for (const char c : text) {
    if (c == '-') continue;
    const Colour colour = c >= 'a' ? BLACK : WHITE;
    const char letter = static_cast<char>(colour == BLACK ? c : c - 'A' + 'a');
    if (letter != 'k' && letter != 'q' && (letter < 'a' || letter > 'h')) {
      if (problem == nullptr)
        problem = "the castling field is neither '-' nor letters from KQkq and the files A-H, a-h";
      continue;
    }
    if (seen[static_cast<unsigned char>(c)]) {
      if (notes != nullptr) repeated.push_back(c);
      continue;
    }
    seen[static_cast<unsigned char>(c)] = true;
    const Square home = colour == WHITE ? A1 : A8;
    int kingFile = -1;
    for (int file = 7; file >= 0; file--)
      if (mailbox[home + file] == makePiece(KING, colour)) kingFile = file;
    const Piece rook = makePiece(ROOK, colour);
    int rookFile = -1;
    if (kingFile >= 0 && letter == 'k') {
      for (int file = kingFile + 1; file < 8; file++)
        if (mailbox[home + file] == rook) rookFile = file;
    } else if (kingFile >= 0 && letter == 'q') {
      for (int file = kingFile - 1; file >= 0; file--)
        if (mailbox[home + file] == rook) rookFile = file;
    } else if (kingFile >= 0 && mailbox[home + letter - 'a'] == rook) {
      rookFile = letter - 'a';
    }
    if (rookFile < 0) {
      if (notes != nullptr) notes->push_back(droppedLetter(c, colour, letter, kingFile >= 0));
      continue;
    }
    const bool byFile = letter != 'k' && letter != 'q';
    const int index = castlingIndex(colour, rookFile < kingFile);
    if (field.rights >> index & 1) {
      if (field.rook[index] != home + rookFile) {
        if (problem == nullptr) problem = TwoRooks[colour];
        continue;
      }
      // Another letter for a right granted already (K and H for the same
      // rook): read once, yet still a sign that the GUI names rooks by file.
      if (notes != nullptr) repeated.push_back(c);
      field.fileLetters = field.fileLetters || byFile;
      continue;
    }
    field.rights |= 1 << index;
    field.fileLetters = field.fileLetters || byFile;
    field.king[colour] = home + kingFile;
    field.rook[index] = home + rookFile;
  }
  if (notes != nullptr && !repeated.empty()) {
    std::string letters;
    for (const char c : repeated) letters += std::string(letters.empty() ? "'" : ", '") + c + "'";
    notes->push_back("castling " + letters + (repeated.size() == 1 ? " repeats" : " repeat") +
                     " a letter or right named before: read once");
  }
  return problem;
}

// The castling paths and masks of the granted rights. Rights named by file
// letters, or a king or rook off the standard squares, make the game a
// Chess960 one.
void setCastling(Board& board, const CastlingField& field) {
  board.castlingRights = field.rights;
  board.castlingPaths = {};
  board.castleMask.fill(ALL_CASTLING);
  board.castlingSquares = 0;
  board.chess960 = field.fileLetters;
  for (int index = 0; index < 4; index++) {
    if (!(field.rights >> index & 1)) continue;
    const Colour colour = static_cast<Colour>(index >> 1);
    const bool queenside = (index & 1) != 0;
    const Square home = colour == WHITE ? A1 : A8;
    const Square kingFrom = field.king[colour];
    const Square rookFrom = field.rook[index];
    const Square kingTo = home + (queenside ? 2 : 6);
    const Square rookTo = home + (queenside ? 3 : 5);
    const Bitboard castlers = squareBit(kingFrom) | squareBit(rookFrom);
    CastlingPath& path = board.castlingPaths[index];
    path.rookFrom = rookFrom;
    path.move = makeMove(kingFrom, kingTo, MOVE_CASTLE);
    path.empty = (BetweenSquares[kingFrom][kingTo] | squareBit(kingTo) | BetweenSquares[rookFrom][rookTo] |
                  squareBit(rookTo)) &
                 ~castlers;
    path.safe = BetweenSquares[kingFrom][kingTo];
    board.castleMask[kingFrom] &= ~CastlingRightsOf[colour];
    board.castleMask[rookFrom] &= ~(1 << index);
    board.castlingSquares |= castlers;
    if (kingFrom != home + 4 || rookFrom != home + (queenside ? 0 : 7)) board.chess960 = true;
  }
}

}  // namespace

void initializeBoard(Board& board, std::string_view fen) {
  FenFields fields{fen};
  const std::string_view placement = fields.next();

  readPlacement(placement, board.mailbox);

  const std::string_view side = fields.next();
  if (at(side, 0) == 'w') board.sideToMove = WHITE;
  if (at(side, 0) == 'b') board.sideToMove = BLACK;

  CastlingField castling;
  (void)readCastlingField(fields.next(), board.mailbox, castling);
  setCastling(board, castling);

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
  for (Square s = A1; s <= H8; ++s) {
    const Piece piece = board.mailbox[s];
    board.colourBitboards[pieceColour(piece)] |= squareBit(s);
    board.typeBitboards[pieceType(piece)] |= squareBit(s);
    board.positionHash ^= ZobristKeys[piece][s];
    board.pawnHash ^= PawnKeys[piece][s];
    board.openingScore += PSQTopening[piece][s];
    board.endgameScore += PSQTendgame[piece][s];
  }
  board.colourBitboards[2] = ~Bitboard{0};
  board.typeBitboards[6] = ~Bitboard{0};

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
    } else if (pieceFromLetter(c) != EMPTY) {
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
  if (castling != "-" && castling.find_first_not_of("KQkqABCDEFGHabcdefgh") != std::string_view::npos)
    return "the castling field is neither '-' nor letters from KQkq and the files A-H, a-h";
  std::array<Piece, 64> mailbox;
  readPlacement(placement, mailbox);
  CastlingField granted;
  if (const char* problem = readCastlingField(castling, mailbox, granted)) return problem;

  const std::string_view enPassant = fields.next();
  if (!enPassant.empty() && enPassant != "-" &&
      !(enPassant.size() == 2 && enPassant[0] >= 'a' && enPassant[0] <= 'h' &&
        (enPassant[1] == '3' || enPassant[1] == '6')))
    return "the en-passant field is neither '-' nor a square on the third or sixth rank";
  // The move counters, when present, and any text after them are not checked:
  // positions often come without counters or with a move list behind them.
  return nullptr;
}

std::vector<std::string> castlingNotes(std::string_view fen) {
  FenFields fields{fen};
  std::array<Piece, 64> mailbox;
  readPlacement(fields.next(), mailbox);
  (void)fields.next();
  CastlingField granted;
  std::vector<std::string> notes;
  (void)readCastlingField(fields.next(), mailbox, granted, &notes);
  return notes;
}
