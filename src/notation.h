#pragma once

#include "types.h"

// The move in coordinate notation ("e2e4", "a7a8q"); out needs room for 6
// characters.
void moveToString(char* out, Move move);
// From and to squares only, never a promotion letter.
void printMove(Move move);
