#pragma once

#include <cstdint>

#include "board.h"

// What a position's moves are taken back to: its state, saved once for all of
// them, and the piece the latest move took. A position's moves are made one
// at a time, each taken back before the next, so one record serves them all.
struct UndoRecord {
  BoardState state;
  int capturedPiece;  // by the latest move: EMPTY for none; left as it was by a castle
};

// The record for the moves of board's position as it stands now.
[[nodiscard]] inline UndoRecord recordState(const Board& board) { return {board, EMPTY}; }

// undo is recordState of this very position (debug builds assert it); the
// move leaves the board in another, which needs its own record for its moves.
void applyMove(Board& board, Move move, UndoRecord& undo);
void revertMove(Board& board, Move move, const UndoRecord& undo);

// Checks the board's invariants against its mailbox; debug builds assert it
// around every make and unmake.
[[nodiscard]] bool boardIsConsistent(const Board& board);
