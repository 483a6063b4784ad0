#include "move.h"

#include <algorithm>
#include <cassert>

#include "bitutils.h"
#include "psqt.h"
#include "zobrist.h"

namespace {

// A castle's squares: the king goes to the g- or c-file, its rook beside it on
// the f- or d-file, whatever their start squares.
struct CastleSquares {
  int kingFrom, kingTo, rookFrom, rookTo;
};

[[nodiscard]] inline CastleSquares castleSquares(const Board& board, int side, Move move) {
  const int kingTo = moveTo(move);
  const bool queenside = (kingTo & 4) == 0;  // the c-file, not the g-file
  return {moveFrom(move), kingTo, board.castlingPaths[castlingIndex(side, queenside)].rookFrom,
          queenside ? kingTo + 1 : kingTo - 1};
}

// The board changes below are their own inverse on the bitboards (XOR), so
// make and unmake share them, unmake with the squares swapped.

// Side's king and rook from their first squares to their second. Either may
// stay, or land where the other stood: both leave before either arrives.
[[gnu::always_inline]] inline void moveCastlers(Board& board, int side, int kingFrom, int kingTo,
                                                int rookFrom, int rookTo) {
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
[[gnu::always_inline]] inline void moveEnPassantPawns(Board& board, int side, int from, int to,
                                                      int capturedSquare, int captured) {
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
[[gnu::always_inline]] inline void flipPromotionBits(Board& board, int side, int from, int to,
                                                     PieceType promotedType, int captured) {
  const Bitboard toBit = squareBit(to);
  board.colourBitboards[side] ^= squareBit(from) | toBit;
  board.colourBitboards[pieceColour(captured)] ^= toBit;
  board.typeBitboards[PAWN] ^= squareBit(from);
  board.typeBitboards[promotedType] ^= toBit;
  board.typeBitboards[pieceType(captured)] ^= toBit;
}

// The rarer kinds stay out of line, so the normal move's path is short enough
// to be inlined where moves are made.
[[gnu::noinline]] void applySpecialMove(Board& board, Move move, UndoRecord& undo) {
  const int side = !board.sideToMove;
  const int opp = !side;
  const int from = moveFrom(move);
  const int to = moveTo(move);

  switch (moveKind(move)) {
    case MOVE_CASTLE: {
      const int king = makePiece(KING, side);
      const int rook = makePiece(ROOK, side);
      const CastleSquares c = castleSquares(board, side, move);
      moveCastlers(board, side, c.kingFrom, c.kingTo, c.rookFrom, c.rookTo);
      board.castled[side] = 1;
      board.castlingRights &= board.castleMask[c.kingFrom];
      board.openingScore += PSQTopening[king][c.kingTo] - PSQTopening[king][c.kingFrom] +
                            PSQTopening[rook][c.rookTo] - PSQTopening[rook][c.rookFrom];
      board.endgameScore += PSQTendgame[king][c.kingTo] - PSQTendgame[king][c.kingFrom] +
                            PSQTendgame[rook][c.rookTo] - PSQTendgame[rook][c.rookFrom];
      board.positionHash ^= ZobristKeys[king][c.kingFrom] ^ ZobristKeys[king][c.kingTo] ^
                            ZobristKeys[rook][c.rookFrom] ^ ZobristKeys[rook][c.rookTo];
      board.pawnHash ^= PawnKeys[king][c.kingFrom] ^ PawnKeys[king][c.kingTo] ^ PawnKeys[rook][c.rookFrom] ^
                        PawnKeys[rook][c.rookTo];
      board.enPassantSquare = -1;
      board.halfmoveClock = std::min(board.halfmoveClock + 1, HALFMOVE_CLOCK_CAP);
      break;
    }
    case MOVE_ENPASSANT: {
      const int pawn = makePiece(PAWN, side);
      const int oppPawn = makePiece(PAWN, opp);
      const int capSq = board.enPassantSquare + 16 * side - 8;
      moveEnPassantPawns(board, side, from, to, capSq, EMPTY);
      undo.capturedPiece = oppPawn;
      board.openingScore += PSQTopening[pawn][to] - PSQTopening[pawn][from] - PSQTopening[oppPawn][capSq];
      board.endgameScore += PSQTendgame[pawn][to] - PSQTendgame[pawn][from] - PSQTendgame[oppPawn][capSq];
      board.positionHash ^= ZobristKeys[oppPawn][capSq] ^ ZobristKeys[pawn][from] ^ ZobristKeys[pawn][to];
      board.pawnHash ^= PawnKeys[oppPawn][capSq] ^ PawnKeys[pawn][from] ^ PawnKeys[pawn][to];
      board.enPassantSquare = -1;
      board.pieceCount -= 1;
      board.halfmoveClock = 0;
      break;
    }
    default: {  // MOVE_PROMOTION
      const int promotedType = promotionType(move);
      const int promoted = makePiece(promotedType, side);
      const int pawn = board.mailbox[from];
      const int captured = board.mailbox[to];
      flipPromotionBits(board, side, from, to, promotedType, captured);
      undo.capturedPiece = captured;
      board.mailbox[to] = promoted;
      board.mailbox[from] = EMPTY;
      board.castlingRights &= board.castleMask[to];  // a capture of a castling rook
      board.openingScore += PSQTopening[promoted][to] - PSQTopening[pawn][from] - PSQTopening[captured][to];
      board.endgameScore += PSQTendgame[promoted][to] - PSQTendgame[pawn][from] - PSQTendgame[captured][to];
      board.positionHash ^= ZobristKeys[pawn][from] ^ ZobristKeys[promoted][to] ^ ZobristKeys[captured][to];
      board.pawnHash ^= PawnKeys[pawn][from] ^ PawnKeys[promoted][to] ^ PawnKeys[captured][to];
      board.enPassantSquare = -1;
      board.pieceCount -= captured != EMPTY;
      board.halfmoveClock = 0;
      break;
    }
  }
}

[[gnu::noinline]] void revertSpecialMove(Board& board, Move move, const UndoRecord& undo) {
  const int side = undo.sideToMove;
  const int from = moveFrom(move);
  const int to = moveTo(move);

  switch (moveKind(move)) {
    case MOVE_CASTLE: {
      const CastleSquares c = castleSquares(board, side, move);
      moveCastlers(board, side, c.kingTo, c.kingFrom, c.rookTo, c.rookFrom);
      board.castled[side] = 0;
      break;
    }
    case MOVE_ENPASSANT:
      moveEnPassantPawns(board, side, to, from, undo.enPassantSquare + 16 * side - 8, undo.capturedPiece);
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
  assert(board.historyLength < KEY_HISTORY_SIZE);

  const int side = board.sideToMove;
  undo.sideToMove = side;
  undo.castlingRights = board.castlingRights;
  undo.openingScore = board.openingScore;
  undo.endgameScore = board.endgameScore;
  undo.enPassantSquare = board.enPassantSquare;
  undo.pawnHash = board.pawnHash;
  undo.positionHash = board.positionHash;
  undo.pieceCount = board.pieceCount;
  undo.halfmoveClock = board.halfmoveClock;

  board.keyHistory[board.historyLength++] = board.positionHash;
  board.sideToMove = !side;

  if (moveKind(move) != MOVE_NORMAL) {
    applySpecialMove(board, move, undo);
    assert(boardIsConsistent(board));
    return;
  }
  const int from = moveFrom(move);
  const int to = moveTo(move);
  const Bitboard fromBit = squareBit(from);
  const Bitboard toBit = squareBit(to);
  const int mover = board.mailbox[from];
  const int captured = board.mailbox[to];
  undo.capturedPiece = captured;
  if (captured != EMPTY) {
    board.colourBitboards[pieceColour(captured)] ^= toBit;
    board.typeBitboards[pieceType(captured)] ^= toBit;
    board.openingScore -= PSQTopening[captured][to];
    board.endgameScore -= PSQTendgame[captured][to];
    board.positionHash ^= ZobristKeys[captured][to];
    board.pawnHash ^= PawnKeys[captured][to];
    board.pieceCount -= 1;
  }
  board.colourBitboards[side] ^= fromBit | toBit;
  board.typeBitboards[pieceType(mover)] ^= fromBit | toBit;
  board.mailbox[to] = mover;
  board.mailbox[from] = EMPTY;
  // Landing on a castling rook's square takes its right too: a rook captured
  // there must not let a later rook on the same square castle.
  board.castlingRights &= board.castleMask[from] & board.castleMask[to];
  board.openingScore += PSQTopening[mover][to] - PSQTopening[mover][from];
  board.endgameScore += PSQTendgame[mover][to] - PSQTendgame[mover][from];
  board.positionHash ^= ZobristKeys[mover][from] ^ ZobristKeys[mover][to];
  board.pawnHash ^= PawnKeys[mover][from] ^ PawnKeys[mover][to];
  // A pawn's move spans 7, 8, 9 or 16 squares either way; only 16 leaves 16 in the low five bits.
  const bool doubleStep = pieceType(mover) == PAWN && ((to - from) & 31) == 16;
  board.enPassantSquare = doubleStep ? (from + to) / 2 : -1;
  // A capture or a pawn move can never be undone on the board: the count restarts.
  board.halfmoveClock = captured != EMPTY || pieceType(mover) == PAWN
                            ? 0
                            : std::min(board.halfmoveClock + 1, HALFMOVE_CLOCK_CAP);
  assert(boardIsConsistent(board));
}

// Debug builds check the board after each make and unmake; a check before
// would only repeat the previous one.
void revertMove(Board& board, Move move, const UndoRecord& undo) {
  board.historyLength--;
  if (moveKind(move) == MOVE_NORMAL) {
    const int side = undo.sideToMove;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const Bitboard fromBit = squareBit(from);
    const Bitboard toBit = squareBit(to);
    const int mover = board.mailbox[to];
    const int captured = undo.capturedPiece;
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
  board.sideToMove = undo.sideToMove;
  board.castlingRights = undo.castlingRights;
  board.enPassantSquare = undo.enPassantSquare;
  board.openingScore = undo.openingScore;
  board.endgameScore = undo.endgameScore;
  board.pawnHash = undo.pawnHash;
  board.positionHash = undo.positionHash;
  board.pieceCount = undo.pieceCount;
  board.halfmoveClock = undo.halfmoveClock;
  assert(boardIsConsistent(board));
}

bool boardIsConsistent(const Board& board) {
  Bitboard colours[2] = {0, 0};
  Bitboard types[6] = {0, 0, 0, 0, 0, 0};
  std::uint64_t positionHash = 0;
  std::uint64_t pawnHash = 0;
  int opening = 0;
  int endgame = 0;
  for (int s = 0; s < 64; s++) {
    const int piece = board.mailbox[s];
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
         board.historyLength >= 0 && board.historyLength <= KEY_HISTORY_SIZE;
}
