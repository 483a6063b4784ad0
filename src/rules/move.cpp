#include "rules/move.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "rules/bitutils.h"
#include "rules/psqt.h"
#include "rules/zobrist.h"

namespace {

// A castle's squares: the king goes to the g- or c-file, its rook beside it on
// the f- or d-file, whatever their start squares.
struct CastleSquares {
  Square kingFrom, kingTo, rookFrom, rookTo;
};

[[nodiscard]] inline CastleSquares castleSquares(const Board& board, Colour side, Move move) {
  const Square kingTo = moveTo(move);
  const bool queenside = (kingTo & 4) == 0;  // the c-file, not the g-file
  return {moveFrom(move), kingTo, board.castlingPaths[castlingIndex(side, queenside)].rookFrom,
          queenside ? kingTo + 1 : kingTo - 1};
}

// The board changes below are their own inverse on the bitboards (XOR), so
// make and unmake share them, unmake with the squares swapped.

// Side's king and rook from their first squares to their second. Either may
// stay, or land where the other stood: both leave before either arrives.
[[gnu::always_inline]] inline void moveCastlers(Board& board, Colour side, Square kingFrom, Square kingTo,
                                                Square rookFrom, Square rookTo) {
  const Bitboard king = squareBit(kingFrom) ^ squareBit(kingTo);
  const Bitboard rook = squareBit(rookFrom) ^ squareBit(rookTo);
  board.colourBitboards[side] ^= king ^ rook;
  board.typeBitboards[KING] ^= king;
  board.typeBitboards[ROOK] ^= rook;
  board.mailbox[kingFrom] = EMPTY;
  board.mailbox[rookFrom] = EMPTY;
  board.mailbox[kingTo] = makePiece(KING, side);
  board.mailbox[rookTo] = makePiece(ROOK, side);
}

// Side's pawn from one square to the other, and capturedSquare left holding
// captured: EMPTY when the capture is made, the pawn again when it is undone.
[[gnu::always_inline]] inline void moveEnPassantPawns(Board& board, Colour side, Square from, Square to,
                                                      Square capturedSquare, Piece captured) {
  const Bitboard capturedBit = squareBit(capturedSquare);
  const Bitboard moverBits = squareBit(from) | squareBit(to);
  board.colourBitboards[!side] ^= capturedBit;
  board.colourBitboards[side] ^= moverBits;
  board.typeBitboards[PAWN] ^= moverBits | capturedBit;
  board.mailbox[from] = EMPTY;
  board.mailbox[to] = makePiece(PAWN, side);
  board.mailbox[capturedSquare] = captured;
}

// A promotion's bitboards: side's pawn off from, the promoted piece on to in
// place of captured (EMPTY, whose slots are the sinks, for none).
[[gnu::always_inline]] inline void flipPromotionBits(Board& board, Colour side, Square from, Square to,
                                                     PieceType promotedType, Piece captured) {
  const Bitboard toBit = squareBit(to);
  board.colourBitboards[side] ^= squareBit(from) | toBit;
  board.colourBitboards[pieceColour(captured)] ^= toBit;
  board.typeBitboards[PAWN] ^= squareBit(from);
  board.typeBitboards[promotedType] ^= toBit;
  board.typeBitboards[pieceType(captured)] ^= toBit;
}

// What a piece on a square adds to the position's key and to its two sums,
// side by side, so that a move finds each piece's with one lookup. The pawn
// key is the key summed over the pawns alone.
struct SquareTerms {
  std::uint64_t key;
  int opening;
  int endgame;
};
static_assert(sizeof(SquareTerms) == 16, "a lookup is a shift");

// [piece code][square]; the EMPTY row is zero. Its sources are constant, so
// they are in place before this is built at start-up.
const std::array<std::array<SquareTerms, 64>, 32> Terms = [] {
  std::array<std::array<SquareTerms, 64>, 32> terms{};
  for (int piece = 0; piece < 32; piece++)
    for (int square = 0; square < 64; square++)
      terms[piece][square] = {ZobristKeys[piece][square], PSQTopening[piece][square],
                              PSQTendgame[piece][square]};
  return terms;
}();

[[nodiscard]] constexpr std::uint64_t pawnMask(Piece piece) {
  return pieceType(piece) == PAWN ? ~std::uint64_t{0} : 0;
}

// The board's key and sums as a piece moves, leaves or arrives. Only make
// needs them: unmake puts the saved state back whole.
[[gnu::always_inline]] inline void moveTerms(Board& board, Piece piece, Square from, Square to) {
  const SquareTerms& f = Terms[piece][from];
  const SquareTerms& t = Terms[piece][to];
  const std::uint64_t keys = f.key ^ t.key;
  board.openingScore += t.opening - f.opening;
  board.endgameScore += t.endgame - f.endgame;
  board.positionHash ^= keys;
  board.pawnHash ^= keys & pawnMask(piece);
}

[[gnu::always_inline]] inline void removeTerms(Board& board, Piece piece, Square square) {
  const SquareTerms& t = Terms[piece][square];
  board.openingScore -= t.opening;
  board.endgameScore -= t.endgame;
  board.positionHash ^= t.key;
  board.pawnHash ^= t.key & pawnMask(piece);
}

[[gnu::always_inline]] inline void addTerms(Board& board, Piece piece, Square square) {
  const SquareTerms& t = Terms[piece][square];
  board.openingScore += t.opening;
  board.endgameScore += t.endgame;
  board.positionHash ^= t.key;
  board.pawnHash ^= t.key & pawnMask(piece);
}

// The rarer kinds stay out of line, so the normal move's path is short enough
// to be inlined where moves are made. The caller has pushed the key and
// passed the move to the other side.
[[gnu::noinline]] void applySpecialMove(Board& board, Move move, UndoRecord& undo) {
  const Colour side = undo.state.sideToMove;
  const Square from = moveFrom(move);
  const Square to = moveTo(move);

  switch (moveKind(move)) {
    case MOVE_CASTLE: {
      const CastleSquares c = castleSquares(board, side, move);
      moveCastlers(board, side, c.kingFrom, c.kingTo, c.rookFrom, c.rookTo);
      moveTerms(board, makePiece(KING, side), c.kingFrom, c.kingTo);
      moveTerms(board, makePiece(ROOK, side), c.rookFrom, c.rookTo);
      board.castled[side] = 1;
      board.castlingRights &= board.castleMask[c.kingFrom];
      board.enPassantSquare = NO_SQUARE;
      board.halfmoveClock = std::min(board.halfmoveClock + 1, HALFMOVE_CLOCK_CAP);
      break;
    }
    case MOVE_ENPASSANT: {
      const Piece oppPawn = makePiece(PAWN, !side);
      const Square capSq = static_cast<Square>(undo.state.enPassantSquare + 16 * side - 8);
      moveEnPassantPawns(board, side, from, to, capSq, EMPTY);
      moveTerms(board, makePiece(PAWN, side), from, to);
      removeTerms(board, oppPawn, capSq);
      undo.capturedPiece = oppPawn;
      board.enPassantSquare = NO_SQUARE;
      board.pieceCount -= 1;
      board.halfmoveClock = 0;
      break;
    }
    default: {  // MOVE_PROMOTION
      const PieceType promotedType = promotionType(move);
      const Piece promoted = makePiece(promotedType, side);
      const Piece captured = board.mailbox[to];
      flipPromotionBits(board, side, from, to, promotedType, captured);
      removeTerms(board, makePiece(PAWN, side), from);
      removeTerms(board, captured, to);  // nothing for EMPTY
      addTerms(board, promoted, to);
      undo.capturedPiece = captured;
      board.mailbox[to] = promoted;
      board.mailbox[from] = EMPTY;
      board.castlingRights &= board.castleMask[to];  // a capture of a castling rook
      board.enPassantSquare = NO_SQUARE;
      board.pieceCount -= captured != EMPTY;
      board.halfmoveClock = 0;
      break;
    }
  }
}

[[gnu::noinline]] void revertSpecialMove(Board& board, Move move, const UndoRecord& undo) {
  const Colour side = undo.state.sideToMove;
  const Square from = moveFrom(move);
  const Square to = moveTo(move);

  switch (moveKind(move)) {
    case MOVE_CASTLE: {
      const CastleSquares c = castleSquares(board, side, move);
      moveCastlers(board, side, c.kingTo, c.kingFrom, c.rookTo, c.rookFrom);
      board.castled[side] = 0;
      break;
    }
    case MOVE_ENPASSANT:
      moveEnPassantPawns(board, side, to, from,
                         static_cast<Square>(undo.state.enPassantSquare + 16 * side - 8), undo.capturedPiece);
      break;
    default:  // MOVE_PROMOTION
      flipPromotionBits(board, side, from, to, promotionType(move), undo.capturedPiece);
      board.mailbox[to] = undo.capturedPiece;
      board.mailbox[from] = makePiece(PAWN, side);
      break;
  }
}

}  // namespace

