#pragma once

#include <cstdint>

#include "rules/board.h"

// What a position's moves are taken back to: its state, saved once for all of
// them, and the piece the latest move took. A position's moves are made one
// at a time, each taken back before the next, so one record serves them all.
struct UndoRecord {
  // The record of board's position as it stands now. There is no other way
  // to make one, so that no record can miss its position's state.
  explicit UndoRecord(const Board& board) : state(board) {}

  BoardState state;
  Piece capturedPiece = EMPTY;  // by the latest move: EMPTY for none; left as it was by a castle
};

// undo is the record of this very position (debug builds assert it); the
// move leaves the board in another, which needs its own record for its moves.
void applyMove(Board& board, Move move, UndoRecord& undo);
void revertMove(Board& board, Move move, const UndoRecord& undo);

// Checks the board's invariants against its mailbox; debug builds assert it
// around every make and unmake.
[[nodiscard]] bool boardIsConsistent(const Board& board);
