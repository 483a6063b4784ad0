#include "eval/evaluate.h"

#include <cstdint>

#include "eval/masks.h"
#include "eval/pawntable.h"
#include "rules/bitutils.h"
#include "rules/magics.h"

namespace {

constexpr std::array<int, 64> WHITE_CONNECTED = {
    0,  0,  0,  0,  0,  0,  0,  0,   // rank 1
    2,  2,  2,  3,  3,  2,  2,  2,   // rank 2
    4,  4,  5,  6,  6,  5,  4,  4,   // rank 3
    7,  8,  10, 12, 12, 10, 8,  7,   // rank 4
    11, 14, 17, 21, 21, 17, 14, 11,  // rank 5
    16, 21, 25, 33, 33, 25, 12, 16,  // rank 6
    32, 42, 50, 55, 55, 50, 42, 32,  // rank 7
    0,  0,  0,  0,  0,  0,  0,  0,   // rank 8
};

constexpr std::array<std::array<int, 64>, 2> makePawnConnected() {
  std::array<std::array<int, 64>, 2> table{};
  for (int s = 0; s < 64; s++) {
    table[WHITE][s] = WHITE_CONNECTED[s];
    table[BLACK][s] = WHITE_CONNECTED[s ^ 56];
  }
  return table;
}

constexpr int ROOK_OPEN_FILE_OPENING = 35;
constexpr int ROOK_OPEN_FILE_ENDGAME = 20;
constexpr int ROOK_HALF_OPEN_FILE = 12;
constexpr int ROOK_SEVENTH_OPENING = 10;
constexpr int ROOK_SEVENTH_ENDGAME = 15;
constexpr int CASTLED_BONUS = 25;
constexpr int CASTLING_RIGHT_BONUS = 10;
constexpr int KNIGHT_ATTACK_UNITS = 2;
constexpr int BISHOP_ATTACK_UNITS = 2;
constexpr int ROOK_ATTACK_UNITS = 3;
constexpr int QUEEN_ATTACK_UNITS = 5;
constexpr int KING_SAFETY_MIN_ATTACKERS = 3;
constexpr int TEMPO_OPENING = 5;
constexpr int TEMPO_ENDGAME = 7;

constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAull;
constexpr Bitboard DARK_SQUARES = ~LIGHT_SQUARES;
constexpr Bitboard QUEEN_WING = 0x0707070707070707ull;  // files a to c
constexpr Bitboard KING_WING = 0xE0E0E0E0E0E0E0E0ull;   // files f to h

constexpr std::array<int, 2> SEVENTH_RANK = {6, 1};

// The running totals of one colour. Only the traced variant carries a trace,
// so the search's instantiation is the bare arithmetic.
template <bool Traced>
struct Totals {
  int opening = 0;
  int endgame = 0;

  Totals(EvalTrace*, int) {}
  void add(EvalTerm, int o, int e) {
    opening += o;
    endgame += e;
  }
};

template <>
struct Totals<true> {
  int opening = 0;
  int endgame = 0;
  EvalTrace* trace;
  int colour;

