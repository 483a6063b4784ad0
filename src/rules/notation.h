#pragma once

#include "rules/board.h"

// The move, generated for board, in coordinate notation ("e2e4", "a7a8q").
// A castle is the king's move to its target ("e1g1"), or in a Chess960 game
// (board.chess960) the king taking its own rook ("e1h1"); out needs room for
// 6 characters.
void moveToString(char* out, Move move, const Board& board);
// From and to squares only, never a promotion letter.
void printMove(Move move);