void applyMove(Board& board, Move move, UndoRecord& undo) {
  assert(undo.state == static_cast<const BoardState&>(board));
  assert(board.historyLength < KEY_HISTORY_SIZE);

  // The side and the key history's place come from the record: what decides
  // the addresses of a move's writes should not wait on the board's state,
  // which the previous move's unmake has only just written back.
  const BoardState& before = undo.state;
  const Colour side = before.sideToMove;
  board.keyHistory[before.historyLength] = before.positionHash;
  board.historyLength = before.historyLength + 1;
  board.sideToMove = !side;

  if (moveKind(move) != MOVE_NORMAL) {
    applySpecialMove(board, move, undo);
    assert(boardIsConsistent(board));
    return;
  }
  const Square from = moveFrom(move);
  const Square to = moveTo(move);
  const Bitboard fromBit = squareBit(from);
  const Bitboard toBit = squareBit(to);
  const Piece mover = board.mailbox[from];
  const Piece captured = board.mailbox[to];
  undo.capturedPiece = captured;
  if (captured != EMPTY) {
    board.colourBitboards[pieceColour(captured)] ^= toBit;
    board.typeBitboards[pieceType(captured)] ^= toBit;
    removeTerms(board, captured, to);
    board.pieceCount -= 1;
  }
  board.colourBitboards[side] ^= fromBit | toBit;
  board.typeBitboards[pieceType(mover)] ^= fromBit | toBit;
  board.mailbox[to] = mover;
  board.mailbox[from] = EMPTY;
  // Landing on a castling rook's square takes its right too: a rook captured
  // there must not let a later rook on the same square castle.
  if ((fromBit | toBit) & board.castlingSquares)
    board.castlingRights &= board.castleMask[from] & board.castleMask[to];
  moveTerms(board, mover, from, to);
  // A pawn's move spans 7, 8, 9 or 16 squares either way; only 16 leaves 16 in the low five bits.
  const bool doubleStep = pieceType(mover) == PAWN && ((to - from) & 31) == 16;
  board.enPassantSquare = doubleStep ? static_cast<Square>((from + to) / 2) : NO_SQUARE;
  // A capture or a pawn move can never be undone on the board: the count restarts.
  board.halfmoveClock = captured != EMPTY || pieceType(mover) == PAWN
                            ? 0
                            : std::min(board.halfmoveClock + 1, HALFMOVE_CLOCK_CAP);
  assert(boardIsConsistent(board));
}

