#pragma once

#include <array>
#include <cstdint>

#include "rules/bitboards.h"
#include "rules/types.h"

inline constexpr int KEY_HISTORY_SIZE = 2048;
// Entries the search may add on top of a position's move list: one per ply of
// its deepest path. The protocol trims long games to leave this much free.
inline constexpr int SEARCH_HISTORY_ROOM = 256;
static_assert(SEARCH_HISTORY_ROOM < KEY_HISTORY_SIZE);

// The half-move clock counts on to here and stays; the fifty-move rule needs
// only 100, and a bounded count cannot overflow however long the move list.
inline constexpr int HALFMOVE_CLOCK_CAP = 9999;

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One castling right's geometry, fixed when the position is set up, so that
// the generator and make/unmake read the same squares for every start
// placement (Chess960 included) without asking which it is.
struct CastlingPath {
  Square rookFrom;  // the rook this right castles with
  Move move;        // the castle: the king from its square to the g- or c-file
  Bitboard empty;   // squares the king and rook cross or land on, but for their own
  Bitboard safe;    // squares the king crosses between its start and its target
};

// What a move changes beyond the placement, as one block: a position's undo
// record copies it once and each unmake puts it back whole, so that neither
// restates it field by field. The small fields are narrow to keep it at 32
// bytes, two vector moves.
struct BoardState {
  std::uint64_t positionHash;
  std::uint64_t pawnHash;
  int openingScore;
  int endgameScore;
  std::uint16_t halfmoveClock;
  std::uint16_t historyLength;  // of keyHistory
  Colour sideToMove;
  std::uint8_t castlingRights;
  std::int8_t enPassantSquare;  // a Square, or NO_SQUARE for none
  std::uint8_t pieceCount;
  bool operator==(const BoardState&) const = default;
};
static_assert(sizeof(BoardState) == 32, "one block of two hashes, two sums and the small fields");
static_assert(HALFMOVE_CLOCK_CAP <= UINT16_MAX && KEY_HISTORY_SIZE <= UINT16_MAX);

// The state is the base, so its fields read as the board's own.
struct Board : BoardState {
  std::array<Piece, 64> mailbox;
  std::array<Bitboard, 3> colourBitboards;  // [2] is the sink indexed by EMPTY's colour
  std::array<Bitboard, 7> typeBitboards;    // [6] is the sink indexed by EMPTY's type
  std::array<std::uint64_t, KEY_HISTORY_SIZE> keyHistory;
  std::array<int, 2> castled;
  // By right: WHITE_KINGSIDE, WHITE_QUEENSIDE, BLACK_KINGSIDE, BLACK_QUEENSIDE
  // (see castlingIndex); set for each right the setup grants, and kept for the
  // whole game.
  std::array<CastlingPath, 4> castlingPaths;
  // The rights a move from or to each square keeps: a castling king's or
  // rook's start square takes the rights that piece stands for.
  std::array<std::uint8_t, 64> castleMask;
  // The squares whose mask takes a right: a move that touches none of them
  // keeps every right, and make skips the masks' loads.
  Bitboard castlingSquares;
  // A Chess960 game: castles are written as the king taking its own rook, and
  // rights by the rooks' files. Set for rights named by file letters, for a
  // castling king or rook off the standard squares, or when the caller asks.
  bool chess960;
};

void printBoard(const Board& board);
