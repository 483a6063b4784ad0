#pragma once

#include <cstdint>

#include "board.h"

struct UndoRecord {
  int capturedPiece;
  int sideToMove;
  int castlingRights;
  int openingScore;
  int endgameScore;
  int enPassantSquare;
  std::uint64_t pawnHash;
  std::uint64_t positionHash;
  int pieceCount;
  int halfmoveClock;
};

void applyMove(Board& board, Move move, UndoRecord& undo);
void revertMove(Board& board, Move move, const UndoRecord& undo);

// Checks the board's invariants against its mailbox; debug builds assert it
// around every make and unmake.
[[nodiscard]] bool boardIsConsistent(const Board& board);
