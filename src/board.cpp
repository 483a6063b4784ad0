#include "board.h"
void initalizeBoard(Board&, std::string_view) {}
void printBoard(const Board&) {}
std::uint64_t perft(Board&, int) { return 0; }
const char* positionProblem(const Board&) { return nullptr; }