// Debug builds check the board after each make and unmake; a check before
// would only repeat the previous one.
void revertMove(Board& board, Move move, const UndoRecord& undo) {
  if (moveKind(move) == MOVE_NORMAL) {
    const Colour side = undo.state.sideToMove;
    const Square from = moveFrom(move);
    const Square to = moveTo(move);
    const Bitboard fromBit = squareBit(from);
    const Bitboard toBit = squareBit(to);
    const Piece mover = board.mailbox[to];
    const Piece captured = undo.capturedPiece;
    // The mover's bits flip before the captured piece's are set again: a
    // pawn that took a pawn touches the pawn bitboard twice.
    board.colourBitboards[side] ^= fromBit | toBit;
    board.colourBitboards[pieceColour(captured)] |= toBit;
    board.typeBitboards[pieceType(mover)] ^= fromBit | toBit;
    board.typeBitboards[pieceType(captured)] |= toBit;
    board.mailbox[from] = mover;
    board.mailbox[to] = captured;
  } else {
    revertSpecialMove(board, move, undo);
  }
  static_cast<BoardState&>(board) = undo.state;
  assert(boardIsConsistent(board));
}

bool boardIsConsistent(const Board& board) {
  Bitboard colours[2] = {0, 0};
  Bitboard types[6] = {0, 0, 0, 0, 0, 0};
  std::uint64_t positionHash = 0;
  std::uint64_t pawnHash = 0;
  int opening = 0;
  int endgame = 0;
  for (Square s = A1; s <= H8; ++s) {
    const Piece piece = board.mailbox[s];
    if (piece == EMPTY) continue;
    if (piece < 0 || piece > 21 || pieceColour(piece) > 1 || pieceType(piece) > KING) return false;
    colours[pieceColour(piece)] |= squareBit(s);
    types[pieceType(piece)] |= squareBit(s);
    positionHash ^= ZobristKeys[piece][s];
    pawnHash ^= PawnKeys[piece][s];
    opening += PSQTopening[piece][s];
    endgame += PSQTendgame[piece][s];
  }
  for (int c = 0; c < 2; c++)
    if (colours[c] != board.colourBitboards[c]) return false;
  for (int t = 0; t < 6; t++)
    if (types[t] != board.typeBitboards[t]) return false;
  return positionHash == board.positionHash && pawnHash == board.pawnHash && opening == board.openingScore &&
         endgame == board.endgameScore && countSetBits(colours[0] | colours[1]) == board.pieceCount &&
         board.historyLength <= KEY_HISTORY_SIZE;
}