  Totals(EvalTrace* t, int c) : trace(t), colour(c) {}
  void add(EvalTerm term, int o, int e) {
    opening += o;
    endgame += e;
    trace->side[colour][term][0] += o;
    trace->side[colour][term][1] += e;
  }
};

[[nodiscard]] Bitboard pawnAttacks(Bitboard pawns, int colour) {
  if (colour == WHITE) return ((pawns & NOT_FILE_A) << 7) | ((pawns & NOT_FILE_H) << 9);
  return ((pawns & NOT_FILE_A) >> 9) | ((pawns & NOT_FILE_H) >> 7);
}

// Own square, neighbours, and the neighbours one rank nearer the enemy.
[[nodiscard]] Bitboard kingZone(Bitboard king, int colour) {
  // A board set up from arbitrary text may lack a king; it then has no zone.
  if (!king) return 0;
  const Square square = getLsbIndex(king);
  const Bitboard around = KingMap[square];
  return king | around | (colour == WHITE ? around << 8 : around >> 8);
}

template <bool Traced>
void evaluatePawnsImpl(int& opening, int& endgame, const Board& board, EvalTrace* trace) {
  const Bitboard pawns = board.typeBitboards[PAWN];
  int colourOpening[2] = {0, 0};
  int colourEndgame[2] = {0, 0};

  for (int colour = BLACK; colour >= WHITE; colour--) {
    const Bitboard own = pawns & board.colourBitboards[colour];
    const Bitboard enemy = pawns & ~own;
    Totals<Traced> totals(trace, colour);

    Bitboard remaining = own;
    while (remaining) {
      const Square s = getLsbIndex(remaining);
      remaining ^= squareBit(s);
      const int rank = s >> 3;
      int o = 0;
      int e = 0;

      if (!(PassedPawnMasks[colour][s] & enemy)) {
        const int relativeRank = colour == WHITE ? rank : 7 - rank;
        o += PawnPassedMid[relativeRank];
        e += PawnPassedEnd[relativeRank];
      }
      // `remaining` now holds the pawns above s: only those make s doubled.
      if (!(IsolatedPawnMasks[s] & own) || (FILES[s & 7] & remaining)) {
        o -= PAWN_WEAK_OPENING;
        e -= PAWN_WEAK_ENDGAME;
      }
      if (PawnConnectedMasks[colour][s] & own) {
        o += PawnConnected[colour][s];
        e += PawnConnected[colour][s];
      }
      totals.add(TERM_PAWNS, o, e);
    }
    colourOpening[colour] = totals.opening;
    colourEndgame[colour] = totals.endgame;
  }

  opening += colourOpening[WHITE] - colourOpening[BLACK];
  endgame += colourEndgame[WHITE] - colourEndgame[BLACK];
}

// Every square of b's files, as a file of b holds any.
[[nodiscard]] constexpr Bitboard fileFill(Bitboard b) {
  b |= b >> 8;
  b |= b >> 16;
  b |= b >> 32;
  return (b & 0xFF) * 0x0101010101010101ull;
}

// Squares that colour's pawns attack now or can attack later, advancing.
[[nodiscard]] Bitboard pawnAttackSpan(Bitboard pawns, int colour) {
  Bitboard b = pawnAttacks(pawns, colour);
  if (colour == WHITE) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
  } else {
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
  }
  return b;
}

// A term worth (opening, endgame) for each square of b, as one addition.
template <bool Traced>
void addEach(Totals<Traced>& side, EvalTerm term, Bitboard b, int opening, int endgame) {
  const int n = popcount(b);
  side.add(term, n * opening, n * endgame);
}

