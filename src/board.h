#pragma once

#include <array>
#include <cstdint>

#include "bitboards.h"
#include "types.h"

inline constexpr int KEY_HISTORY_SIZE = 2048;
// Entries the search may add on top of a position's move list: one per ply of
// its deepest path. The protocol trims long games to leave this much free.
inline constexpr int SEARCH_HISTORY_ROOM = 256;
static_assert(SEARCH_HISTORY_ROOM < KEY_HISTORY_SIZE);

// The half-move clock counts on to here and stays; the fifty-move rule needs
// only 100, and a bounded count cannot overflow however long the move list.
inline constexpr int HALFMOVE_CLOCK_CAP = 9999;

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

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

void printBoard(const Board& board);
