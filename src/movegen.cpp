/*
 * Answers the move and check queries without reading the board.
 */
#include "movegen.h"
void genAllMoves(const Board&, Move*, int&) {}
void genAllNonQuiet(const Board&, Move*, int&) {}
int squareIsAttacked(const Board&, int, int) { return 0; }
int isNotInCheck(const Board&, int) { return 1; }
