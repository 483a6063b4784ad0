#include "move.h"
void applyMove(Board&, Move, UndoRecord&) {}
void revertMove(Board&, Move, const UndoRecord&) {}
bool boardIsConsistent(const Board&) { return true; }