// The terms of one colour's pieces. Each piece's attack set is computed once,
// for its mobility and its share of the attack on the enemy king; the terms
// that do not need it (outposts, rook files, the seventh rank) are taken for
// all of a kind's pieces at once, without a branch per piece.
template <bool Traced>
void evaluateSideImpl(Totals<Traced>& side, const Board& board, int colour, Bitboard occupied,
                      Bitboard enemyZone, Bitboard mobilityArea, Bitboard ownPawnAttacks,
                      Bitboard enemyPawnSpan, int& attackUnits, int& attackers) {
  const Bitboard pawns = board.typeBitboards[PAWN];
  const Bitboard ownPieces = board.colourBitboards[colour];
  const Bitboard ownPawns = pawns & ownPieces;
  const Bitboard enemyPawns = pawns & ~ownPieces;
  const Bitboard queens = board.typeBitboards[QUEEN] & ownPieces;
  const Bitboard knights = board.typeBitboards[KNIGHT] & ownPieces;
  const Bitboard bishops = board.typeBitboards[BISHOP] & ownPieces;
  const Bitboard rooks = board.typeBitboards[ROOK] & ownPieces;
  const Bitboard diagonalOccupancy = occupied & ~(bishops | queens);
  const Bitboard straightOccupancy = occupied & ~(rooks | queens);

  // An enemy pawn can never drive a piece off an outpost outside its span.
  const Bitboard outposts = OutpostRanks[colour] & ~enemyPawnSpan;
  if (outposts & (knights | bishops)) {
    const Bitboard knightOutposts = knights & outposts;
    const Bitboard bishopOutposts = bishops & outposts;
    addEach(side, TERM_OUTPOSTS, knightOutposts & ~ownPawnAttacks, KnightOutpostValues[0][0],
            KnightOutpostValues[1][0]);
    addEach(side, TERM_OUTPOSTS, knightOutposts & ownPawnAttacks, KnightOutpostValues[0][1],
            KnightOutpostValues[1][1]);
    addEach(side, TERM_OUTPOSTS, bishopOutposts & ~ownPawnAttacks, BishopOutpostValues[0][0],
            BishopOutpostValues[1][0]);
    addEach(side, TERM_OUTPOSTS, bishopOutposts & ownPawnAttacks, BishopOutpostValues[0][1],
            BishopOutpostValues[1][1]);
  }

  const auto attackKing = [&](Bitboard attacks, int unitsPerSquare) {
    const Bitboard hit = attacks & enemyZone;
    attackUnits += unitsPerSquare * popcount(hit);
    attackers += hit != 0;
  };

  for (Bitboard b = knights; b; b &= b - 1) {
    const Bitboard attacks = KnightMap[getLsbIndex(b)];
    const int n = popcount(attacks & mobilityArea);
    side.add(TERM_MOBILITY, KnightMobility[0][n], KnightMobility[1][n]);
    attackKing(attacks, KNIGHT_ATTACK_UNITS);
  }

  if (bishops) {
    if ((ownPawns & QUEEN_WING) && (ownPawns & KING_WING))
      side.add(TERM_BISHOPS, BishopHasWings[0], BishopHasWings[1]);
    if ((bishops & LIGHT_SQUARES) && (bishops & DARK_SQUARES))
      side.add(TERM_BISHOPS, BishopPair[0], BishopPair[1]);
  }
  for (Bitboard b = bishops; b; b &= b - 1) {
    const Bitboard attacks = getBishopAttacks(getLsbIndex(b), diagonalOccupancy);
    const int n = popcount(attacks & mobilityArea);
    side.add(TERM_MOBILITY, BishopMobility[0][n], BishopMobility[1][n]);
    attackKing(attacks, BISHOP_ATTACK_UNITS);
  }

  if (rooks) {
    const Bitboard ownPawnFiles = fileFill(ownPawns);
    const Bitboard enemyPawnFiles = fileFill(enemyPawns);
    addEach(side, TERM_ROOKS, rooks & ~ownPawnFiles & enemyPawnFiles, ROOK_HALF_OPEN_FILE,
            ROOK_HALF_OPEN_FILE);
    addEach(side, TERM_ROOKS, rooks & ~ownPawnFiles & ~enemyPawnFiles, ROOK_OPEN_FILE_OPENING,
            ROOK_OPEN_FILE_ENDGAME);
    addEach(side, TERM_ROOKS, rooks & RANKS[SEVENTH_RANK[colour]], ROOK_SEVENTH_OPENING,
            ROOK_SEVENTH_ENDGAME);
  }
  for (Bitboard b = rooks; b; b &= b - 1) {
    const Bitboard attacks = getRookAttacks(getLsbIndex(b), straightOccupancy);
    const int n = popcount(attacks & mobilityArea);
    side.add(TERM_MOBILITY, RookMobility[0][n], RookMobility[1][n]);
    attackKing(attacks, ROOK_ATTACK_UNITS);
  }

  for (Bitboard b = queens; b; b &= b - 1) {
    const Square s = getLsbIndex(b);
    attackKing(getRookAttacks(s, straightOccupancy) | getBishopAttacks(s, diagonalOccupancy),
               QUEEN_ATTACK_UNITS);
  }
}

