#pragma once

#include "board.h"

inline constexpr int MAX_MOVES = 256;

// Append to moves[count...]; the caller provides MAX_MOVES entries and sets
// count to 0. Generation stops short rather than overflow the list, which only
// positions with far more pieces than chess allows can reach.
void genAllMoves(const Board& board, Move* moves, int& count);
void genAllNonQuiet(const Board& board, Move* moves, int& count);

// colour names the defender: is square attacked by the other side?
[[nodiscard]] int squareIsAttacked(const Board& board, int colour, int square);
[[nodiscard]] int isNotInCheck(const Board& board, int colour);
