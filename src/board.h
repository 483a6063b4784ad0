#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bitboards.h"

using Move = std::uint16_t;

inline constexpr int WHITE = 0;
inline constexpr int BLACK = 1;

inline constexpr int PAWN = 0;
inline constexpr int KNIGHT = 1;
inline constexpr int BISHOP = 2;
inline constexpr int ROOK = 3;
inline constexpr int QUEEN = 4;
inline constexpr int KING = 5;

inline constexpr int EMPTY = 26;

inline constexpr int MOVE_NORMAL = 0x0000;
inline constexpr int MOVE_CASTLE = 0x1000;
inline constexpr int MOVE_ENPASSANT = 0x2000;
inline constexpr int MOVE_PROMOTION = 0x3000;

inline constexpr int PROMO_KNIGHT = 0;
inline constexpr int PROMO_BISHOP = 1;
inline constexpr int PROMO_ROOK = 2;
inline constexpr int PROMO_QUEEN = 3;

inline constexpr int KEY_HISTORY_SIZE = 2048;
// Entries the search may add on top of a position's move list: one per ply of
// its deepest path. The protocol trims long games to leave this much free.
inline constexpr int SEARCH_HISTORY_ROOM = 256;
static_assert(SEARCH_HISTORY_ROOM < KEY_HISTORY_SIZE);

// The half-move clock counts on to here and stays; the fifty-move rule needs
// only 100, and a bounded count cannot overflow however long the move list.
inline constexpr int HALFMOVE_CLOCK_CAP = 9999;

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

[[nodiscard]] constexpr int makePiece(int type, int colour) { return type * 4 + colour; }
[[nodiscard]] constexpr int pieceType(int code) { return code >> 2; }
[[nodiscard]] constexpr int pieceColour(int code) { return code & 3; }

[[nodiscard]] constexpr int moveFrom(Move move) { return move & 63; }
[[nodiscard]] constexpr int moveTo(Move move) { return (move >> 6) & 63; }
[[nodiscard]] constexpr int moveKind(Move move) { return move & 0x3000; }
[[nodiscard]] constexpr int movePromotion(Move move) { return move >> 14; }
[[nodiscard]] constexpr Move makeMove(int from, int to, int kind = MOVE_NORMAL, int promotion = 0) {
  return static_cast<Move>(from | (to << 6) | kind | (promotion << 14));
}

struct Board {
  std::array<int, 64> mailbox;
  std::array<Bitboard, 3> colourBitboards;  // [2] is the sink indexed by EMPTY's colour
  std::array<Bitboard, 7> typeBitboards;    // [6] is the sink indexed by EMPTY's type
  int sideToMove;
  int castlingRights;
  int halfmoveClock;
  int enPassantSquare;
  std::uint64_t pawnHash;
  std::uint64_t positionHash;
  int openingScore;
  int endgameScore;
  std::array<std::uint64_t, KEY_HISTORY_SIZE> keyHistory;
  int historyLength;
  int pieceCount;
  std::array<int, 2> castled;
};

// Sets every field of board from fen. Reads at most fen.size() characters and
// never writes outside the mailbox, whatever the text; a FEN's trailing text
// (a move list) is ignored.
void initializeBoard(Board& board, std::string_view fen);

void printBoard(const Board& board);

// Leaves of the legal move tree, depth plies deep; the board is left unchanged.
[[nodiscard]] std::uint64_t perft(Board& board, int depth);

// Why the engine cannot search this position, or nullptr when it can: each side
// has exactly one king, at most 16 men and eight pawns, no more promoted pieces
// than missing pawns, no pawn on the first or last rank, and the side not to
// move is not in check.
[[nodiscard]] const char* positionProblem(const Board& board);

// Why fen is not the text of a position, or nullptr: eight ranks of eight
// squares, a side 'w' or 'b', and castling and en-passant fields, when
// present, of their forms. Fields may be separated by runs of blanks and tabs.
[[nodiscard]] const char* fenProblem(std::string_view fen);

// Sets board up from fen, unless fenProblem refuses the text (the board is then
// left as it was); returns why the text or the position is refused, or nullptr.
[[nodiscard]] const char* setupFromFen(Board& board, std::string_view fen);
