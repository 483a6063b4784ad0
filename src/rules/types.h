#pragma once

// The engine's vocabulary: colours, pieces, squares, castling rights, the move
// word, scores and the move list's bound. Every other file takes them from
// here; this one includes nothing of the engine.

#include <array>
#include <cstdint>

using Move = std::uint16_t;

// Enumerations, so that an int, or one of them where another belongs, does not
// pass as one without a cast; they read as ints where an index or arithmetic
// needs one. Squares and pieces are as wide as the ints they were, so that the
// hot paths compile as before; a colour is a byte, as the board stores it.

enum Colour : std::uint8_t { WHITE, BLACK };
// The other side. (The slot past BLACK is the sink EMPTY's colour indexes.)
[[nodiscard]] constexpr Colour operator!(Colour colour) { return static_cast<Colour>(colour ^ 1); }

enum PieceType : std::int32_t { PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING };
constexpr PieceType& operator++(PieceType& type) { return type = static_cast<PieceType>(type + 1); }

// A piece code: makePiece(type, colour), or EMPTY. Its type (6) and colour
// (2) index the sink slots of the board's bitboards.
enum Piece : std::int32_t { EMPTY = 26 };

[[nodiscard]] constexpr Piece makePiece(PieceType type, Colour colour) {
  return static_cast<Piece>(type * 4 + colour);
}
[[nodiscard]] constexpr PieceType pieceType(Piece code) { return static_cast<PieceType>(code >> 2); }
[[nodiscard]] constexpr Colour pieceColour(Piece code) { return static_cast<Colour>(code & 3); }

// 0 .. 63: a1 = 0, h1 = 7, a8 = 56, h8 = 63; NO_SQUARE for none.
// clang-format off
enum Square : std::int32_t {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
  NO_SQUARE = -1,
};
// clang-format on

// A square a number of squares on; the distance between two squares.
[[nodiscard]] constexpr Square operator+(Square square, int step) {
  return static_cast<Square>(int{square} + step);
}
[[nodiscard]] constexpr Square operator-(Square square, int step) {
  return static_cast<Square>(int{square} - step);
}
[[nodiscard]] constexpr int operator-(Square to, Square from) { return int{to} - int{from}; }
[[nodiscard]] constexpr int operator+(Square a, Square b) { return int{a} + int{b}; }
constexpr Square& operator++(Square& square) { return square = square + 1; }

[[nodiscard]] constexpr int fileOf(Square square) { return square & 7; }
[[nodiscard]] constexpr int rankOf(Square square) { return square >> 3; }
[[nodiscard]] constexpr Square makeSquare(int file, int rank) { return static_cast<Square>(rank * 8 + file); }

// Castling rights, one bit each.
inline constexpr int WHITE_KINGSIDE = 1;
inline constexpr int WHITE_QUEENSIDE = 2;
inline constexpr int BLACK_KINGSIDE = 4;
inline constexpr int BLACK_QUEENSIDE = 8;
inline constexpr int WHITE_CASTLING = WHITE_KINGSIDE | WHITE_QUEENSIDE;
inline constexpr int BLACK_CASTLING = BLACK_KINGSIDE | BLACK_QUEENSIDE;
inline constexpr int ALL_CASTLING = WHITE_CASTLING | BLACK_CASTLING;
inline constexpr std::array<int, 2> CastlingRightsOf = {WHITE_CASTLING, BLACK_CASTLING};
// A right's place in per-right tables; its bit is 1 << index.
[[nodiscard]] constexpr int castlingIndex(Colour colour, bool queenside) { return 2 * colour + queenside; }

// The move word: from (bits 0-5), to (6-11), kind (12-13), promotion piece (14-15).
inline constexpr int MOVE_NORMAL = 0x0000;
inline constexpr int MOVE_CASTLE = 0x1000;
inline constexpr int MOVE_ENPASSANT = 0x2000;
inline constexpr int MOVE_PROMOTION = 0x3000;
inline constexpr int MOVE_KIND_MASK = 0x3000;