template <bool Traced>
void evaluatePiecesImpl(int& opening, int& endgame, const Board& board, EvalTrace* trace) {
  const Bitboard pawns = board.typeBitboards[PAWN];
  const Bitboard occupied = board.colourBitboards[WHITE] | board.colourBitboards[BLACK];
  const Bitboard whitePawns = pawns & board.colourBitboards[WHITE];
  const Bitboard blackPawns = pawns & board.colourBitboards[BLACK];

  const std::array<Bitboard, 2> pawnAttacksOf = {pawnAttacks(whitePawns, WHITE),
                                                 pawnAttacks(blackPawns, BLACK)};
  // Pawns stopped by an enemy piece; one stopped by its own side may yet move.
  const std::array<Bitboard, 2> blockedPawns = {whitePawns & (board.colourBitboards[BLACK] >> 8),
                                                blackPawns & (board.colourBitboards[WHITE] << 8)};
  const std::array<Bitboard, 2> kings = {board.typeBitboards[KING] & board.colourBitboards[WHITE],
                                         board.typeBitboards[KING] & board.colourBitboards[BLACK]};
  const std::array<Bitboard, 2> kingZones = {kingZone(kings[WHITE], WHITE), kingZone(kings[BLACK], BLACK)};

  std::array<int, 2> attackUnits = {0, 0};
  std::array<int, 2> attackers = {0, 0};
  std::array<Totals<Traced>, 2> totals = {Totals<Traced>(trace, WHITE), Totals<Traced>(trace, BLACK)};

  evaluateSideImpl<Traced>(totals[BLACK], board, BLACK, occupied, kingZones[WHITE],
                           ~(pawnAttacksOf[WHITE] | blockedPawns[BLACK] | kings[BLACK]), pawnAttacksOf[BLACK],
                           pawnAttackSpan(whitePawns, WHITE), attackUnits[BLACK], attackers[BLACK]);
  evaluateSideImpl<Traced>(totals[WHITE], board, WHITE, occupied, kingZones[BLACK],
                           ~(pawnAttacksOf[BLACK] | blockedPawns[WHITE] | kings[WHITE]), pawnAttacksOf[WHITE],
                           pawnAttackSpan(blackPawns, BLACK), attackUnits[WHITE], attackers[WHITE]);

  for (int colour = BLACK; colour >= WHITE; colour--) {
    const int enemy = !colour;
    Totals<Traced>& side = totals[colour];

    if (attackers[enemy] >= KING_SAFETY_MIN_ATTACKERS) {
      // Capped before indexing: many queens after promotions can pile up far more.
      int units = attackUnits[enemy] < MAX_ATTACK_UNITS ? attackUnits[enemy] : MAX_ATTACK_UNITS;
      const Bitboard enemyPieces = board.colourBitboards[enemy];
      if (!(board.typeBitboards[QUEEN] & enemyPieces)) units /= 2;
      // units * 0.8 truncated, in integers (units is never negative).
      if (!(board.typeBitboards[ROOK] & enemyPieces)) units = units * 4 / 5;
      side.add(TERM_KING_SAFETY, -SafetyTable[units], -SafetyTable[units]);
    }
  }

  opening += totals[WHITE].opening - totals[BLACK].opening;
  endgame += totals[WHITE].endgame - totals[BLACK].endgame;
}

// King against king with at most one minor piece, or two knights against a bare king.
[[nodiscard]] bool isDrawnMaterial(const Board& board) {
  if (board.typeBitboards[PAWN] | board.typeBitboards[ROOK] | board.typeBitboards[QUEEN]) return false;
  if (board.pieceCount == 2) return true;
  const Bitboard white = board.colourBitboards[WHITE];
  const Bitboard black = board.colourBitboards[BLACK];
  const int whiteCount = popcount(white);
  const int blackCount = popcount(black);
  if (whiteCount <= 2 && blackCount == 1) return true;
  if (blackCount <= 2 && whiteCount == 1) return true;
  const Bitboard knights = board.typeBitboards[KNIGHT];
  const Bitboard bishops = board.typeBitboards[BISHOP];
  if (blackCount == 1 && popcount(white & knights) == 2 && !(white & bishops)) return true;
  if (whiteCount == 1 && popcount(black & knights) == 2 && !(black & bishops)) return true;
  return false;
}

// Castled, or still allowed to: the one term that is not the placement's.
template <bool Traced>
void evaluateCastlingImpl(int& opening, int& endgame, const Board& board, EvalTrace* trace) {
  int bonus[2] = {0, 0};
  for (int colour = BLACK; colour >= WHITE; colour--) {
    Totals<Traced> side(trace, colour);
    if (board.castled[colour])
      side.add(TERM_CASTLING, CASTLED_BONUS, CASTLED_BONUS);
    else if (board.castlingRights & CastlingRightsOf[colour])
      side.add(TERM_CASTLING, CASTLING_RIGHT_BONUS, CASTLING_RIGHT_BONUS);
    bonus[colour] = side.opening;
  }
  opening += bonus[WHITE] - bonus[BLACK];
  endgame += bonus[WHITE] - bonus[BLACK];
}

// The score's share that the placement decides, White's minus Black's: the
// piece-square sums, the pawns, the pieces' terms, and the phase.
struct PlacementScore {
  int opening;
  int endgame;
  int phase;
  int scaledPhase;
};

