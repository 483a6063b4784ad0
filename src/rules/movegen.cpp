/*
 * Generates moves in two stages: bitboard shifts and attack tables list pseudo-legal moves, then
 * isLegal plays each one and rejects those that leave the mover's king attacked. One template
 * serves both the full list and the non-quiet one, so the two share their move order. The
 * generators append at count, which the caller must set before the first call. The legality
 * functions change the board while they work and put it back before returning.
 */
#include "rules/movegen.h"

#include "rules/bitutils.h"
#include "rules/magics.h"
#include "rules/move.h"

namespace {

// Room that one more piece (27 queen moves) may need: positions with more
// pieces than chess allows stop short instead of overflowing the caller's
// list. Pawn moves come first and, with at most eight pawns a side (setup
// refuses more), cannot fill it.
constexpr int PIECE_ROOM = 28;

// Captures and quiet moves are encoded alike; applyMove finds a captured piece in the mailbox.
// Targets come out from the lowest square up.
inline void addTargets(Move* moves, int& count, Square from, Bitboard targets) {
  while (targets) {
    const Square to = getLsbIndex(targets);
    moves[count++] = makeMove(from, to);
    targets &= targets - 1;
  }
}

// Pawn moves whose from square lies a fixed distance behind the target.
inline void addPawnMoves(Move* moves, int& count, Bitboard targets, int offset) {
  while (targets) {
    const Square to = getLsbIndex(targets);
    moves[count++] = makeMove(to - offset, to);
    targets &= targets - 1;
  }
}

// Each target yields four moves, queen first.
inline void addPromotions(Move* moves, int& count, Bitboard targets, int offset) {
  while (targets) {
    const Square to = getLsbIndex(targets);
    const Square from = to - offset;
    moves[count++] = makeMove(from, to, MOVE_PROMOTION, PROMO_QUEEN);
    moves[count++] = makeMove(from, to, MOVE_PROMOTION, PROMO_ROOK);
    moves[count++] = makeMove(from, to, MOVE_PROMOTION, PROMO_BISHOP);
    moves[count++] = makeMove(from, to, MOVE_PROMOTION, PROMO_KNIGHT);
    targets &= targets - 1;
  }
}

// Looks back from the en-passant square to the two squares a capturing pawn can stand on. For
// White and d6 (43) these are e5 (36) and c5 (34); for Black and d3 (19), c4 (26) and e4 (28).
inline void addEnPassant(const Board& board, Move* moves, int& count) {
  const Square e = static_cast<Square>(board.enPassantSquare);
  if (board.sideToMove == WHITE) {
    if (e > 39) {
      // On the h-file, 47 - 7 = 40 would wrap round to a6; the other three file tests exclude the
      // same kind of wrap.
      if (e != 47 && board.mailbox[e - 7] == makePiece(PAWN, WHITE))
        moves[count++] = makeMove(e - 7, e, MOVE_ENPASSANT);
      if (e != 40 && board.mailbox[e - 9] == makePiece(PAWN, WHITE))
        moves[count++] = makeMove(e - 9, e, MOVE_ENPASSANT);
    }
  } else if (e >= 1 && e <= 39) {
    if (e != 16 && board.mailbox[e + 7] == makePiece(PAWN, BLACK))
      moves[count++] = makeMove(e + 7, e, MOVE_ENPASSANT);
    if (e != 23 && board.mailbox[e + 9] == makePiece(PAWN, BLACK))
      moves[count++] = makeMove(e + 9, e, MOVE_ENPASSANT);
  }
}

// Piece moves onto targetMask, in the fixed order knights, diagonal sliders,
// straight sliders, king.
inline void addPieceMoves(const Board& board, Move* moves, int& count, Bitboard friendly, Bitboard occupied,
                          Bitboard targetMask) {
  const auto& types = board.typeBitboards;
  for (Bitboard b = types[KNIGHT] & friendly; b; b &= b - 1) {
    // Checked before each piece, not each move: at most MAX_MOVES - 28 entries are in use here, so
    // a single piece's moves always fit.
    if (count > MAX_MOVES - PIECE_ROOM) return;
    const Square s = getLsbIndex(b);
    addTargets(moves, count, s, KnightMap[s] & targetMask);
  }
  // A queen is visited in this loop and again in the next, so her diagonal and straight moves
  // appear apart in the list.
  for (Bitboard b = (types[BISHOP] | types[QUEEN]) & friendly; b; b &= b - 1) {
    if (count > MAX_MOVES - PIECE_ROOM) return;
    const Square s = getLsbIndex(b);
    addTargets(moves, count, s, getBishopAttacks(s, occupied) & targetMask);
  }
  for (Bitboard b = (types[ROOK] | types[QUEEN]) & friendly; b; b &= b - 1) {
    if (count > MAX_MOVES - PIECE_ROOM) return;
    const Square s = getLsbIndex(b);
    addTargets(moves, count, s, getRookAttacks(s, occupied) & targetMask);
  }
  for (Bitboard b = types[KING] & friendly; b; b &= b - 1) {
    if (count > MAX_MOVES - PIECE_ROOM) return;
    const Square s = getLsbIndex(b);
    addTargets(moves, count, s, KingMap[s] & targetMask);
  }
}

// Whether the other side attacks any of squares.
inline bool anyAttacked(const Board& board, Colour colour, Bitboard squares) {
  for (; squares; squares &= squares - 1)
    if (squareIsAttacked(board, colour, getLsbIndex(squares))) return true;
  return false;
}

// Appends the side to move's pseudo-legal moves; whether the king ends up attacked is left to
// isLegal. With Quiets false, plain pawn pushes, piece moves to empty squares and castling are
// left out, but promotions by a push stay in.
template <bool Quiets>
void generate(const Board& board, Move* moves, int& count) {
  const Colour us = board.sideToMove;
  const Bitboard friendly = board.colourBitboards[us];
  const Bitboard enemy = board.colourBitboards[!us];
  const Bitboard occupied = friendly | enemy;
  const Bitboard emptySquares = ~occupied;
  const Bitboard ownPawns = board.typeBitboards[PAWN] & friendly;

  addEnPassant(board, moves, count);

  Bitboard single, captures7, captures9;
  int forward;
  Bitboard lastRank;
  if (us == WHITE) {
    single = (ownPawns << 8) & emptySquares;
    // A shift by 7 carries an a-file pawn onto the h-file of its own rank, a2 (8) to h2 (15), and
    // a shift by 9 carries an h-file pawn to the a-file two ranks on. The file masks remove both;
    // for Black the masks swap.
    captures7 = (ownPawns << 7) & enemy & NOT_FILE_H;
    captures9 = (ownPawns << 9) & enemy & NOT_FILE_A;
    forward = 8;
    lastRank = RANK_8;
  } else {
    single = (ownPawns >> 8) & emptySquares;
    captures7 = (ownPawns >> 7) & enemy & NOT_FILE_A;
    captures9 = (ownPawns >> 9) & enemy & NOT_FILE_H;
    forward = -8;
    lastRank = RANK_1;
  }
  // Target minus offset gives the from square, so Black's offsets are negative: -7 and -9.
  const int offset7 = forward - (us == WHITE ? 1 : -1);
  const int offset9 = forward + (us == WHITE ? 1 : -1);

  if constexpr (Quiets) {
    addPawnMoves(moves, count, single & ~lastRank, forward);
    // Built from the single pushes that reached the third rank (the sixth for Black), so both
    // squares must be empty: e2 (12) goes through e3 (20) to e4 (28).
    const Bitboard doubles =
        us == WHITE ? ((single & RANK_3) << 8) & emptySquares : ((single & RANK_6) >> 8) & emptySquares;
    addPawnMoves(moves, count, doubles, 2 * forward);
  }
  addPawnMoves(moves, count, captures7 & ~lastRank, offset7);
  addPawnMoves(moves, count, captures9 & ~lastRank, offset9);
  addPromotions(moves, count, single & lastRank, forward);
  addPromotions(moves, count, captures7 & lastRank, offset7);
  addPromotions(moves, count, captures9 & lastRank, offset9);

  addPieceMoves(board, moves, count, friendly, occupied, Quiets ? ~friendly : enemy);

  if constexpr (Quiets) {
    const int rights = board.castlingRights & CastlingRightsOf[us];
    const Bitboard ownKings = board.typeBitboards[KING] & friendly;
    // Without a king there is no square to test below, and the two free places are for the two
    // possible castles.
    if (!rights || !ownKings || count > MAX_MOVES - 2) return;
    // Castling out of check is illegal. The test also covers squares behind the king: he would
    // hide them from a slider on his rank in the path test below, but such a slider already gives
    // check.
    if (squareIsAttacked(board, us, getLsbIndex(ownKings))) return;
    // The king's target is tested once the castle is made, as every king move is.
    // Kingside first: its right's bit is the lower one.
    for (int held = rights; held; held &= held - 1) {
      // A right's bit number is also its index in castlingPaths.
      const CastlingPath& path = board.castlingPaths[getLsbIndex(static_cast<Bitboard>(held))];
      if (!(occupied & path.empty) && !anyAttacked(board, us, path.safe)) moves[count++] = path.move;
    }
  }
}

}  // namespace