// The promotion field counts from the knight: its piece type is the field + 1.
inline constexpr int PROMO_KNIGHT = 0;
inline constexpr int PROMO_BISHOP = 1;
inline constexpr int PROMO_ROOK = 2;
inline constexpr int PROMO_QUEEN = 3;
// The promotion letters in the field's order.
inline constexpr const char* PROMOTION_LETTERS = "nbrq";

[[nodiscard]] constexpr Square moveFrom(Move move) { return static_cast<Square>(move & 63); }
[[nodiscard]] constexpr Square moveTo(Move move) { return static_cast<Square>((move >> 6) & 63); }
[[nodiscard]] constexpr int moveKind(Move move) { return move & MOVE_KIND_MASK; }
[[nodiscard]] constexpr int movePromotion(Move move) { return move >> 14; }
[[nodiscard]] constexpr PieceType promotionType(Move move) {
  return static_cast<PieceType>(movePromotion(move) + 1);
}
[[nodiscard]] constexpr Move makeMove(Square from, Square to, int kind = MOVE_NORMAL, int promotion = 0) {
  return static_cast<Move>(from | (to << 6) | kind | (promotion << 14));
}

// A castle's word is the king's move to the g- or c-file, wherever it starts
// (from and to are equal when it stays); the rook comes from the board's
// castling paths. The standard castles:
inline constexpr Move WHITE_CASTLE_KINGSIDE = makeMove(E1, G1, MOVE_CASTLE);
inline constexpr Move WHITE_CASTLE_QUEENSIDE = makeMove(E1, C1, MOVE_CASTLE);
inline constexpr Move BLACK_CASTLE_KINGSIDE = makeMove(E8, G8, MOVE_CASTLE);
inline constexpr Move BLACK_CASTLE_QUEENSIDE = makeMove(E8, C8, MOVE_CASTLE);

// A move list's room: no position has more moves.
inline constexpr int MAX_MOVES = 256;

// The deepest height a search path reaches.
inline constexpr int MAX_PLY = 128;

// Scores, in centipawns from the side to move's view. Mated at height h
// scores h - MATE_SCORE; everything from MATE_BOUND up is a mate, as no path
// from the root is longer than MAX_PLY.
inline constexpr int MATE_SCORE = 16000;
inline constexpr int MATE_BOUND = MATE_SCORE - MAX_PLY;
inline constexpr int INFINITE_SCORE = 32000;
inline constexpr int DRAW_SCORE = 0;
// An endgame table's win: above every evaluation, below every mate. Found at
// height h in the search it scores TB_WIN_SCORE - h, so everything from
// TB_WIN_BOUND up (and below MATE_BOUND) is a table's win.
inline constexpr int TB_WIN_SCORE = MATE_BOUND - 1;
inline constexpr int TB_WIN_BOUND = TB_WIN_SCORE - MAX_PLY;

// Mating, and being mated, at height ply.
[[nodiscard]] constexpr int mateIn(int ply) { return MATE_SCORE - ply; }
[[nodiscard]] constexpr int matedIn(int ply) { return ply - MATE_SCORE; }
// A mate found, for either side.
[[nodiscard]] constexpr bool isMateScore(int score) { return score >= MATE_BOUND || score <= -MATE_BOUND; }
// A mate or an endgame table's win or loss: beyond every evaluation.
[[nodiscard]] constexpr bool isDecisiveScore(int score) {
  return score >= TB_WIN_BOUND || score <= -TB_WIN_BOUND;
}

// What a score says of a node's value: the value itself, at least it (the
// search failed high) or at most it (failed low). None marks an empty table slot.
enum class Bound : std::uint8_t { None, Exact, Lower, Upper };

// Material by piece type; the two slots past the king read 0 for EMPTY's type.
inline constexpr std::array<int, 8> PieceValues = {100, 325, 325, 505, 1000, 100, 0, 0};