template <bool Traced>
PlacementScore scorePlacement(const Board& board, PawnTable& pawnTable, EvalTrace* trace) {
  int opening = 0;
  int endgame = 0;
  if (const PawnEntry* entry = getPawnEntry(pawnTable, board.pawnHash)) {
    opening = entry->opening;
    endgame = entry->endgame;
    if constexpr (Traced) trace->pawnsFromTable = true;
  } else {
    evaluatePawnsImpl<Traced>(opening, endgame, board, trace);
    storePawnEntry(pawnTable, board.pawnHash, opening, endgame);
  }
  if constexpr (Traced) trace->total[TERM_PAWNS] = {opening, endgame};

  evaluatePiecesImpl<Traced>(opening, endgame, board, trace);

  opening += board.openingScore;
  endgame += board.endgameScore;
  const auto& types = board.typeBitboards;
  const int phase =
      24 - popcount(types[KNIGHT] | types[BISHOP]) - 2 * popcount(types[ROOK]) - 4 * popcount(types[QUEEN]);
  return {opening, endgame, phase, scalePhase(phase)};
}

// The castling terms and the tempo added, the two phases blended, from the
// side to move's point of view.
template <bool Traced>
int finishScore(const Board& board, PlacementScore placement, EvalTrace* trace) {
  int opening = placement.opening;
  int endgame = placement.endgame;
  evaluateCastlingImpl<Traced>(opening, endgame, board, trace);

  const int tempoSign = board.sideToMove == WHITE ? 1 : -1;
  opening += tempoSign * TEMPO_OPENING;
  endgame += tempoSign * TEMPO_ENDGAME;

  const int scaled = placement.scaledPhase;
  const int score = (opening * (256 - scaled) + endgame * scaled) / 256;

  if constexpr (Traced) {
    trace->side[board.sideToMove][TERM_TEMPO] = {TEMPO_OPENING, TEMPO_ENDGAME};
    trace->total[TERM_MATERIAL] = {board.openingScore, board.endgameScore};
    for (int term = 0; term < TERM_COUNT; term++) {
      if (term == TERM_MATERIAL || term == TERM_PAWNS) continue;
      for (int p = 0; p < 2; p++)
        trace->total[term][p] = trace->side[WHITE][term][p] - trace->side[BLACK][term][p];
    }
    trace->bySide.fill(true);
    trace->bySide[TERM_MATERIAL] = false;
    // Without pawns each side's share is plainly 0, even when read from the table.
    trace->bySide[TERM_PAWNS] = !trace->pawnsFromTable || !board.typeBitboards[PAWN];
    trace->opening = opening;
    trace->endgame = endgame;
    trace->phase = placement.phase;
    trace->scaledPhase = scaled;
  }
  return board.sideToMove == WHITE ? score : -score;
}

template <bool Traced>
int evaluateBoardImpl(const Board& board, PawnTable& pawnTable, EvalTrace* trace) {
  if constexpr (Traced) *trace = EvalTrace{};
  if (isDrawnMaterial(board)) {
    if constexpr (Traced) trace->drawnMaterial = true;
    return 0;
  }
  return finishScore<Traced>(board, scorePlacement<Traced>(board, pawnTable, trace), trace);
}

[[nodiscard]] constexpr bool fitsEntry(int value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace

const std::array<std::array<int, 64>, 2> PawnConnected = makePawnConnected();

void evaluatePawns(int& opening, int& endgame, const Board& board) {
  evaluatePawnsImpl<false>(opening, endgame, board, nullptr);
}

int evaluateBoard(const Board& board, PawnTable& pawnTable) {
  return evaluateBoardImpl<false>(board, pawnTable, nullptr);
}

int evaluateBoard(const Board& board, PawnTable& pawnTable, EvalCache& cache) {
  if (isDrawnMaterial(board)) return 0;
  EvalEntry& entry = evalCacheSlot(cache, board.positionHash);
  if (entry.key == board.positionHash)
    return finishScore<false>(board, {entry.opening, entry.endgame, 0, entry.scaledPhase}, nullptr);
  const PlacementScore placement = scorePlacement<false>(board, pawnTable, nullptr);
  // Only scores far beyond any game's (a board set up with many queens) miss the entry's range.
  if (fitsEntry(placement.opening) && fitsEntry(placement.endgame) && fitsEntry(placement.scaledPhase)) {
    entry = {board.positionHash, static_cast<std::int16_t>(placement.opening),
             static_cast<std::int16_t>(placement.endgame), static_cast<std::int16_t>(placement.scaledPhase),
             0};
  }
  return finishScore<false>(board, placement, nullptr);
}

int evaluateBoardTraced(const Board& board, PawnTable& pawnTable, EvalTrace& trace) {
  return evaluateBoardImpl<true>(board, pawnTable, &trace);
}