void genAllMoves(const Board& board, Move* moves, int& count) { generate<true>(board, moves, count); }

void genAllNonQuiet(const Board& board, Move* moves, int& count) { generate<false>(board, moves, count); }

// Tells whether the side opposite to colour attacks square, which may be empty. It looks outward
// from the square, since a piece there would reach exactly the attackers of the same kind.
bool squareIsAttacked(const Board& board, Colour colour, Square square) {
  const Bitboard attackers = board.colourBitboards[!colour];
  const Bitboard occupied = attackers | board.colourBitboards[colour];
  const auto& types = board.typeBitboards;
  const Bitboard b = squareBit(square);
  const Bitboard pawns = attackers & types[PAWN];
  if (colour == WHITE) {
    // Black pawns capture downwards, so those attacking e4 (28) stand on d5 (35) and f5 (37).
    if (((b << 7) & NOT_FILE_H & pawns) | ((b << 9) & NOT_FILE_A & pawns)) return true;
  } else {
    if (((b >> 7) & NOT_FILE_A & pawns) | ((b >> 9) & NOT_FILE_H & pawns)) return true;
  }
  if (attackers & types[KNIGHT] & KnightMap[square]) return true;
  // The empty board's rays tell cheaply whether a slider could attack at all.
  const Bitboard diagonal = attackers & (types[BISHOP] | types[QUEEN]);
  if ((diagonal & BishopRays[square]) && (diagonal & getBishopAttacks(square, occupied))) return true;
  const Bitboard straight = attackers & (types[ROOK] | types[QUEEN]);
  if ((straight & RookRays[square]) && (straight & getRookAttacks(square, occupied))) return true;
  if (attackers & types[KING] & KingMap[square]) return true;
  return false;
}

// colour must have a king on the board, since its square is read from the lowest set bit.
bool inCheck(const Board& board, Colour colour) {
  const Bitboard king = board.typeBitboards[KING] & board.colourBitboards[colour];
  return squareIsAttacked(board, colour, getLsbIndex(king));
}

// move must be pseudo-legal for the side to move. The record has to be made before applyMove,
// because it holds the state that revertMove restores.
bool isLegal(Board& board, Move move) {
  UndoRecord undo(board);
  applyMove(board, move, undo);
  // applyMove has passed the turn, so the side that moved is now !board.sideToMove.
  const bool legal = !inCheck(board, !board.sideToMove);
  revertMove(board, move, undo);
  return legal;
}

// Keeps the order of genAllMoves. The pseudo-legal moves go to a local list with its own count, so
// the caller's list receives only legal ones.
void genLegalMoves(Board& board, Move* moves, int& count) {
  Move pseudo[MAX_MOVES];
  int pseudoCount = 0;
  genAllMoves(board, pseudo, pseudoCount);
  for (int i = 0; i < pseudoCount; i++)
    if (isLegal(board, pseudo[i])) moves[count++] = pseudo[i];
}

// Stops at the first legal move. False means checkmate or stalemate alike; inCheck tells them
// apart.
bool hasLegalMove(Board& board) {
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  for (int i = 0; i < count; i++)
    if (isLegal(board, moves[i])) return true;
  return false;
}
